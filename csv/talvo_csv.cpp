/*
 * Parses the talvo-csv command line and runs an export or an import on one return. An export loads
 * the return's forms into memory, builds the whole CSV text there and writes it in one go. An
 * import feeds the rows from csv_read to an Import, which takes the first as the header and
 * appends each accepted later one to the forms in memory. The return's files are not written until
 * the CSV has been read to its end and accepted; then .J97 is written first and .H97 after it, and
 * a failure at .H97 puts the old .J97 back.
 */
#include "csv/talvo_csv.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "csv/columns.h"
#include "csv/csv_io.h"
#include "returns/checks.h"
#include "platform/files.h"
#include "platform/return_name.h"
#include "platform/command_line.h"
#include "returns/records.h"
#include "returns/return_store.h"

namespace {

// A string of forms holds whole records back to back: form k starts at byte k * kSlot, and size()
// / kSlot is the number of forms.
constexpr std::size_t kSlot = sizeof(Record1042S);

// Goes to err with every kCsvUsage result. kInfo holds the same two command forms for --help, so a
// new option has to be added to both.
constexpr const char* kUsage =
    "usage: talvo-csv export NAME [OUT.csv] [--separator C]\n"
    "       talvo-csv import NAME IN.csv [--replace] [--skip-bad] [--separator C]\n"
    "See talvo-csv --help.\n";

const ProgramInfo kInfo = {
    "talvo-csv",
    "export NAME [OUT.csv] [--separator C]\nimport NAME IN.csv [--replace] [--skip-bad] [--separator C]",
    "Exports the Forms 1042-S of NAME.J97 as CSV rows (to standard output without OUT.csv), or\n"
    "imports rows as new forms, each through the checks of the Forms 1042-S screen; Form 1042's\n"
    "lines 62 and 63 are counted again.\n\n"
    "  --replace        replace all forms instead of appending\n"
    "  --skip-bad       import the good rows and list the refused ones\n"
    "  --separator C    the field separator (default \",\"; \"tab\" for a tab)",
};

// The return's Form 1042 into r1042 and the bytes of its form_count Forms 1042-S (a short .J97
// file reads as empty forms, as the entry screen reads it). False when the return does not exist.
bool load_return(const std::string& name, Record1042& r1042, std::string& forms, std::FILE* err) {
    if (ReturnStore::load_1042(name.c_str(), r1042) != StoreStatus::ok) {
        std::fprintf(err, "talvo-csv: %s: no such return here (%s.H97 is missing); create it in prep1042 first\n",
                     name.c_str(), name.c_str());
        return false;
    }
    forms.clear();
    forms.reserve(std::size_t(r1042.form_count) * kSlot);
    ReturnStore j97;
    if (j97.open_existing(name.c_str()) == StoreStatus::ok)
        j97.for_each(r1042.form_count, [&forms](int, const Record1042S& form) {
            forms.append(reinterpret_cast<const char*>(&form), kSlot);
            return true;
        });
    // Zeroed slots make up for records that were not read: with a form_count of 3 and one record
    // read, two are added. Callers rely on the size matching form_count, for indexing and for
    // numbering new forms.
    forms.resize(std::size_t(r1042.form_count) * kSlot, '\0');
    return true;
}

// Copies the bytes out, as a string's buffer does not promise the alignment of a record. k must
// lie below the number of forms held; it is not checked here.
Record1042S form_at(const std::string& forms, int k) {
    Record1042S r;
    std::memcpy(&r, forms.data() + std::size_t(k) * kSlot, kSlot);
    return r;
}

const char* forms_word(std::size_t n) { return n == 1 ? "form" : "forms"; }

// The state of an import while the rows are read.
struct Import {
    // csv_import fills the members from payer to separator by position, so their order must match
    // its braces. The references must outlive the Import.
    const Record1042& payer;  // the return's Form 1042, whose agent each form is checked against
    const std::string& in;
    std::FILE* err;
    std::string& forms;  // the kept forms, then each new one, with its slot number as the screen sets it
    std::size_t room;    // forms the return can still take
    char separator;

    bool have_header = false;
    bool header_bad = false;
    // Indexed by a cell's position in the row; header fills it once and form_row looks up every
    // later row in it.
    std::vector<int> column_of_cell;  // -1: a cell with no column name
    std::size_t added = 0;
    // The line of the first cell of each refused row. csv_import decides after the reading whether
    // these sink the import or are only listed.
    std::vector<long> refused_lines;
    bool too_many = false;
    // Kept from row to row, so a row allocates nothing.
    std::vector<std::string_view> values;
    // The line on which each column's value starts, since a quoted value with line breaks can put
    // the cells of one row on different lines.
    std::vector<long> lines;
    std::vector<CellFault> faults;

    void fault(long line, std::string_view column, std::string_view text) const {
        std::fprintf(err, "%s:%ld: %.*s: %.*s\n", in.c_str(), line, int(column.size()), column.data(),
                     int(text.size()), text.data());
    }

    // A header read as one unknown column that holds another usual separator was written with
    // that one: the separator it seems to use, or 0.
    char other_separator(const CsvRow& row) const {
        // Counts each candidate in the lone cell and takes the most frequent; on a tie the earlier
        // in the list wins. With "," in use, "line1_gross;line1_income_code;line2_gross" holds two
        // semicolons, so ";" is returned.
        if (row.size() != 1) return 0;
        char best = 0;
        std::size_t most = 0;
        for (char c : {',', ';', '\t', '|'}) {
            std::size_t n = std::size_t(std::count(row[0].text.begin(), row[0].text.end(), c));
            if (c != separator && n > most) best = c, most = n;
        }
        return best;
    }

    bool header(const CsvRow& row) {
        // Set before any check, so that csv_import can tell a bad header from an empty file.
        have_header = true;
        if (char other = other_separator(row); other && csv_column_index(trim_blanks(row[0].text)) < 0) {
            const std::string shown = other == '\t' ? "a tab" : std::string("\"") + other + '"';
            const std::string option = other == '\t' ? "tab" : std::string("'") + other + "'";
            std::fprintf(err, "%s:%ld: the header seems to use %s as its separator: give --separator %s\n",
                         in.c_str(), row[0].line, shown.c_str(), option.c_str());
            header_bad = true;
            return false;
        }
        std::vector<bool> seen(csv_columns().size());
        for (const CsvCell& cell : row) {
            const std::string_view name = trim_blanks(cell.text);
            const int column = name.empty() ? -1 : csv_column_index(name);
            // Pushed for nameless cells too; otherwise the entries after one would no longer line
            // up with the cells of later rows.
            column_of_cell.push_back(column);
            if (name.empty()) continue;
            // A bad name does not end the loop, so one run reports every fault of the header.
            // Names are matched without case, so "Line1_Gross" next to "line1_gross" counts as
            // given twice.
            if (column < 0) {
                fault(cell.line, name, "no such field in a Form 1042-S");
                header_bad = true;
            } else if (seen[std::size_t(column)]) {
                fault(cell.line, name, "column given twice");
                header_bad = true;
            } else {
                seen[std::size_t(column)] = true;
            }
        }
        // False stops csv_read at once: without a sound header no row could be assigned to
        // columns.
        return !header_bad;
    }

    // Turns one row into a form and appends it. It returns true for a refused row as well, so that
    // the reading goes on and the faults of later rows are told in the same run; false comes only
    // when the return is full.
    bool form_row(const CsvRow& row) {
        const std::size_t n = csv_columns().size();
        // Columns the file lacks stay empty and take the row's first line for their messages. The
        // views point into the reader's buffer, so they must be used up before this call returns.
        values.assign(n, {});
        lines.assign(n, row.front().line);
        bool bad = false, empty = true;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const CsvCell& cell = row[i];
            // A row may be longer than the header. After a header of three columns, a blank fourth
            // cell is ignored, but a filled one is reported as "column 4" and refuses the row.
            const int column = i < column_of_cell.size() ? column_of_cell[i] : -1;
            if (!trim_blanks(cell.text).empty()) empty = false;
            if (column < 0) {
                if (trim_blanks(cell.text).empty()) continue;
                fault(cell.line, "column " + std::to_string(i + 1), "a value in a column without a name");
                bad = true;
                continue;
            }
            values[std::size_t(column)] = cell.text;
            lines[std::size_t(column)] = cell.line;
        }
        if (empty) return true;  // a row with nothing in it is no form
        // form_from_cells clears the list itself, but it is not called when the row is already
        // bad; without this line the faults of an earlier row would be printed again for this one.
        faults.clear();
        Record1042S form;
        // form has no defined content until form_from_cells fills it, so it may be used only past
        // the check of bad below.
        if (!bad && !form_from_cells(values, payer, form, faults)) bad = true;
        for (const CellFault& f : faults) fault(lines[std::size_t(f.column)], csv_columns()[std::size_t(f.column)].name, f.text);
        if (bad) {
            refused_lines.push_back(row.front().line);
            return true;
        }
        // Tested only once a row has proved good, so blank and refused rows take up no room.
        if (added == room) {
            too_many = true;
            return false;
        }
        // The number follows from the forms already held, not from the line in the file: after 3
        // kept forms the first new one is 4, and a refused row leaves no gap. With --replace the
        // count starts at 1.
        char number[sizeof form.record_number + 8];
        std::snprintf(number, sizeof number, "%zu", forms.size() / kSlot + 1);  // at most 4 digits
        // Clearing the whole field first, then copying at most its size less one, keeps a NUL at
        // its end.
        std::memset(form.record_number, 0, sizeof form.record_number);
        std::memcpy(form.record_number, number, std::min(std::strlen(number), sizeof form.record_number - 1));
        forms.append(reinterpret_cast<const char*>(&form), kSlot);
        ++added;
        return true;
    }

    // Empty rows are passed over before anything else, because form_row calls front() on the row.
    // The first row with a cell is the header.
    bool on_row(const CsvRow& r) { return r.empty() || (have_header ? form_row(r) : header(r)); }
};

// Puts the old .J97 back after the .H97 could not follow it.
void restore_j97(const std::string& path, bool existed, const std::string& bytes) {
    if (existed)
        write_file_atomic(path, bytes.data(), bytes.size());
    else
        std::remove(path.c_str());
}

// Leaves separator untouched when it refuses. Both the word tab and a backslash followed by t
// stand for a tab, which is awkward to type in a shell. The test counts bytes, so a character that
// takes two bytes in UTF-8 is refused.
bool parse_separator(std::string_view value, char& separator) {
    if (value == "\\t" || value == "tab") value = "\t";
    if (value.size() != 1 || value == "\"" || value == "\r" || value == "\n" || value == " ") return false;
    separator = value[0];
    return true;
}

}  // namespace

int csv_export(const std::string& name, const std::string& out_path, char separator, std::FILE* out, std::FILE* err) {
    Record1042 r1042{};
    std::string forms;
    if (!load_return(name, r1042, forms, err)) return kCsvRefused;
    std::string text;
    text.reserve(std::size_t(std::max<int>(r1042.form_count, 0) + 1) * 512);  // a row is about 300 bytes
    std::vector<std::string> cells;
    // cells holds the column names for the header row first, then is overwritten by form_to_cells
    // for each form, in the same column order.
    for (const CsvColumn& c : csv_columns()) cells.push_back(c.name);
    csv_append_row(text, cells, separator);
    for (int k = 0; k < r1042.form_count; ++k) {
        form_to_cells(form_at(forms, k), cells);
        csv_append_row(text, cells, separator);
    }

    if (out_path.empty()) {
        // The flush is part of the test: output may sit in the stream's buffer, and a full disk
        // may show only when it is written out.
        if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
            std::fprintf(err, "talvo-csv: cannot write the output: %s\n", std::strerror(errno));
            return kCsvRefused;
        }
    } else if (!write_file_atomic(out_path, text.data(), text.size(), WriteTarget::Output)) {
        std::fprintf(err, "talvo-csv: %s: cannot write it: %s\n", out_path.c_str(), std::strerror(errno));
        return kCsvRefused;
    }
    return kCsvOk;
}

// Everything up to replace_forms works in memory, so each earlier return leaves the return's files
// as they were. The lock is taken before the return is loaded, because the forms read then are
// later written back as a whole.
int csv_import(const std::string& name, const std::string& in_path, const CsvImportOptions& options, std::FILE* out,
               std::FILE* err) {
    // Another program with the return open would write its own copy back over the import.
    ReturnLock lock;
    if (!lock.take(name)) {
        std::fprintf(err, "talvo-csv: %s is open in another program; nothing imported\n", name.c_str());
        return kCsvRefused;
    }
    Record1042 r1042{};
    std::string existing;
    if (!load_return(name, r1042, existing, err)) return kCsvRefused;
    // Cleared after loading, so --replace still needs an existing return and its Form 1042; only
    // the forms are dropped, which makes the whole limit available as room.
    if (options.replace) existing.clear();

    UniqueFile in(fopen_regular(in_path, "rb"));
    if (!in) {
        std::fprintf(err, "talvo-csv: %s: cannot read it: %s\n", in_path.c_str(),
                     errno == EINVAL ? "not a regular file" : std::strerror(errno));
        return kCsvRefused;
    }
    const std::size_t count = existing.size() / kSlot;
    // A second name for the same string: new forms land behind the kept ones, and the one buffer
    // is later written as the full set.
    std::string& forms = existing;
    forms.reserve(std::size_t(kMaxForms1042S) * kSlot);  // the most a return holds: never moved as it fills
    Import import{r1042, in_path, err, forms, std::size_t(kMaxForms1042S) - count, options.separator};
    CsvReadError error;
    // A false from on_row also ends csv_read with success, so the reason for the stop is read from
    // the flags tested below. Invalid CSV drops the good rows before it too, even with --skip-bad.
    if (!csv_read(in.get(), options.separator, [&](const CsvRow& row) { return import.on_row(row); }, error)) {
        std::fprintf(err, "%s:%ld: %s\n", in_path.c_str(), error.line, error.text.c_str());
        std::fprintf(err, "talvo-csv: nothing imported\n");
        return kCsvRefused;
    }
    if (!import.have_header) {
        std::fprintf(err, "%s: the file is empty: a header row naming the columns must come first\n", in_path.c_str());
        return kCsvRefused;
    }
    if (import.header_bad) {
        std::fprintf(err, "talvo-csv: nothing imported\n");
        return kCsvRefused;
    }
    // Applies with --skip-bad as well: a return that would overflow is left alone, not filled up
    // to the limit.
    if (import.too_many) {
        std::fprintf(err, "%s: %s would hold more than %d forms 1042-S, the most one return can hold; nothing imported\n",
                     in_path.c_str(), name.c_str(), kMaxForms1042S);
        return kCsvRefused;
    }
    const std::size_t refused = import.refused_lines.size();
    if (refused > 0 && !options.skip_bad) {
        std::fprintf(err, "talvo-csv: %zu %s refused; nothing imported\n", refused, refused == 1 ? "row" : "rows");
        return kCsvRefused;
    }

    // A file without a form to import changes nothing: with --replace it would otherwise empty the
    // return.
    if (import.added == 0) {
        std::fprintf(err, "%s: no rows to import; nothing imported\n", in_path.c_str());
        return kCsvRefused;
    }

    const std::string j97 = data_file_name(name.c_str(), ".J97");
    std::string old_j97;
    // The old bytes must be read before replace_forms writes the new set; they are what
    // restore_j97 puts back.
    const bool had_j97 = read_whole_file(j97, old_j97);
    if (ReturnStore::replace_forms(name.c_str(), reinterpret_cast<const Record1042S*>(forms.data()), forms.size() / kSlot) !=
        StoreStatus::ok) {
        std::fprintf(err, "talvo-csv: %s: cannot write it: %s; nothing imported\n", j97.c_str(), std::strerror(errno));
        return kCsvRefused;
    }
    // Form 1042 lines 62 and 63, counted as the entry screen counts them when it is left.
    r1042.form_count = std::int16_t(forms.size() / kSlot);
    const std::string h97 = data_file_name(name.c_str(), ".H97");
    ReturnStore store;
    // Opened only now, so that form1042s_summarize works on the forms just written.
    bool saved = store.open_existing(name.c_str()) == StoreStatus::ok;
    if (saved) {
        // A message from the summary is passed on as a notice; the import still goes ahead and
        // saves Form 1042.
        if (const std::string told = form1042s_summarize(store, r1042); !told.empty())
            std::fprintf(err, "talvo-csv: %s: %s\n", h97.c_str(), told.c_str());
        store.close();
        saved = ReturnStore::save_1042(name.c_str(), r1042) == StoreStatus::ok;
    }
    if (!saved) {
        // Taken first, since the file calls in restore_j97 can change errno before the message is
        // printed.
        const int e = errno;
        restore_j97(j97, had_j97, old_j97);
        std::fprintf(err, "talvo-csv: %s: cannot write it: %s; nothing imported\n", h97.c_str(), std::strerror(e));
        return kCsvRefused;
    }

    std::fprintf(out, "imported %zu %s; %s now holds %d\n", import.added, forms_word(import.added),
                 name.c_str(), int(r1042.form_count));
    if (refused == 0) return kCsvOk;
    std::string lines;
    for (long l : import.refused_lines) lines += (lines.empty() ? "" : ", ") + std::to_string(l);
    std::fprintf(err, "talvo-csv: skipped %zu %s (%s %s)\n", refused, refused == 1 ? "row" : "rows",
                 refused == 1 ? "line" : "lines", lines.c_str());
    return kCsvSkipped;
}

int talvo_csv_main(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    std::vector<std::string> args;
    CsvImportOptions options;
    bool only_args = false;
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h") {
        std::fputs(help_text(kInfo).c_str(), out);
        return kCsvOk;
    }
    if (command == "--version" || command == "-V") {
        std::fprintf(out, "talvo-csv (TALVO) %s\n", talvo_version());
        return kCsvOk;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string_view a = argv[i];
        // An empty argument and a lone "-" are taken as plain arguments, as is everything after
        // "--", so names that begin with a dash can be given.
        if (only_args || a.empty() || a[0] != '-' || a == "-") {
            args.emplace_back(a);
        } else if (a == "--") {
            // The import-only options are tied to the command, so "export NAME --replace" falls
            // through to the unknown option message.
            only_args = true;
        } else if (a == "--replace" && command == "import") {
            options.replace = true;
        } else if (a == "--skip-bad" && command == "import") {
            options.skip_bad = true;
        } else if (a == "--separator" || a.starts_with("--separator=")) {
            std::string_view value;
            if (a == "--separator") {
                // The value is the next argument, so i moves past it; otherwise the loop would
                // read it again as a file name.
                if (++i >= argc) {
                    std::fprintf(err, "talvo-csv: --separator needs a character\n%s", kUsage);
                    return kCsvUsage;
                }
                value = argv[i];
            } else {
                value = a.substr(std::strlen("--separator="));
            }
            if (!parse_separator(value, options.separator)) {
                std::fprintf(err, "talvo-csv: --separator takes one character (not a quote or a blank), or tab\n%s",
                             kUsage);
                return kCsvUsage;
            }
        } else {
            std::fprintf(err, "talvo-csv: unknown option %.*s\n%s", int(a.size()), a.data(), kUsage);
            return kCsvUsage;
        }
    }
    const bool is_export = command == "export" && (args.size() == 1 || args.size() == 2);
    const bool is_import = command == "import" && args.size() == 2;
    if (!is_export && !is_import) {
        std::fputs(kUsage, err);
        return kCsvUsage;
    }
    // Checked before any file is opened, since the names of the return's files are built from it.
    if (!file_name_ok(args[0])) {
        std::fprintf(err,
                     "talvo-csv: %s: not a return name (up to 8 characters, optionally a point and 3 more)\n%s",
                     args[0].c_str(), kUsage);
        return kCsvUsage;
    }
    if (is_export) {
        const std::string to = args.size() == 2 && args[1] != "-" ? args[1] : "";  // "-": standard output
        return csv_export(args[0], to, options.separator, out, err);
    }
    return csv_import(args[0], args[1], options, out, err);
}
