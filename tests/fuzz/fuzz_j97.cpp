// Fuzzes the Forms 1042-S file: any bytes as <name>.J97, with a return that counts every slot
// the bytes begin, are browsed, searched, added to and summarized. Checks that the program ends
// normally and that the files keep whole records.
#include <cstddef>
#include <cstdint>

#include "returns/records.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_fresh_dir();
    Record1042 r{};
    r.form_count = std::int16_t((size + sizeof(Record1042S) - 1) / sizeof(Record1042S));
    fuzz_write("FUZZ.H97", &r, sizeof r);
    fuzz_write("FUZZ.J97", data, size);
    HeadlessHost host;
    host.alt('m').type("s").key(kScanPgDn).key(kScanPgDn).key(kScanPgUp);
    host.alt('m').type("s").type("A\r").key(kScanPgDn).type("\x1b");  // search, browse, back
    host.alt('m').type("a").type("x\r");                              // add a form
    host.alt('m').type("d");                                          // delete it again
    host.type("\x1b\x1b").type("\x1bY").terminate();
    int status = fuzz_run_prep(host, {"FUZZ"});
    fuzz_check(status == 0, "prep1042 did not end with status 0");
    fuzz_check(fuzz_size("FUZZ.H97") == 1058, "the return was not saved whole");
    fuzz_check_data_files();
    return 0;
}
