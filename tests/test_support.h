// Shared helpers of the scenario tests: a fresh headless host with the toolkit attached, and a
// temporary working directory for each test.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/headless_host.h"
#include "returns/records.h"
#include "toolkit/screen.h"

// Runs the test in a new empty directory and goes back on destruction.
struct TempDir {
    TempDir();
    ~TempDir();
    std::filesystem::path path;
    std::filesystem::path old;
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
};

// While it lives, writes past the first 100 bytes (or max_bytes) of a file fail, as on a full disk.
struct FullDisk {
    explicit FullDisk(unsigned long long max_bytes = 100);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    unsigned long long saved_cur, saved_max;
};

// A headless host with the toolkit attached and the screen set up as the programs do at start.
struct Screen {
    explicit Screen(int mode = 3);
    HeadlessHost host;
    std::string text() const { return host.dump_text(); }
    std::string row(int r1) const { return host.row_text(r1 - 1); }  // 1-based row
};

// Compares a text or byte stream with the file tests/golden/NAME. With TALVO_UPDATE_GOLDEN=1 set
// in the environment it writes the file anew instead (after a deliberate change; read the diff).
void expect_golden(const std::string& name, const std::string& actual);

// Fills a record's text slot with `text` (cut to the slot), the rest of the slot cleared.
template <std::size_t N>
void set(char (&slot)[N], const char* text) {
    std::memset(slot, 0, N);
    std::memcpy(slot, text, std::min(std::strlen(text), N - 1));
}

// A record with one byte in every text slot, each slot still ending in its NUL, so that a slot is
// recognised byte for byte wherever it goes.
template <class R>
R filled_record(char c) {
    R r;
    std::memset(&r, c, sizeof r);
    terminate_slots(r);
    return r;
}
