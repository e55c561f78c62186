/*
 * Feeds a file to libcsv piece by piece; the parser calls end_of_field as a field ends and
 * end_of_row as a row ends, and the latter hands the gathered cells to on_row. Both callbacks work
 * on one Reader, passed as the state pointer, whose buffers are emptied after a row and filled
 * again by the next. Writing keeps no state: csv_append_row adds a row to a string and quotes what
 * a reader would otherwise split or trim.
 */
#include "csv/csv_io.h"

#include <csv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

struct Reader {
    const std::function<bool(const CsvRow&)>* on_row;
    CsvRow row;
    std::string texts;                 // the row's fields one after the other
    std::vector<std::size_t> starts;   // where each begins in texts
    long line = 1;        // the line being fed to the parser
    long field_line = 1;  // where the next field starts
    bool stopped = false;
};

void end_of_field(void* data, std::size_t len, void* state) {
    Reader& r = *static_cast<Reader*>(state);
    // Only the offset is kept here, for end_of_row to turn into a view: the fields "ab" and "cde"
    // give starts 0 and 2 in texts "abcde".
    r.starts.push_back(r.texts.size());
    r.texts.append(static_cast<const char*>(data), len);
    r.row.push_back({{}, r.field_line});
    r.field_line = r.line;
}

void end_of_row(int /*terminator*/, void* state) {
    Reader& r = *static_cast<Reader*>(state);
    // The texts are placed once the row is whole, as the buffer may move while it fills.
    for (std::size_t k = 0; k < r.row.size(); ++k) {
        const std::size_t end = k + 1 < r.row.size() ? r.starts[k + 1] : r.texts.size();
        r.row[k].text = std::string_view(r.texts).substr(r.starts[k], end - r.starts[k]);
    }
    // One fed line can end several rows, as a bare CR ends a row too; those after a stop are
    // dropped.
    if (!r.stopped && !(*r.on_row)(r.row)) r.stopped = true;
    r.row.clear();
    r.texts.clear();
    r.starts.clear();
    r.field_line = r.line + 1;
}

// With a tab as the separator only blanks are trimmed from unquoted fields.
int blank_only(unsigned char c) { return c == CSV_SPACE; }

struct Parser {
    csv_parser p{};
    // CSV_STRICT refuses a misplaced quote, and CSV_STRICT_FINI lets csv_fini refuse a quoted
    // field still open at the end.
    bool ok = csv_init(&p, CSV_STRICT | CSV_STRICT_FINI) == 0;
    ~Parser() {
        if (ok) csv_free(&p);
    }
};

std::string parse_error(int code) {
    if (code == CSV_EPARSE) return "not valid CSV: a quote out of place, or a quoted field never closed";
    return std::string("cannot read the file: ") + csv_strerror(code);
}

}  // namespace

bool csv_read(std::FILE* in, char separator, const std::function<bool(const CsvRow&)>& on_row,
              CsvReadError& error) {
    Parser parser;
    if (!parser.ok) {
        error = {0, "out of memory"};
        return false;
    }
    csv_set_delim(&parser.p, static_cast<unsigned char>(separator));
    if (separator == '\t') csv_set_space_func(&parser.p, blank_only);
    Reader r{&on_row};

    char block[1 << 16];
    bool first = true;
    while (!r.stopped) {
        std::size_t n = std::fread(block, 1, sizeof block, in);
        if (n == 0) break;
        std::string_view data(block, n);
        if (first && data.substr(0, 3) == "\xEF\xBB\xBF") data.remove_prefix(3);
        first = false;
        // Fed a line at a time, so that every field knows the line it starts on.
        while (!data.empty() && !r.stopped) {
            const std::size_t nl = data.find('\n');
            const std::size_t len = nl == std::string_view::npos ? data.size() : nl + 1;
            // A count short of len means a fault. A line cut by the end of the block is fed in
            // parts and counted once, with the part that holds its LF.
            if (csv_parse(&parser.p, data.data(), len, end_of_field, end_of_row, &r) != len) {
                error = {r.line, parse_error(csv_error(&parser.p))};
                return false;
            }
            if (nl != std::string_view::npos) ++r.line;
            data.remove_prefix(len);
        }
    }
    if (std::ferror(in)) {
        error = {r.line, std::string("cannot read the file: ") + std::strerror(errno)};
        return false;
    }
    // A stop asked for by on_row is a success here, so the caller must remember for itself why it
    // stopped.
    if (r.stopped) return true;
    if (csv_fini(&parser.p, end_of_field, end_of_row, &r) != 0 || csv_error(&parser.p) != CSV_SUCCESS) {
        error = {r.field_line, parse_error(csv_error(&parser.p))};
        return false;
    }
    return true;
}

void csv_append_row(std::string& out, const std::vector<std::string>& fields, char separator) {
    auto special = [separator](char c) { return c == separator || c == '"' || c == '\r' || c == '\n'; };
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += separator;
        const std::string& f = fields[i];
        const bool quote = std::any_of(f.begin(), f.end(), special) ||
                           (!f.empty() && (f.front() == ' ' || f.back() == ' ' || f.front() == '\t' || f.back() == '\t'));
        if (!quote) {
            out += f;
            continue;
        }
        // The first call, without a buffer, only measures: a"b needs 6 bytes, for two outer quotes
        // and the inner one doubled. The second call fills exactly that space.
        const std::size_t size = csv_write2(nullptr, 0, f.data(), f.size(), CSV_QUOTE);
        const std::size_t at = out.size();
        out.resize(at + size);
        csv_write2(out.data() + at, size, f.data(), f.size(), CSV_QUOTE);
    }
    out += "\r\n";
}
