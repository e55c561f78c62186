// Identifier checks and the code lists of Form 1042-S.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/format.h"

// Social Security number, form NNN-NN-NNNN: 0 valid or empty, 1 wrong form, 2 impossible area
// number. Blanks before the number are dropped first (the buffer is changed). The text ends at its
// NUL or at the end of its slot of slot_size bytes.
int ssn_check(char* text, std::size_t slot_size);
template <std::size_t N>
int ssn_check(char (&slot)[N]) { return ssn_check(slot, N); }
// Employer identification number, form NN-NNNNNNN: 0 valid or empty, 1 wrong form, 2 impossible
// prefix.
int ein_check(std::string_view text);

// The text, two letters taken without case, is an IRS country code.
bool country_code_ok(std::string_view text);
// The code lists of Form 1042-S, by value.
bool income_code_ok(int value);
bool recipient_code_ok(int value);
bool tax_rate_ok(int value);
bool exemption_code_ok(int value);
// A code (code_parse) whose value is 0 to 9 is written back as two digits (5 becomes 05); any
// other text is left as it is. 3 bytes or more.
void pad_code(char* text);

// The checks on a record slot, bounded by the slot.
template <std::size_t N>
int ein_check(const char (&slot)[N]) { return ein_check(slot_text(slot)); }
template <std::size_t N>
bool country_code_ok(const char (&slot)[N]) { return country_code_ok(slot_text(slot)); }
