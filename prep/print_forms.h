// Printing the return: the Forms 1042-S (the copy set of one record, and every record of the
// file), Form 1042, the two print commands with their pause window, and the recipient labels.
#pragma once

#include <span>

#include "toolkit/print_layout.h"

struct PrepContext;

// One copy of the Form 1042-S in memory, with its three copy texts; 1, or 0 when the printer was
// not ready or the user pressed Esc.
int print_1042s_copy(PrepContext& ctx, const char* copy_name, const char* copy_line1, const char* copy_line2);
// The five copies with their separators, then the explanation of codes; 0 as soon as one fails.
int print_1042s_set(PrepContext& ctx);
// The recipient's copies of the Form 1042-S in memory (C, D and B with the separators of the copy
// set), then a form feed; 0 as soon as one fails.
int print_1042s_recipient_copies(PrepContext& ctx);
// The "Explanation of Codes" page.
int print_codes_page();
// Asks for the number of the first record to print (Esc: 1).
int ask_first_record();
// Shows the progress line in a window at the top of the screen; its handle is kept in
// ctx.form_print.progress_window for the caller to close.
void show_print_progress(PrepContext& ctx, const char* text);
struct FormPrintState {
    int progress_window = -1;
};
// Every record of the .J97 file from a chosen first record.
int print_1042s_file(PrepContext& ctx);
// Form 1042 from the record in memory.
int print_1042(PrepContext& ctx);

// The lines of the layouts, for tests that check their bytes.
std::span<const PrintItem> form1042s_copy_layout(bool copy_a);
std::span<const PrintItem> codes_page_layout();
std::span<const PrintItem> form1042_layout();

// The characters of a label line on both stocks: labels 4 inches wide at 10 characters an inch.
inline constexpr std::size_t kLabelWidth = 40;
// The mailing address of the recipient of the Form 1042-S in memory: name; street; city with state
// or province and postal code; country. Fields left empty are left out with their separators.
struct LabelLines {
    std::string line[4];
};
LabelLines label_lines(PrepContext& ctx);
