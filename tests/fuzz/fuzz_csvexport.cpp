// Fuzzes the CSV export: any bytes as the return's Forms 1042-S (a count from the first two bytes)
// are written as CSV and the file is imported back in place of the forms. Checks the exit statuses
// and that the files stay whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "csv/talvo_csv.h"
#include "returns/records.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_fresh_dir();
    Record1042 r{};
    if (size >= 2) {
        std::memcpy(&r.form_count, data, 2);
        data += 2, size -= 2;
    }
    std::strcpy(r.agent_name, "Fuzz Agent");
    fuzz_write("FUZZ.H97", &r, sizeof r);
    fuzz_write("FUZZ.J97", data, size);
    std::FILE* sink = std::fopen("/dev/null", "w");
    int exported = csv_export("FUZZ", "out.csv", ',', sink, sink);
    fuzz_check(exported == kCsvOk || exported == kCsvRefused, "an unknown exit status of the export");
    if (exported == kCsvOk) {
        CsvImportOptions options;
        options.replace = true;
        int imported = csv_import("FUZZ", "out.csv", options, sink, sink);
        fuzz_check(imported == kCsvOk || imported == kCsvRefused, "an unknown exit status of the import");
    }
    std::fclose(sink);
    fuzz_check_data_files();
    return 0;
}
