// Fuzzes the Form 1042 file: any bytes as <name>.H97 are loaded, shown on the three pages and on
// the Forms 1042-S screen, and saved. Checks that the program ends normally and that the save
// leaves whole records.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_fresh_dir();
    fuzz_write("FUZZ.H97", data, size);
    HeadlessHost host;
    host.key(kScanPgDn).key(kScanPgDn).key(kScanPgDn).key(kScanPgUp).key(kScanEnd);
    host.alt('m').type("s").key(kScanPgDn).key(kScanPgUp).type("\x1b");
    host.type("\x1bY").terminate();
    int status = fuzz_run_prep(host, {"FUZZ"});
    fuzz_check(status == 0, "prep1042 did not end with status 0");
    fuzz_check(fuzz_size("FUZZ.H97") == 1058, "the return was not saved whole");
    fuzz_check_data_files();
    return 0;
}
