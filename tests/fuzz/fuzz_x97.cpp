// Fuzzes the Form 4419 file: any bytes as <name>.X97 are loaded into the form, paged through,
// printed and saved. Checks that the program ends normally and the form is saved whole.
#include "returns/records.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz_aux_form(data, size, ".X97", 'g', sizeof(Record4419));
}
