// The columns of a Forms 1042-S spreadsheet, one per field of Record1042S in record order and
// named as the record names it, and the two conversions: a form to a row of texts as the user
// typed them, and a row to a form through the entry screen's own checks.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "returns/records.h"

struct CsvColumn {
    const char* name;
    std::size_t offset;  // of the field's slot in Record1042S
    std::size_t size;    // the slot's size, NUL included
    bool x_box;          // an X box ("Void", "Corrected", awaiting Form W-8)
};

std::span<const CsvColumn> csv_columns();
// The column of that name (letters compared without case), or -1 when the record has no such field.
int csv_column_index(std::string_view name);
// True for a column the entry screen computes or sets itself (net income, the line 3 totals, the
// record number): its value in a spreadsheet is not used.
bool csv_column_computed(int column);

// A text cell as it is exported so that a spreadsheet shows it as text and never runs it as a
// formula: one that begins with "=", "+", "-", "@", a tab or a CR (after any apostrophes) gets an
// apostrophe in front. csv_unguard_text takes that apostrophe off again on import, so a text goes
// through export and import unchanged. Amount columns are plain numbers and are not guarded.
std::string csv_guard_text(std::string text);
std::string csv_unguard_text(std::string text);
// The same without a copy: the text without its guarding apostrophe.
std::string_view csv_unguard_view(std::string_view text);

// The texts of a form's fields in column order, as the user typed them: UTF-8, blank fields empty,
// no padding blanks (amounts as "1234.50"), texts guarded as csv_guard_text says.
std::vector<std::string> form_to_cells(const Record1042S& r);
// The same into cells (one a column), whose strings keep their storage from row to row.
void form_to_cells(const Record1042S& r, std::vector<std::string>& cells);

// A fault of one field of a row: its column and the message.
struct CellFault {
    int column;
    std::string text;
};

// Builds a form from the texts of a row (values[i] for column i, empty for a column the file does
// not have) as the entry screen would have it after the user typed them: each field passes the
// editor's and the field hook's checks in page order (amount formats, code lists, X boxes, SSN and
// EIN forms, allowances, exemption and rate), empty agent fields take the agent of the return,
// the lines are recomputed. A value that does not fit its field is refused, never cut. Returns
// true when nothing was refused; otherwise faults lists every fault.
// The checks run once for the row, as the screen's after each field, and the lines are computed
// once at the end.
bool form_from_cells(std::span<const std::string_view> values, const Record1042& f1042, Record1042S& out,
                     std::vector<CellFault>& faults);
