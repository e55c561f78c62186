#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "prep/prep1042.h"
#include "returns/records.h"

namespace fs = std::filesystem;

void fuzz_check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

void fuzz_fresh_dir() {
    static fs::path dir;
    if (dir.empty()) {
        // A memory file system when there is one: every save syncs, and a disk makes that slow.
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        dir = base / ("talvo-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        fs::current_path(dir);
        // The directory goes with the process.
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(dir, ec);
        });
        return;
    }
    fs::current_path(dir);
    for (const auto& e : fs::directory_iterator(dir)) {
        std::error_code ec;
        fs::remove_all(e.path(), ec);
    }
}

void fuzz_write(const std::string& name, const void* data, std::size_t size) {
    std::ofstream(name, std::ios::binary).write(static_cast<const char*>(data), std::streamsize(size));
}

long long fuzz_size(const std::string& name) {
    std::error_code ec;
    auto n = fs::file_size(name, ec);
    return ec ? -1 : (long long)n;
}

int fuzz_run_prep(HeadlessHost& host, std::vector<const char*> args) {
    args.insert(args.begin(), "prep1042");
    try {
        return prep1042_main(host, int(args.size()), args.data());
    } catch (const ScriptExhausted&) {
        return -1;
    }
}

void fuzz_check_data_files() {
    for (const auto& e : fs::directory_iterator(".")) {
        std::string name = e.path().filename().string();
        const std::string tmp = ".tmp" + std::to_string(::getpid());  // the end of a save's temporary name
        fuzz_check(name[0] != '.' || name.size() < tmp.size() || name.compare(name.size() - tmp.size(), tmp.size(), tmp) != 0,
                   "a save left its temporary file");
        if (!e.is_regular_file()) continue;
        auto size = e.file_size();
        if (dos_match("*.H97", name)) fuzz_check(size == sizeof(Record1042), ".H97 of the wrong size");
        if (dos_match("*.J97", name)) fuzz_check(size % sizeof(Record1042S) == 0, ".J97 not whole records");
    }
}
