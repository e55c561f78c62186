// Fuzzes the magnetic-media writers: a filing run onto drive A of a payer whose records are any
// bytes (the first 1058 as <name>.H97, the rest as its .J97), with valid filing information. Checks
// that magmedia ends normally, that the payer's files are only read, and that the file on the
// drive holds whole records of 498 characters and CR LF.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "mag/maginfo.h"
#include "returns/records.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_fresh_dir();
    fuzz_write_printer_config();
    std::filesystem::create_directory("A");
    MagInfo info{};
    std::strcpy(info.original_x, "X");
    std::strcpy(info.tcc, "12ABC");
    std::strcpy(info.transmitter_name, "Fuzz Transmitter");
    fuzz_write("FUZZ.ad3", &info, sizeof info);
    std::size_t ret = std::min<std::size_t>(size, sizeof(Record1042));
    fuzz_write("FUZZ.H97", data, ret);
    fuzz_write("FUZZ.J97", data + ret, size - ret);
    HeadlessHost host;
    host.polls_see_keys = false;  // each key is typed once the program waits for it
    // The menu, Begin, drive A, go on, disk 1 is in, the printer is on; then Esc (and a key for any
    // box the run ends with) until magmedia is left.
    host.alt('m').type("b").type("A\r  ");
    for (int i = 0; i < 3; ++i) host.key(kScanHome).type("\x1b");
    host.terminate();
    int status = fuzz_run_mag(host, {"FUZZ"});
    fuzz_check(status == 0, "magmedia did not end with status 0");
    std::ifstream j97("FUZZ.J97", std::ios::binary);
    std::string forms((std::istreambuf_iterator<char>(j97)), {});
    fuzz_check(forms == std::string(reinterpret_cast<const char*>(data + ret), size - ret), "the forms were changed");
    long long out = fuzz_size("A/1042TAX");
    if (std::getenv("FUZZ_DEBUG")) std::fprintf(stderr, "magnetic-media file: %lld bytes\n", out);
    fuzz_check(out < 0 || out % 500 == 0, "the magnetic-media file does not hold whole records");
    fuzz_check_data_files();
    return 0;
}
