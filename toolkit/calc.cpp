// The tape calculator: the keypad, the entry and operator loop, the running total and the tape.

#include "toolkit/calc.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "text/format.h"
#include "platform/printer_port.h"
#include "toolkit/form_status.h"
#include "toolkit/kbd.h"
#include "toolkit/line_edit.h"
#include "toolkit/msgbox.h"
#include "toolkit/printer.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace {

// The keypad picture, 18 rows of 23 code page 437 characters: its own double-line border, the
// total and entry lines, the operator letters, the keys and the precision.
constexpr const char* kKeypad[18] = {
    "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB",
    "\xBA TOTAL               \xBA",
    "\xBA                     \xBA",
    "\xBA Entry               \xBA",
    "\xBA\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBA",
    "\xBA U  D  R  L  C  T  P \xBA",
    "\xBA\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xD2\xC4\xC4\xC4\xBA",
    "\xBA  7  \xB3  8  \xB3  9  \xBA + \xBA",
    "\xBA\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xD7\xC4\xC4\xC4\xB6",
    "\xBA  4  \xB3  5  \xB3  6  \xBA - \xBA",
    "\xBA\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xD7\xC4\xC4\xC4\xB6",
    "\xBA  1  \xB3  2  \xB3  3  \xBA * \xBA",
    "\xBA\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xD7\xC4\xC4\xC4\xB6",
    "\xBA     \xB3  0  \xB3  .  \xBA / \xBA",
    "\xBA\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xD0\xC4\xC4\xC4\xBA",
    "\xBA  Precision:  2      \xBA",
    "\xBA    <F4 toggle>      \xBA",
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC",
};

constexpr int kKeypadCol = 28, kKeypadRow = 4, kKeypadWidth = 23, kKeypadHeight = 18;
// Positions inside the keypad.
constexpr int kTotalCol = 10, kTotalRow = 2;
constexpr int kEntryCol = 10, kEntryRow = 4, kEntryWidth = 10;
constexpr int kOpCol = 22, kOpRow = 4;
constexpr int kPrecisionCol = 16, kPrecisionRow = 16;
// How far U, D, L and R move the keypad.
constexpr int kMoveUp = 4, kMoveDown = 5, kMoveLeft = 28, kMoveRight = 29;

// The calculator's values are whole ten-thousandths (four decimals) in integer arithmetic.
constexpr CalcValue kUnit = 10000;
// The largest totals: above them an operation overflows. With 4 decimals an operation may reach
// only 99999.999, while the display shows values up to 99999.9999.
constexpr CalcValue kLimit2 = 99'999'999'900, kLimit4Operation = 999'999'990, kLimit4Display = 999'999'999;
// Far beyond every limit: results are held there, so no arithmetic ever wraps.
constexpr CalcValue kBound = 1'000'000'000'000'000'000;

CalcValue clamped(__int128 v) { return CalcValue(v > kBound ? kBound : v < -kBound ? -kBound : v); }

// n / d rounded half away from zero (d > 0).
__int128 rounded_quotient(__int128 n, __int128 d) {
    const __int128 q = (n < 0 ? -n : n) + d / 2;
    return n < 0 ? -(q / d) : q / d;
}

// The value rounded to the decimals shown, so the tape always adds up to the totals it shows.
CalcValue to_shown(CalcValue v) {
    if (toolkit().calc.precision == '4') return v;
    return clamped(rounded_quotient(v, 100) * 100);
}

CalcValue entry_value(std::string_view text) { return decimal_parse(text, 4).value_or(0); }

std::string_view entry_text() { return slot_text(toolkit().calc.entry); }

void blank_entry() {
    std::memset(toolkit().calc.entry, ' ', kEntryWidth);
    toolkit().calc.entry[kEntryWidth] = '\0';
}

// --- The tape -----------------------------------------------------------------------------------

// Every string of the tape goes through prn_puts, whose Esc is read and dropped: the tape stops
// only when the calculator closes.
void tape_send(std::string_view text) { prn_puts(text); }
void tape_crlf() { prn_puts(toolkit().prn.codes.crlf); }
void tape_ff() { prn_puts(toolkit().prn.codes.ff); }

// One tape line: the text, the end of the line, and a new page after the page's last line.
void tape_line(const std::string& text) {
    if (!toolkit().calc.printing) return;
    tape_send(text);
    tape_crlf();
    if (++toolkit().calc.line_count > kTapePageLines) {
        tape_ff();
        toolkit().calc.line_count = 0;
    }
}

// The head of the tape: the heading underlined and the subheading, centred, three line ends, and
// the list name underlined over at least 13 characters.
void tape_head() {
    CalcState& c = toolkit().calc;
    prn_center_ul(c.heading);
    prn_center(c.subheading);
    for (int i = 0; i < 3; ++i) tape_crlf();
    const std::string_view list = slot_text(c.list_name);
    tape_send(prn_field(list, std::max(int(list.size()), 13)));
    tape_crlf();
    c.line_count = 6;
}

// The tape lines of an operator: a text, then the entry or the total (or nothing), then a text.
enum class TapeValue { None, Entry, Total };
struct TapeLine {
    const char* before = nullptr;  // null ends the list
    TapeValue value = TapeValue::None;
    const char* after = "";
};
struct OperatorTape {
    char op;
    TapeLine lines[5];
};

constexpr TapeLine kSubtotal{"   ", TapeValue::Total, "   subtotal"};
constexpr TapeLine kEquals{"   =========="};
constexpr TapeLine kBlankLine{""};

constexpr OperatorTape kOperatorTapes[] = {
    {'+', {{" + ", TapeValue::Entry}}},
    {'-', {{" - ", TapeValue::Entry}}},
    {'*', {{" * ", TapeValue::Entry}, kEquals, kSubtotal, kBlankLine}},
    {'/', {{" / ", TapeValue::Entry}, kEquals, kSubtotal, kBlankLine}},
    {'T', {{"   __________"}, {"   ", TapeValue::Total, "   TOTAL"}, kBlankLine, kBlankLine}},
    {'C', {{"   **********"}, {"   ", TapeValue::Total, "   CLEAR"}, kBlankLine}},
};
// Before a division, the total it divides.
constexpr TapeLine kBeforeDivision[] = {kEquals, kSubtotal, {}};

void tape_lines(const TapeLine* lines, std::string_view entry, const std::string& total) {
    for (const TapeLine* l = lines; l->before; ++l) {
        std::string text = l->before;
        if (l->value == TapeValue::Entry) text += entry;
        if (l->value == TapeValue::Total) text += total;
        tape_line(text + l->after);
    }
}

const TapeLine* tape_of(char op) {
    for (const OperatorTape& t : kOperatorTapes)
        if (t.op == op) return t.lines;
    return nullptr;
}

// --- The dialogs before the keypad --------------------------------------------------------------

bool ask_printing() {
    int h = win_open(2, 2, 45, 4, kFrameSingle, "calculator option", toolkit().video.normal, toolkit().video.reverse);
    win_puts(h, 2, 2, "Do you wish to make a printed record of");
    win_puts(h, 2, 3, "your calculations to default printer <Y>?");
    win_show(h);
    char answer[2] = "N";
    line_edit(answer, 1, 0, toolkit().video.normal, 0);
    win_close(h);
    return answer[0] == 'Y' || answer[0] == 'y';
}

void ask_headings() {
    struct Prompt {
        int row, width;
        const char *title, *text;
        char* answer;
        int length;
    } prompts[] = {
        {2, 67, "heading", "Heading name (centered): ", toolkit().calc.heading, 39},
        {7, 67, "subheading", "Subheading   (centered): ", toolkit().calc.subheading, 39},
        {12, 55, "list name", "Name of list (above number list): ", toolkit().calc.list_name, 19},
    };
    int windows[3];
    int n = 0;
    for (Prompt& p : prompts) {
        int h = windows[n++] = win_open(2, p.row, p.width, 3, kFrameSingle, p.title, toolkit().video.normal,
                                        toolkit().video.reverse);
        win_puts(h, 2, 2, p.text);
        win_show(h);
        line_edit(p.answer, p.length, 0, toolkit().video.normal, 0);
    }
    while (n > 0) win_close(windows[--n]);
}

void turn_on_printer() {
    int h = win_open(28, 4, 22, 4, kFrameSingle, "", toolkit().video.normal, toolkit().video.reverse);
    win_puts(h, 2, 2, "TURN ON YOUR PRINTER");
    win_puts(h, 2, 3, "  <Press Any Key>   ");
    win_show(h);
    cursor_type(0);
    std::uint8_t ch = 0, scan = 0;
    kbd_getkey(ch, scan);
    cursor_type(1);
    win_close(h);
}

// --- The keypad ---------------------------------------------------------------------------------

void put(int col, int row, std::string_view text) { win_puts(toolkit().calc.keypad, col, row, text); }

void open_keypad() {
    toolkit().calc.keypad = win_open(kKeypadCol, kKeypadRow, kKeypadWidth, kKeypadHeight, "", "",
                                     toolkit().video.reverse, toolkit().video.normal);
    for (int r = 0; r < kKeypadHeight; ++r) put(1, r + 1, kKeypad[r]);
    win_show(toolkit().calc.keypad);
}

void show_total(const std::string& text) { put(kTotalCol, kTotalRow, text); }

void not_a_number() {
    msg_box({1, 1, 20, 2}, {{1, 2, "Not a valid number."}, {2, 4, "< PRESS ANY KEY >"}});
}

// The entry replaced by the display text of a value; the operator "+" is then offered.
void take_entry(CalcValue value) {
    std::snprintf(toolkit().calc.entry, sizeof toolkit().calc.entry, "%s", calc_format(value).c_str());
    put(kEntryCol, kEntryRow, entry_text());
    std::memcpy(toolkit().calc.op, "+", 2);
    win_gotoxy(kOpCol, kOpRow);
}

bool is_page_or_command_key(int key) {
    switch (key) {
    case kScanUp:
    case kScanDown:
    case kScanPgUp:
    case kScanPgDn:
    case kScanAltC:
    case kScanAltF:
    case kScanAltM: return true;
    default: return false;
    }
}

// Step 1: the entry. False when the calculator is to close.
bool edit_entry() {
    for (;;) {
        win_gotoxy(kEntryCol, kEntryRow);
        int key = line_edit(toolkit().calc.entry, kEntryWidth, 0, toolkit().video.reverse, 0);
        if (key == kScanF4) {
            toolkit().calc.precision = toolkit().calc.precision == '2' ? '4' : '2';
            put(kPrecisionCol, kPrecisionRow, std::string(1, toolkit().calc.precision));
            continue;
        }
        if (key == kKeyEsc) return false;
        if (is_page_or_command_key(key)) key = kKeyEnter;
        if (key == kKeyEnter) {
            // A text that is not a number is taken as 0, never as the number it starts with.
            if (!is_number(entry_text())) not_a_number();
            take_entry(entry_value(entry_text()));
        } else if (key == kScanAltP) {
            take_entry(entry_value(slot_text(toolkit().ed.calc_result)));
        }
        // Alt+H and Alt+L go on to the operator with the entry as it stands.
        return true;
    }
}

// Step 2: the operator. False when the calculator is to close.
bool edit_operator() {
    for (;;) {
        win_gotoxy(kOpCol, kOpRow);
        int key = line_edit(toolkit().calc.op, 1, 0, toolkit().video.reverse, 0);
        if (key == kKeyEsc) return false;
        if (key == kKeyEnter || key == kScanF4 || key == kScanAltP || is_page_or_command_key(key)) return true;
    }
}

bool overflows(CalcValue total) { return total > (toolkit().calc.precision == '4' ? kLimit4Operation : kLimit2); }

// "+" or "*": the result, or the old total with the bell when it overflows. False when refused.
bool checked(CalcValue result) {
    toolkit().calc.backup = toolkit().calc.total;
    if (overflows(result)) {
        bell();
        toolkit().calc.total = toolkit().calc.backup;
        return false;
    }
    toolkit().calc.total = result;
    return true;
}

// Step 3: the operator applied to the total and the entry, and its lines on the tape.
void apply_operator() {
    CalcState& c = toolkit().calc;
    const CalcValue entry = entry_value(entry_text());
    const __int128 total = c.total;
    const char op = char(std::toupper(static_cast<unsigned char>(c.op[0])));
    bool done = true;  // false: a refused "+" or "*", which leaves no line on the tape
    switch (op) {
    case '+': done = checked(to_shown(clamped(total + entry))); break;
    case '-': c.total = to_shown(clamped(total - entry)); break;
    case '*': done = checked(to_shown(clamped(rounded_quotient(total * entry, kUnit)))); break;
    case '/':
        if (c.printing) tape_lines(kBeforeDivision, {}, calc_format(c.total));
        if (entry == 0)
            c.total = 0;
        else  // the sign moved to the numerator, so the divisor is positive
            c.total = to_shown(clamped(rounded_quotient(entry < 0 ? -total * kUnit : total * kUnit,
                                                        entry < 0 ? -__int128(entry) : __int128(entry))));
        break;
    case 'T': break;
    case 'C': c.total = 0; break;
    case 'U': win_move_up(c.keypad, kMoveUp); break;
    case 'D': win_move_down(c.keypad, kMoveDown); break;
    case 'L': win_move_left(c.keypad, kMoveLeft); break;
    case 'R': win_move_right(c.keypad, kMoveRight); break;
    case 'P':
        // The form feed goes out whether or not a tape is printed; the operator stays "P" and the
        // tape's next page starts afresh. Without a tape the form feed, in the configured
        // printer's codes, is a job of its own, which ends at once (a spooler prints it now).
        if (c.printing) {
            tape_ff();
        } else {
            prn_load_config();
            tape_ff();
            printer_port_end_job(toolkit().prn.config.lpt2 == 1 ? 1 : 0);
        }
        c.line_count = 0;
        return;
    default: break;
    }
    const TapeLine* lines = tape_of(op);
    if (!lines) {
        std::memcpy(c.op, "+", 2);  // the moves and any other character
        return;
    }
    const std::string shown = calc_format(c.total);
    if (done) tape_lines(lines, entry_text(), shown);
    std::snprintf(toolkit().ed.calc_result, sizeof toolkit().ed.calc_result, "%s", shown.c_str());
    show_total(shown);
}

void close_calculator() {
    std::snprintf(toolkit().ed.calc_result, sizeof toolkit().ed.calc_result, "%s",
                  calc_format(toolkit().calc.total).c_str());
    if (toolkit().calc.printing) {
        tape_crlf();
        tape_send("   __________");
        tape_crlf();
        tape_send(std::string("   ") + toolkit().ed.calc_result + "   TOTAL");
        tape_ff();
    }
    win_close(toolkit().calc.keypad);
    toolkit().calc.keypad = -1;
}

}  // namespace

std::string calc_format(CalcValue value) {
    const bool four = toolkit().calc.precision == '4';
    const char* zero = four ? "00000.0000" : "0000000.00";
    if (value > (four ? kLimit4Display : kLimit2)) {
        bell();
        return zero;
    }
    // "%7.2f" or "%5.4f": the value rounded half away from zero to the decimals shown.
    const int decimals = four ? 4 : 2;
    const CalcValue rounded = four ? value : CalcValue(rounded_quotient(value, 100));
    const std::uint64_t magnitude = rounded < 0 ? 0 - std::uint64_t(rounded) : std::uint64_t(rounded);
    const std::uint64_t scale = four ? 10000 : 100;
    std::string fraction = std::to_string(magnitude % scale);
    fraction.insert(0, std::size_t(decimals) - fraction.size(), '0');
    std::string text = (rounded < 0 ? "-" : "") + std::to_string(magnitude / scale) + "." + fraction;
    const std::size_t min_width = four ? 5 : 7;
    if (text.size() < min_width) text.insert(0, min_width - text.size(), ' ');
    // The text must fit the 10-character fields it is shown and pasted in: a negative value that
    // does not is shown as the zero pattern, as one above the limit is.
    if (text.empty() || text.size() > 10) {
        bell();
        return zero;
    }
    char shown[11];
    std::memcpy(shown, text.c_str(), text.size() + 1);
    right_justify(shown);
    return shown;
}

void calc_run() {
    PrnJob tape;  // the tape, and any form feed of P, is one print job that ends with the keypad
    CalcState& c = toolkit().calc;
    c = CalcState{};
    blank_entry();
    std::memcpy(c.op, " ", 2);
    c.printing = ask_printing();
    if (c.printing) {
        ask_headings();
        turn_on_printer();
        c.printing = prn_ready() != 0;
        if (c.printing) tape_head();
    }
    open_keypad();
    for (;;) {
        if (!edit_entry() || !edit_operator()) break;
        apply_operator();
        blank_entry();
    }
    close_calculator();
}

void calculator() { calc_run(); }
