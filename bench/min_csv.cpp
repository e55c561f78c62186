// The reference program for talvo-csv: the least a libcsv program does to turn the Forms 1042-S
// of a .J97 file into CSV and back, with no rule of the entry screen.
//
//   talvo_min_csv export IN.J97 OUT.csv   a header row of the column names, then a row per record:
//                                         each field's text without its padding blanks, quoted by
//                                         libcsv where it must be
//   talvo_min_csv import IN.csv OUT.J97   the rows parsed by libcsv, each cell put in the slot its
//                                         header names (amounts right-aligned), the records written
//
// The columns are talvo-csv's own table (the record's layout); the texts are taken as they stand.

#include <csv.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "csv/columns.h"
#include "returns/records.h"

namespace {

constexpr std::size_t kSlot = sizeof(Record1042S);

bool read_all(const char* path, std::string& out) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return true;
}

bool write_all(const char* path, const std::string& bytes) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

void put_field(std::string& out, std::string_view f) {
    bool quote = !f.empty() && (f.front() == ' ' || f.back() == ' ');
    for (char c : f) quote = quote || c == ',' || c == '"' || c == '\r' || c == '\n';
    if (!quote) {
        out.append(f);
        return;
    }
    const std::size_t at = out.size(), size = csv_write2(nullptr, 0, f.data(), f.size(), CSV_QUOTE);
    out.resize(at + size);
    csv_write2(out.data() + at, size, f.data(), f.size(), CSV_QUOTE);
}

int do_export(const char* in, const char* out) {
    std::string j97, csv;
    if (!read_all(in, j97)) return 1;
    const auto columns = csv_columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) csv += ',';
        put_field(csv, columns[i].name);
    }
    csv += "\r\n";
    for (std::size_t at = 0; at + kSlot <= j97.size(); at += kSlot) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i) csv += ',';
            const char* slot = j97.data() + at + columns[i].offset;
            put_field(csv, trimmed({slot, strnlen(slot, columns[i].size)}));
        }
        csv += "\r\n";
    }
    return write_all(out, csv) ? 0 : 1;
}

struct Import {
    std::vector<int> column_of_cell;
    bool header = true;
    std::size_t cell = 0;
    Record1042S record{};
    std::string j97;
};

void on_field(void* data, std::size_t len, void* state) {
    Import& im = *static_cast<Import*>(state);
    const std::string_view text(static_cast<const char*>(data), len);
    const std::size_t i = im.cell++;
    if (im.header) {
        im.column_of_cell.push_back(csv_column_index(text));
        return;
    }
    const int c = i < im.column_of_cell.size() ? im.column_of_cell[i] : -1;
    if (c < 0 || text.empty()) return;
    const CsvColumn& col = csv_columns()[std::size_t(c)];
    const std::size_t n = std::min(text.size(), col.size - 1);
    char* slot = reinterpret_cast<char*>(&im.record) + col.offset;
    // The amounts' slots (all of 11 bytes but the record number's) hold them right-aligned.
    const bool amount = col.size == 11 && std::string_view(col.name) != "record_number";
    if (amount) {
        std::memset(slot, ' ', col.size - 1 - n);
        std::memcpy(slot + col.size - 1 - n, text.data(), n);
    } else {
        std::memcpy(slot, text.data(), n);
    }
}

void on_row(int, void* state) {
    Import& im = *static_cast<Import*>(state);
    if (!im.header) im.j97.append(reinterpret_cast<const char*>(&im.record), kSlot);
    im.header = false;
    im.cell = 0;
    im.record = Record1042S{};
}

int do_import(const char* in, const char* out) {
    std::string csv;
    if (!read_all(in, csv)) return 1;
    csv_parser p;
    if (csv_init(&p, CSV_STRICT | CSV_STRICT_FINI) != 0) return 1;
    Import im;
    im.j97.reserve(csv.size() * 3);
    if (csv_parse(&p, csv.data(), csv.size(), on_field, on_row, &im) != csv.size()) return 1;
    csv_fini(&p, on_field, on_row, &im);
    csv_free(&p);
    return write_all(out, im.j97) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc == 4 ? argv[1] : "";
    if (command == "export") return do_export(argv[2], argv[3]);
    if (command == "import") return do_import(argv[2], argv[3]);
    std::fprintf(stderr, "usage: talvo_min_csv export IN.J97 OUT.csv | import IN.csv OUT.J97\n");
    return 2;
}
