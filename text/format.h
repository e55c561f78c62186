// Text tests and number formats shared by every program.
//
// Every data field is a NUL-terminated text in a slot of its width plus one byte. A slot read from
// a file may lack its NUL, so every test that reads a text takes a std::string_view, and has an
// overload for a char array that stops at the array's end (slot_text). Operations that rewrite a
// text take a NUL-terminated buffer; each says how large the buffer must be. Numbers are read and
// written with "." as the decimal point whatever the C locale says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

// The text of a record slot: up to its first NUL, never past the slot's end.
template <std::size_t N>
constexpr std::string_view slot_text(const char (&slot)[N]) {
    std::size_t n = 0;
    while (n < N && slot[n] != '\0') ++n;
    return {slot, n};
}

// Empties a slot.
template <std::size_t N>
void slot_clear(char (&slot)[N]) {
    std::memset(slot, 0, N);
}

// Empty, starting with an underscore (the editor's placeholder), or blanks only.
// (These two and slot_text are in the header: every rule and conversion calls them, on short
// texts, many times a form.)
inline bool is_blank(std::string_view text) {
    if (text.empty() || text[0] == '_') return true;
    for (const char c : text)
        if (c != ' ') return false;
    return true;
}
// The first character is "X" or "x".
bool is_x(std::string_view text);

// The text without the blanks at either end.
inline std::string_view trim_blanks(std::string_view text) {
    std::size_t first = 0, last = text.size();
    while (first < last && text[first] == ' ') ++first;
    if (first == last) return {};
    while (text[last - 1] == ' ') --last;
    return {text.data() + first, last - first};
}

// Puts blanks in front of a text of 1 to 9 characters until it has 10. The buffer holds 11 bytes.
void right_justify(char* text);
// Removes every character that is not a digit.
void digits_only(char* text);

// Amounts are whole cents in integer arithmetic. Their text, in the files, on the screen and on
// paper, is the DOS "%7.2f" layout: an optional minus sign, the whole part, a point and two
// decimals, at least 7 characters; amount fields hold it right-aligned in 10.
using Cents = std::int64_t;
// The largest amount, 9,999,999.99, and the most negative one whose text fits 10 characters.
inline constexpr Cents kAmountMax = 999'999'999;
inline constexpr Cents kAmountMin = -99'999'999;
// What an amount field shows for a computed total that does not fit: never a figure.
inline constexpr std::string_view kAmountOverflowText = "*OVERFLOW*";

// One number and nothing else: leading blanks, an optional minus sign, digits with at most one
// point, at least one digit. An empty text is a number (an empty field); a text ending in a blank,
// holding a thousands separator or a second point is not.
bool is_number(std::string_view text);
// The cents of an amount text, decimals beyond the second rounded half away from zero. A blank
// text (empty, underscores, blanks) is 0; a text that is not a number (is_number) has no value.
// Beyond +-10^15 cents the value is held at that bound (out of range either way).
std::optional<Cents> amount_parse(std::string_view text);
// The cents an amount text counts for in a total: its value, 0 when blank or not a number.
Cents amount_cents(std::string_view text);
// The value fits an amount field: kAmountMin to kAmountMax.
constexpr bool amount_in_range(Cents c) { return c >= kAmountMin && c <= kAmountMax; }
// The "%7.2f" text of an amount (not right-aligned).
std::string amount_text(Cents c);
// The text holds the overflow mark of a total.
bool is_amount_overflow(std::string_view text);
// The value of a number text with the given count of decimals (up to 4), rounded half away from
// zero, for the calculator: as amount_parse, in units of 10^-decimals.
std::optional<std::int64_t> decimal_parse(std::string_view text, int decimals);

// A total of amount texts in cents. A text that is not a number counts nothing; an overflow mark
// of a total it is built on makes this total overflow as well.
struct AmountSum {
    Cents cents = 0;
    bool overflow = false;
    AmountSum& add(std::string_view text);
    AmountSum& subtract(std::string_view text);
    AmountSum& add(const AmountSum& other);
    AmountSum& subtract(const AmountSum& other);
    // Fits an amount field.
    bool fits() const { return !overflow && amount_in_range(cents); }
    template <std::size_t N>
    AmountSum& add(const char (&slot)[N]);
    template <std::size_t N>
    AmountSum& subtract(const char (&slot)[N]);
};

// Rewrites a typed amount as its "%7.2f" text right-aligned in 10 characters. An empty text stays
// empty. A text that is not a number, or whose value does not fit (amount_in_range), is left as
// typed and false is returned: the caller tells the user. The buffer holds 11 bytes.
bool fmt_amount(char* text);
// The amount text is a number whose value fits an amount field (a blank text fits).
bool amount_fits(std::string_view text);
// A date as typed with two separators ("/" or "-"): MM-DD-YY, M-DD-YY, MM-D-YY or M-D-YY. An
// empty text passes. The parts' values are not range-checked.
bool date_check(std::string_view text);
// Keeps the digits of a date, a one-digit group getting a leading 0 (1/2/97 becomes 010297).
// A blank text is left as it is. Returns the new length.
int date_normalize(char* text);

// The value of a code text: leading blanks, optional sign, digits; 0 when there are none.
int code_value(std::string_view text);
// The value of a code field, read from its whole text: one or two digits, blanks around them
// allowed; nothing else. A text that is anything else ("A", "5a", "1.5", "-3") has no value.
std::optional<int> code_parse(std::string_view text);

// Writes the amount's "%7.2f" text, right-aligned in 10 characters, never past slot_size bytes
// (slot_size is 11 for every amount slot; the value is in range).
void format_amount_into(char* slot, std::size_t slot_size, Cents value);
// Writes a total: its text right-aligned when it fits, else the overflow mark. False when it does
// not fit.
bool format_total_into(char* slot, std::size_t slot_size, const AmountSum& total);
// The same, not right-aligned (at least 7 characters).
bool format_fixed_total_into(char* slot, std::size_t slot_size, const AmountSum& total);
// Writes a count in decimal, right-aligned in 10 characters.
void format_count_into(char* slot, std::size_t slot_size, long value);

template <std::size_t N>
void format_amount_into(char (&slot)[N], Cents value) {
    format_amount_into(slot, N, value);
}
template <std::size_t N>
bool format_total_into(char (&slot)[N], const AmountSum& total) {
    return format_total_into(slot, N, total);
}
template <std::size_t N>
bool format_fixed_total_into(char (&slot)[N], const AmountSum& total) {
    return format_fixed_total_into(slot, N, total);
}
template <std::size_t N>
void format_count_into(char (&slot)[N], long value) {
    format_count_into(slot, N, value);
}

// The tests on a record slot, bounded by the slot. (A char array would otherwise reach the
// string_view overloads through strlen.)
// (is_blank of the slot's text, in one pass that stops at the first character not a blank.)
template <std::size_t N>
bool is_blank(const char (&slot)[N]) {
    if (slot[0] == '\0' || slot[0] == '_') return true;
    for (std::size_t i = 0; i < N && slot[i] != '\0'; ++i)
        if (slot[i] != ' ') return false;
    return true;
}
template <std::size_t N>
bool is_x(const char (&slot)[N]) { return is_x(slot_text(slot)); }
template <std::size_t N>
bool is_number(const char (&slot)[N]) { return is_number(slot_text(slot)); }
template <std::size_t N>
bool date_check(const char (&slot)[N]) { return date_check(slot_text(slot)); }
template <std::size_t N>
Cents amount_cents(const char (&slot)[N]) { return amount_cents(slot_text(slot)); }
template <std::size_t N>
std::optional<Cents> amount_parse(const char (&slot)[N]) { return amount_parse(slot_text(slot)); }
template <std::size_t N>
int code_value(const char (&slot)[N]) { return code_value(slot_text(slot)); }
template <std::size_t N>
std::optional<int> code_parse(const char (&slot)[N]) { return code_parse(slot_text(slot)); }
template <std::size_t N>
AmountSum& AmountSum::add(const char (&slot)[N]) { return add(slot_text(slot)); }
template <std::size_t N>
AmountSum& AmountSum::subtract(const char (&slot)[N]) { return subtract(slot_text(slot)); }
