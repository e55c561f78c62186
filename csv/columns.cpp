#include "csv/columns.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "csv/codepage.h"
#include "returns/checks.h"
#include "forms/form.h"
#include "prep/hook.h"
#include "returns/compute.h"
#include "prep/s1042_screen.h"

namespace {

// A column per field: the name is the member's own, so the two cannot drift apart.
#define TALVO_COLUMN(field, x_box) \
    CsvColumn { #field, offsetof(Record1042S, field), sizeof(Record1042S::field), x_box }

constexpr std::array kColumns = {
    TALVO_COLUMN(void_x, true),
    TALVO_COLUMN(corrected_x, true),
    TALVO_COLUMN(line1_income_code, false),
    TALVO_COLUMN(line1_gross, false),
    TALVO_COLUMN(line1_tax_withheld, false),
    TALVO_COLUMN(line1_allowances, false),
    TALVO_COLUMN(line1_tax_rate, false),
    TALVO_COLUMN(line1_exemption_code, false),
    TALVO_COLUMN(line1_country_code, false),
    TALVO_COLUMN(line1_net_income, false),
    TALVO_COLUMN(line2_income_code, false),
    TALVO_COLUMN(line2_gross, false),
    TALVO_COLUMN(line2_tax_withheld, false),
    TALVO_COLUMN(line2_allowances, false),
    TALVO_COLUMN(line2_tax_rate, false),
    TALVO_COLUMN(line2_exemption_code, false),
    TALVO_COLUMN(line2_country_code, false),
    TALVO_COLUMN(line2_net_income, false),
    TALVO_COLUMN(recipient_first_name, false),
    TALVO_COLUMN(recipient_last_name, false),
    TALVO_COLUMN(awaiting_w8_x, true),
    TALVO_COLUMN(recipient_code, false),
    TALVO_COLUMN(recipient_idn, false),
    TALVO_COLUMN(account_number, false),
    TALVO_COLUMN(recipient_street, false),
    TALVO_COLUMN(recipient_city, false),
    TALVO_COLUMN(recipient_country, false),
    TALVO_COLUMN(recipient_province, false),
    TALVO_COLUMN(recipient_state, false),
    TALVO_COLUMN(recipient_postal_code, false),
    TALVO_COLUMN(agent_name, false),
    TALVO_COLUMN(agent_street, false),
    TALVO_COLUMN(agent_city, false),
    TALVO_COLUMN(agent_state, false),
    TALVO_COLUMN(agent_zip, false),
    TALVO_COLUMN(agent_idn, false),
    TALVO_COLUMN(payer_name, false),
    TALVO_COLUMN(payer_idn, false),
    TALVO_COLUMN(state_tax_withheld, false),
    TALVO_COLUMN(payer_state_tax_no, false),
    TALVO_COLUMN(state_name, false),
    TALVO_COLUMN(record_number, false),
    TALVO_COLUMN(total_gross, false),
    TALVO_COLUMN(total_allowances, false),
    TALVO_COLUMN(total_net_income, false),
    TALVO_COLUMN(total_tax_withheld, false),
};
#undef TALVO_COLUMN

constexpr bool covers_record() {
    std::size_t at = 0;
    for (const CsvColumn& c : kColumns) {
        if (c.offset != at) return false;
        at += c.size;
    }
    return at == sizeof(Record1042S);
}
static_assert(covers_record(), "every field of Record1042S is a column, in record order");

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

char* slot_in(Record1042S& r, const CsvColumn& c) { return reinterpret_cast<char*>(&r) + c.offset; }
const char* slot_in(const Record1042S& r, const CsvColumn& c) {
    return reinterpret_cast<const char*>(&r) + c.offset;
}

// The entry of the Forms 1042-S page that edits column c of the record in memory, or null.
const FieldDef* find_page_entry(const CsvColumn& c) {
    const char* slot = slot_in(g_rec.r1042s, c);
    for (const FieldDef* f = form1042s_page(); f->column != 0; ++f)
        if (f->buffer == slot && is_stop(*f)) return f;
    return nullptr;
}

int find_column(const char* buffer) {
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        if (slot_in(g_rec.r1042s, kColumns[i]) == buffer) return int(i);
    return -1;
}

// The page entry of each column and the column of each page entry, looked up once: the page and
// the record in memory it points into stay where they are, and every row of an import needs both
// for every field.
struct ColumnIndex {
    std::array<const FieldDef*, kColumns.size()> entry{};
    std::array<bool, kColumns.size()> computed{};  // see csv_column_computed
    std::vector<int> column_at;  // by index on the page
};

const ColumnIndex& column_index() {
    static const ColumnIndex index = [] {
        ColumnIndex x;
        for (std::size_t i = 0; i < kColumns.size(); ++i) {
            x.entry[i] = find_page_entry(kColumns[i]);
            x.computed[i] = !x.entry[i] || x.entry[i]->prompt_bg == kMarker;
        }
        const FieldDef* page = form1042s_page();
        for (int i = 0; page[i].column != 0; ++i) x.column_at.push_back(find_column(page[i].buffer));
        return x;
    }();
    return index;
}

using Faulted = std::array<bool, kColumns.size()>;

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
    return !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
}

// Column i is an amount: its cells are plain numbers, never guarded.
bool is_amount(std::size_t i) {
    const FieldDef* f = column_index().entry[i];
    return f && f->width == 10;
}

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

bool csv_column_computed(int column) { return column_index().computed[std::size_t(column)]; }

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
    // The checks are the field hook's, which knows a field by its place in the record in memory.
    Record1042S& r = g_rec.r1042s;
    r = Record1042S{};
    faults.clear();
    Faulted faulted{};
    const auto fault = [&](int column, std::string text) {
        faulted[std::size_t(column)] = true;
        faults.push_back({column, std::move(text)});
    };

    const ColumnIndex& ix = column_index();
    static std::string cp437, why;  // kept from call to call: a row allocates nothing
    for (std::size_t i = 0; i < kColumns.size() && i < values.size(); ++i) {
        if (values[i].empty() || ix.computed[i]) continue;
        const FieldDef* f = ix.entry[i];
        if (!utf8_to_cp437(is_amount(i) ? values[i] : csv_unguard_view(values[i]), cp437, why)) {
            fault(int(i), why);
            continue;
        }
        const std::string_view value = trim_blanks(cp437);
        if (value.size() > std::size_t(f->width)) {
            fault(int(i), "too long for its field: at most " + std::to_string(f->width) +
                              (f->width == 1 ? " character" : " characters"));
            continue;
        }
        std::memcpy(f->buffer, value.data(), value.size());
    }
    s1042_take_agent(r, f1042);

    // Each field as the cursor leaves it, in page order: the editor's amount check, then the
    // hook's checks. The lines the hook would recompute on the way are computed once below: no
    // check reads them.
    const FieldDef* page = form1042s_page();
    for (int index = 0; page[index].column != 0; ++index) {
        const FieldDef& f = page[index];
        const int column = ix.column_at[std::size_t(index)];
        if (column < 0 || ix.computed[std::size_t(column)] || faulted[std::size_t(column)]) continue;
        const std::string_view text(f.buffer, strnlen(f.buffer, std::size_t(f.width) + 1));
        if (kColumns[std::size_t(column)].x_box) {
            if (const int v = xbox_alone_verdict(text); v != kAcceptRedraw) fault(column, verdict_text(v));
            continue;
        }
        if (f.width == 10) {
            if (!is_number(text)) {
                fault(column, verdict_text(kVerdictNotNumber));
                continue;
            }
            if (!text.empty() && !amount_fits(text)) {
                fault(column, "amount too large for its field");
                continue;
            }
            fmt_amount(f.buffer);
        }
        const int v = form_field_verdict(f.buffer);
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
