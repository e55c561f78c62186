#include "csv/columns.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "csv/codepage.h"
#include "returns/checks.h"
#include "forms/form.h"
#include "returns/compute.h"
#include "returns/s1042_rules.h"

namespace {

// A column per field, in record order, named as the record names it.
const std::array<CsvColumn, kFields1042SCount> kColumns = [] {
    std::array<CsvColumn, kFields1042SCount> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
        const Field1042SInfo& f = s1042_fields()[i];
        t[i] = {f.name, f.offset, f.size, f.x_box};
    }
    return t;
}();

// A verdict at a field that only repeats the fault of another field: the gross amount asks for the
// income code that its line lacks.
struct Echo {
    const char* field;
    int verdict;
    const char* of;
};
constexpr Echo kEchoes[] = {
    {"line1_gross", kNeedCode, "line1_income_code"},
    {"line2_gross", kNeedCode, "line2_income_code"},
};

// Where the screen shows the same-codes message: the second line's first code.
constexpr const char* kSameCodesColumn = "line2_income_code";

const char* slot_in(const Record1042S& r, const CsvColumn& c) {
    return reinterpret_cast<const char*>(&r) + c.offset;
}

using Faulted = std::array<bool, kFields1042SCount>;

bool is_echo(int column, int verdict, const Faulted& faulted) {
    for (const Echo& e : kEchoes)
        if (column == csv_column_index(e.field) && verdict == e.verdict && faulted[std::size_t(csv_column_index(e.of))])
            return true;
    return false;
}

// A text a spreadsheet would take for a formula (or that begins with a tab or a CR) is shown as
// text when it begins with an apostrophe; a text that already begins with one followed by such a
// text gets another, so that the import can always take exactly one off again.
bool reads_as_formula(std::string_view text) {
    while (!text.empty() && text[0] == '\'') text.remove_prefix(1);
    if (text.empty()) return false;
    switch (text[0]) {
    case '=': case '+': case '-': case '@': case '\t': case '\r': return true;
    default: return false;
    }
}

// Column i is an amount: its cells are plain numbers, never guarded.
bool is_amount(std::size_t i) { return s1042_fields()[i].amount; }

}  // namespace

std::span<const CsvColumn> csv_columns() { return kColumns; }

std::string csv_guard_text(std::string text) {
    if (reads_as_formula(text)) text.insert(text.begin(), '\'');
    return text;
}

std::string_view csv_unguard_view(std::string_view text) {
    if (text.size() > 1 && text[0] == '\'' && reads_as_formula(text.substr(1))) text.remove_prefix(1);
    return text;
}

std::string csv_unguard_text(std::string text) { return std::string(csv_unguard_view(text)); }

int csv_column_index(std::string_view name) {
    const auto same = [](std::string_view a, std::string_view b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return (x >= 'A' && x <= 'Z' ? char(x - 'A' + 'a') : x) == (y >= 'A' && y <= 'Z' ? char(y - 'A' + 'a') : y);
        });
    };
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        if (same(kColumns[i].name, name)) return int(i);
    return -1;
}

bool csv_column_computed(int column) { return s1042_fields()[std::size_t(column)].computed; }

std::vector<std::string> form_to_cells(const Record1042S& r) {
    std::vector<std::string> cells;
    form_to_cells(r, cells);
    return cells;
}

void form_to_cells(const Record1042S& r, std::vector<std::string>& cells) {
    cells.resize(kColumns.size());
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        const CsvColumn& c = kColumns[i];
        const std::string_view text(slot_in(r, c), strnlen(slot_in(r, c), c.size));
        if (is_blank(text)) cells[i].clear();
        else cp437_to_utf8(trim_blanks(text), cells[i]);
        if (!is_amount(i) && reads_as_formula(cells[i])) cells[i].insert(cells[i].begin(), '\'');
    }
}

bool form_from_cells(std::span<const std::string_view> values, const Record1042& f1042, Record1042S& out,
                     std::vector<CellFault>& faults) {
    Record1042S r{};
    faults.clear();
    Faulted faulted{};
    const auto fault = [&](int column, std::string text) {
        faulted[std::size_t(column)] = true;
        faults.push_back({column, std::move(text)});
    };

    const std::span<const Field1042SInfo> fields = s1042_fields();
    static std::string cp437, why;  // kept from call to call: a row allocates nothing
    for (std::size_t i = 0; i < fields.size() && i < values.size(); ++i) {
        if (values[i].empty() || fields[i].computed) continue;
        const std::size_t width = fields[i].size - 1;
        if (!utf8_to_cp437(is_amount(i) ? values[i] : csv_unguard_view(values[i]), cp437, why)) {
            fault(int(i), why);
            continue;
        }
        const std::string_view value = trim_blanks(cp437);
        if (value.size() > width) {
            fault(int(i), "too long for its field: at most " + std::to_string(width) +
                              (width == 1 ? " character" : " characters"));
            continue;
        }
        std::memcpy(s1042_slot(r, Field1042S(i)), value.data(), value.size());
    }
    s1042_take_agent(r, f1042);

    // Each field as the cursor leaves it, in the screen's order: the editor's amount check, then
    // the field's rules. The lines the screen would recompute on the way are computed once below:
    // no rule reads them.
    for (const Field1042S field : s1042_entry_order()) {
        const int column = int(field);
        if (faulted[std::size_t(column)]) continue;
        const Field1042SInfo& info = fields[std::size_t(column)];
        const std::string_view text = s1042_text(r, field);
        if (info.x_box) {
            if (const int v = xbox_alone_verdict(text); v != kAcceptRedraw) fault(column, verdict_text(v));
            continue;
        }
        if (info.amount) {
            if (!is_number(text)) {
                fault(column, verdict_text(kVerdictNotNumber));
                continue;
            }
            if (!text.empty() && !amount_fits(text)) {
                fault(column, "amount too large for its field");
                continue;
            }
            fmt_amount(s1042_slot(r, field));
        }
        const int v = s1042_field_verdict(r, field);
        if (v != kAccept && v != kAcceptRedraw && !is_echo(column, v, faulted)) fault(column, verdict_text(v));
    }
    if (s1042_same_codes(r))
        fault(csv_column_index(kSameCodesColumn), std::string(kSameCodesText[0]) + " " + kSameCodesText[1]);

    // A total too large for its field refuses the row, as the screen tells it.
    // (An amount refused above is no figure to add: its fault is told already.)
    if (const std::string told = s1042_lines_recompute(r); !told.empty() && faults.empty())
        fault(csv_column_index("total_gross"), told);
    out = r;
    return faults.empty();
}
