// Fuzzes magmedia's filing information: any bytes as <name>.ad3 are shown on the four pages, the
// filer menu is opened, and the file is saved on leaving. Checks that magmedia ends normally and
// leaves a whole record.
#include <cstddef>
#include <cstdint>

#include "mag/maginfo.h"
#include "returns/records.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_fresh_dir();
    Record1042 r{};
    fuzz_write("FUZZ.H97", &r, sizeof r);
    fuzz_write("FUZZ.ad3", data, size);
    HeadlessHost host;
    // Each key is followed by Home, which closes the box a damaged field may show.
    for (int i = 0; i < 4; ++i) host.key(kScanPgDn).key(kScanHome);
    host.key(kScanPgUp).key(kScanHome).alt('l').key(kScanHome).alt('m').key(kScanHome).type("\x1b");
    host.type("\x1b").key(kScanHome).type("\x1b").terminate();
    int status = fuzz_run_mag(host, {"FUZZ"});
    fuzz_check(status == 0, "magmedia did not end with status 0");
    fuzz_check(fuzz_size("FUZZ.ad3") == (long long)sizeof(MagInfo), "the filing information was not saved whole");
    fuzz_check_data_files();
    return 0;
}
