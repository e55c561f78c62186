// Fuzzes the CSV import: any bytes as the spreadsheet file, imported into a return of two forms
// (the first byte chooses --replace, --skip-bad and the separator). Checks the exit status, that
// the files stay whole, and that Form 1042 counts no more forms than the .J97 holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "csv/talvo_csv.h"
#include "returns/records.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_fresh_dir();
    Record1042 r{};
    r.form_count = 2;
    std::strcpy(r.agent_name, "Fuzz Agent");
    fuzz_write("FUZZ.H97", &r, sizeof r);
    Record1042S forms[2] = {};
    std::strcpy(forms[0].recipient_last_name, "Adams");
    std::strcpy(forms[1].recipient_last_name, "Baker");
    fuzz_write("FUZZ.J97", forms, sizeof forms);
    CsvImportOptions options;
    if (size > 0) {
        options.replace = data[0] & 1;
        options.skip_bad = data[0] & 2;
        static constexpr char kSeparators[] = {',', ';', '\t', '|'};
        options.separator = kSeparators[(data[0] >> 2) & 3];
        ++data, --size;
    }
    fuzz_write("in.csv", data, size);
    std::FILE* sink = std::fopen("/dev/null", "w");
    int status = csv_import("FUZZ", "in.csv", options, sink, sink);
    std::fclose(sink);
    fuzz_check(status == kCsvOk || status == kCsvRefused || status == kCsvSkipped, "an unknown exit status");
    fuzz_check_data_files();
    Record1042 after{};
    std::FILE* f = std::fopen("FUZZ.H97", "rb");
    fuzz_check(f && std::fread(&after, sizeof after, 1, f) == 1, "the return cannot be read back");
    std::fclose(f);
    long long slots = fuzz_size("FUZZ.J97") / (long long)sizeof(Record1042S);
    fuzz_check(after.form_count >= 0 && after.form_count <= slots, "Form 1042 counts forms the .J97 does not hold");
    if (status == kCsvRefused) fuzz_check(after.form_count == 2, "a refused import changed the return");
    return 0;
}
