#include "tests/fuzz/fuzz_support.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "mag/maginfo.h"
#include "mag/magmedia.h"
#include "platform/files.h"
#include "prep/prep1042.h"
#include "returns/records.h"
#include "toolkit/printer.h"

namespace fs = std::filesystem;

namespace {

// The files the target wrote, as it wrote them: a file the program left untouched is judged by
// no size rule (the input may be any size).
std::map<std::string, std::string> g_written;
// The host of the program running, for the screen at a failed check.
HeadlessHost* g_host = nullptr;

std::string read_all(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

void fuzz_check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    if (g_host) {
        // With FUZZ_DEBUG set the targets keep every screen: all are shown.
        for (const std::string& screen : g_host->screens) std::fprintf(stderr, "a screen:\n%s", screen.c_str());
        std::fprintf(stderr, "the screen:\n%s", g_host->dump_text().c_str());
    }
    std::abort();
}

void fuzz_fresh_dir() {
    static fs::path dir;
    if (dir.empty()) {
        // A memory file system when there is one: every save syncs, and a disk makes that slow.
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        // The directories of runs that were killed (libFuzzer ends its jobs so) go first.
        for (const auto& e : fs::directory_iterator(base, ec)) {
            std::string n = e.path().filename().string();
            if (n.rfind("talvo-fuzz-", 0) != 0) continue;
            long pid = std::atol(n.c_str() + 11);
            if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) fs::remove_all(e.path(), ec);
        }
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
    g_written.clear();
    g_host = nullptr;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::error_code ec;
        fs::remove_all(e.path(), ec);
    }
}

void fuzz_write(const std::string& name, const void* data, std::size_t size) {
    std::ofstream(name, std::ios::binary).write(static_cast<const char*>(data), std::streamsize(size));
    g_written[name].assign(static_cast<const char*>(data), size);
}

long long fuzz_size(const std::string& name) {
    std::error_code ec;
    auto n = fs::file_size(name, ec);
    return ec ? -1 : (long long)n;
}

namespace {

// Runs a program's entry function with its name before the arguments.
int run_program(int (*entry)(Host&, int, const char* const*), const char* program, HeadlessHost& host,
                std::vector<const char*> args) {
    args.insert(args.begin(), program);
    g_host = &host;
    host.record_screens = std::getenv("FUZZ_DEBUG") != nullptr;
    try {
        return entry(host, int(args.size()), args.data());
    } catch (const ScriptExhausted&) {
        return -1;
    }
}

}  // namespace

int fuzz_run_prep(HeadlessHost& host, std::vector<const char*> args) {
    return run_program(prep1042_main, "prep1042", host, std::move(args));
}

int fuzz_run_mag(HeadlessHost& host, std::vector<const char*> args) {
    return run_program(magmedia_main, "magmedia", host, std::move(args));
}

void fuzz_write_printer_config() {
    PrinterConfig c;
    c.epson = 1;
    fuzz_write(kPrinterConfigFile, &c, sizeof c);
}

int fuzz_aux_form(const std::uint8_t* data, std::size_t size, const char* ext, char menu_key, std::size_t record_size) {
    fuzz_fresh_dir();
    fuzz_write_printer_config();
    Record1042 r{};
    fuzz_write("FUZZ.H97", &r, sizeof r);
    fuzz_write(std::string("FUZZ") + ext, data, size);
    HeadlessHost host;
    const std::string open(1, menu_key);
    // Each key is followed by Home, which closes the box a damaged field may show.
    host.alt('m').type(open).alt('m').type("l").key(kScanHome);
    for (int i = 0; i < 3; ++i) host.key(kScanPgDn).key(kScanHome);
    // Saved before printing: the printer driver reads the keys typed ahead (Space pauses, Esc stops).
    host.alt('m').type("s").key(kScanHome).alt('m').type("p").key(kScanHome);
    host.type("\x1b").key(kScanHome).type("\x1bY").terminate();
    int status = fuzz_run_prep(host, {"FUZZ"});
    fuzz_check(status == 0, "prep1042 did not end with status 0");
    fuzz_check(fuzz_size(std::string("FUZZ") + ext) == (long long)record_size, "the form was not saved whole");
    fuzz_check_data_files();
    return 0;
}

void fuzz_check_data_files() {
    for (const auto& e : fs::directory_iterator(".")) {
        std::string name = e.path().filename().string();
        const std::string tmp = ".tmp" + std::to_string(::getpid());  // the end of a save's temporary name
        fuzz_check(name[0] != '.' || name.size() < tmp.size() || name.compare(name.size() - tmp.size(), tmp.size(), tmp) != 0,
                   "a save left its temporary file");
        if (!e.is_regular_file()) continue;
        auto given = g_written.find(name);
        if (given != g_written.end() && read_all(name) == given->second) continue;
        auto size = e.file_size();
        if (dos_match("*.H97", name)) fuzz_check(size == sizeof(Record1042), ".H97 of the wrong size");
        if (dos_match("*.J97", name)) fuzz_check(size % sizeof(Record1042S) == 0, ".J97 not whole records");
        if (dos_match("*.X97", name)) fuzz_check(size == sizeof(Record4419), ".X97 of the wrong size");
        if (dos_match("*.K97", name)) fuzz_check(size == sizeof(Record2758), ".K97 of the wrong size");
        if (dos_match("*.ad3", name)) fuzz_check(size == sizeof(MagInfo), ".ad3 of the wrong size");
        if (dos_match(kPrinterConfigFile, name)) fuzz_check(size == sizeof(PrinterConfig), "wdprnt of the wrong size");
        if (dos_match("mag3.tmp", name)) fuzz_check(size == 13, "mag3.tmp of the wrong size");
    }
}
