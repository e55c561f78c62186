// Fuzzes the Form 2758 file: any bytes as <name>.K97 are loaded into the form, paged through,
// printed and saved. Checks that the program ends normally and the form is saved whole.
#include "returns/records.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz_aux_form(data, size, ".K97", 'r', sizeof(Record2758));
}
