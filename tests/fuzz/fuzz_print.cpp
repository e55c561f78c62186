// Fuzzes printing: the printer choice ("wdprnt", the first 8 bytes) and the records printed (the
// next 1058 bytes as the return, the rest as its Forms 1042-S). Prints Form 1042, the whole return
// and the recipient labels, to the ports' files or, for an input of odd length, through the
// virtual printer to a PDF. Checks that the program ends normally and that the files keep their
// sizes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "returns/records.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_fresh_dir();
    std::size_t cfg = std::min<std::size_t>(size, 8);
    fuzz_write("wdprnt", data, cfg);
    std::size_t ret = std::min<std::size_t>(size - cfg, sizeof(Record1042));
    fuzz_write("FUZZ.H97", data + cfg, ret);
    fuzz_write("FUZZ.J97", data + cfg + ret, size - cfg - ret);
    const bool pdf = size % 2 == 1;
    if (pdf) {
        setenv("TALVO_LPT1", "pdf:lpt1.pdf", 1);
        setenv("TALVO_LPT2", "pdf:lpt2.pdf", 1);
    }
    HeadlessHost host;
    // Each command is followed by Home, for a box or a question it may bring; Esc leaves any
    // printer-type dialog and any status box.
    host.alt('m').type("pt").key(kScanHome).type("\x1b");
    host.alt('m').type("pp").key(kScanHome).type("\x1b");
    host.alt('m').type("pel").key(kScanHome).type("\x1b");
    host.alt('m').type("ped").key(kScanHome).type("\x1b");
    host.type("\x1b").key(kScanHome).type("\x1bY").terminate();
    int status = fuzz_run_prep(host, {"FUZZ"});
    unsetenv("TALVO_LPT1");
    unsetenv("TALVO_LPT2");
    fuzz_check(status == 0, "prep1042 did not end with status 0");
    fuzz_check(fuzz_size("FUZZ.H97") == 1058, "the return was not saved whole");
    fuzz_check_data_files();
    return 0;
}
