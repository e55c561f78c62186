// Text tests, identifier checks, code lists and number formats shared by both programs.
//
// Every data field is a NUL-terminated text in a slot of its width plus one byte. A slot read from
// a file may lack its NUL, so every test that reads a text takes a std::string_view, and has an
// overload for a char array that stops at the array's end (slot_text). Operations that rewrite a
// text take a NUL-terminated buffer; each says how large the buffer must be. Numbers are read and
// written with "." as the decimal point whatever the C locale says.
#pragma once

#include <cstddef>
#include <cstring>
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
bool is_blank(std::string_view text);
// The first character is "X" or "x".
bool is_x(std::string_view text);

// The text without the blanks at either end.
std::string_view trim_blanks(std::string_view text);

// Puts blanks in front of a text of 1 to 9 characters until it has 10. The buffer holds 11 bytes.
void right_justify(char* text);
// Removes every character that is not a digit.
void digits_only(char* text);

// Social Security number, form NNN-NN-NNNN: 0 valid or empty, 1 wrong form, 2 impossible area
// number. Blanks before the number are dropped first (the buffer is changed). The text ends at its
// NUL or at the end of its slot of slot_size bytes.
int ssn_check(char* text, std::size_t slot_size);
template <std::size_t N>
int ssn_check(char (&slot)[N]) { return ssn_check(slot, N); }
// Employer identification number, form NN-NNNNNNN: 0 valid or empty, 1 wrong form, 2 impossible
// prefix.
int ein_check(std::string_view text);

// The first two characters, letters taken without case, are an IRS country code.
bool country_code_ok(std::string_view text);
// The code lists of Form 1042-S, by value.
bool income_code_ok(int value);
bool recipient_code_ok(int value);
bool tax_rate_ok(int value);
bool exemption_code_ok(int value);
// A code whose value is 0 to 9 is written back as two digits (5 becomes 05). 3 bytes or more.
void pad_code(char* text);

// Blanks, then one minus sign at the first position examined, then only digits and points. An
// empty text is a number; a text ending in a blank is not.
bool is_number(std::string_view text);
// Rewrites an amount as "%7.2f" of its single-precision value, right-aligned in 10 characters.
// A value above 9999999.99, or one too negative to fit in 10 characters, rings the bell and
// becomes "0000000.00". An empty text stays empty. The buffer holds 11 bytes.
void fmt_amount(char* text);
// The amount's value has a "%7.2f" layout of at most 10 characters and is not above 9999999.99,
// so fmt_amount keeps it.
bool amount_fits(std::string_view text);
// A date as typed with two separators ("/" or "-"): MM-DD-YY, M-DD-YY, MM-D-YY or M-D-YY. An
// empty text passes. The parts' values are not range-checked.
bool date_check(std::string_view text);
// Keeps the digits of a date, a one-digit group getting a leading 0 (1/2/97 becomes 010297).
// A blank text is left as it is. Returns the new length.
int date_normalize(char* text);

// The value of an amount text: leading blanks, optional sign, digits, optional point and digits;
// 0 when the text does not start with such a number (empty, blank or underscore texts).
double amount_value(std::string_view text);
// The value of a code text: leading blanks, optional sign, digits; 0 when there are none.
int code_value(std::string_view text);
// Rounds to 32-bit single precision (beyond its range, to an infinity).
float to_single(double value);

// Writes "%7.2f" of the value, right-aligned in 10 characters; never past slot_size bytes (a value
// too wide for the slot keeps its leading characters). slot_size is 11 for every amount slot.
void format_amount_into(char* slot, std::size_t slot_size, float value);
// Writes "%7.2f" of the value as it stands (at least 7 characters, not right-aligned).
void format_fixed_into(char* slot, std::size_t slot_size, float value);
// Writes a count in decimal, right-aligned in 10 characters.
void format_count_into(char* slot, std::size_t slot_size, long value);

template <std::size_t N>
void format_amount_into(char (&slot)[N], float value) {
    format_amount_into(slot, N, value);
}
template <std::size_t N>
void format_fixed_into(char (&slot)[N], float value) {
    format_fixed_into(slot, N, value);
}
template <std::size_t N>
void format_count_into(char (&slot)[N], long value) {
    format_count_into(slot, N, value);
}

// The tests on a record slot, bounded by the slot. (A char array would otherwise reach the
// string_view overloads through strlen.)
template <std::size_t N>
bool is_blank(const char (&slot)[N]) { return is_blank(slot_text(slot)); }
template <std::size_t N>
bool is_x(const char (&slot)[N]) { return is_x(slot_text(slot)); }
template <std::size_t N>
int ein_check(const char (&slot)[N]) { return ein_check(slot_text(slot)); }
template <std::size_t N>
bool country_code_ok(const char (&slot)[N]) { return country_code_ok(slot_text(slot)); }
template <std::size_t N>
bool is_number(const char (&slot)[N]) { return is_number(slot_text(slot)); }
template <std::size_t N>
bool date_check(const char (&slot)[N]) { return date_check(slot_text(slot)); }
template <std::size_t N>
double amount_value(const char (&slot)[N]) { return amount_value(slot_text(slot)); }
template <std::size_t N>
int code_value(const char (&slot)[N]) { return code_value(slot_text(slot)); }
