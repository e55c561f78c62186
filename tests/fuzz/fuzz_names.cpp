// Fuzzes file names from outside: names of .H97 files in the directory (offered by the directory
// picker and chosen from it) and the name on the command line. The input is up to four names,
// one a line. Checks that the program ends normally and that every return file stays whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "returns/records.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_fresh_dir();
    std::vector<std::string> names(1);
    for (std::size_t i = 0; i < size && names.size() <= 4; ++i) {
        if (data[i] == '\n') names.emplace_back();
        else if (names.back().size() < 40) names.back() += char(data[i]);
    }
    const Record1042 empty{};
    for (const std::string& n : names) {
        // Only what a directory can hold: no NUL or slash, not "." or "..".
        if (n.empty() || n.find('\0') != std::string::npos || n.find('/') != std::string::npos) continue;
        fuzz_write(n + ".H97", &empty, sizeof empty);
    }
    {
        // Enter at the start-up prompt lists the directory; the second name is chosen.
        HeadlessHost host;
        host.type("\r").key(kScanDown).type("\r").type(" ").type("\x1bY").terminate();
        fuzz_check(fuzz_run_prep(host, {}) == 0, "prep1042 from the picker did not end with status 0");
    }
    {
        // The command line is the user's own: a path there names a file elsewhere, as it did in DOS,
        // so only names of this directory are tried.
        std::string arg = names[0].substr(0, names[0].find('\0'));
        arg = arg.substr(0, arg.find('/'));
        HeadlessHost host;
        host.type(" ").type("\x1bY").terminate();
        fuzz_check(fuzz_run_prep(host, {arg.c_str()}) == 0, "prep1042 NAME did not end with status 0");
    }
    fuzz_check_data_files();
    return 0;
}
