/*
 * Decides whether identification numbers and coded fields hold acceptable values, answering with a
 * result number or a bool and leaving any message to the caller. The code lists are written as
 * readable tables and turned into flag tables during compilation, so a lookup at run time is a
 * range test followed by one index or shift. The number checks work on the text itself, since
 * hyphens and digit counts matter there, while the numeric code checks take a value already read.
 * No state is kept between calls; ssn_check and pad_code change the caller's buffer, the other
 * checks only read.
 */
#include "returns/checks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The character at i, or NUL past the end of the text.
constexpr char at(std::string_view t, std::size_t i) { return i < t.size() ? t[i] : '\0'; }

// Drops everything that is not a digit, so 123-45-6789 gives 123456789. The hyphens are lost here,
// which is why the callers test their positions separately.
std::string digits_of(std::string_view text) {
    std::string d;
    for (char c : text)
        if (is_digit(c)) d += c;
    return d;
}

constexpr std::array<std::string_view, 258> kCountryCodes = {
    "AA", "AC", "AF", "AG", "AJ", "AL", "AM", "AN", "AO", "AQ", "AR", "AS", "AT", "AU", "AV", "AY",
    "BA", "BB", "BC", "BD", "BE", "BF", "BG", "BH", "BK", "BL", "BM", "BN", "BO", "BP", "BQ", "BR",
    "BS", "BT", "BU", "BV", "BX", "BY", "CA", "CB", "CD", "CE", "CF", "CG", "CH", "CI", "CJ", "CK",
    "CM", "CN", "CO", "CQ", "CR", "CS", "CT", "CU", "CV", "CW", "CY", "CZ", "DA", "DJ", "DO", "DR",
    "EC", "EG", "EI", "EK", "EN", "ES", "ET", "EU", "FA", "FG", "FI", "FJ", "FM", "FO", "FP", "FQ",
    "FR", "FS", "GA", "GB", "GG", "GH", "GI", "GJ", "GK", "GL", "GM", "GO", "GP", "GQ", "GR", "GT",
    "GV", "GY", "GZ", "HA", "HK", "HM", "HO", "HQ", "HR", "HU", "IC", "ID", "IM", "IN", "IP", "IR",
    "IS", "IT", "IV", "IY", "IZ", "JA", "JE", "JM", "JN", "JO", "JQ", "JU", "KE", "KG", "KN", "KQ",
    "KR", "KS", "KT", "KU", "KZ", "LA", "LE", "LG", "LH", "LI", "LQ", "LS", "LT", "LU", "LY", "MA",
    "MB", "MC", "MD", "MF", "MG", "MH", "MI", "MK", "ML", "MN", "MO", "MP", "MQ", "MR", "MT", "MU",
    "MV", "MW", "MX", "MY", "MZ", "NA", "NC", "NE", "NF", "NG", "NH", "NI", "NL", "NO", "NP", "NR",
    "NS", "NU", "NZ", "OC", "PA", "PC", "PE", "PF", "PG", "PK", "PL", "PM", "PO", "PS", "PU", "QA",
    "RE", "RM", "RO", "RP", "RQ", "RS", "RW", "SA", "SB", "SC", "SE", "SF", "SG", "SH", "SI", "SL",
    "SM", "SN", "SO", "SP", "SR", "ST", "SU", "SV", "SW", "SY", "SZ", "TC", "TD", "TE", "TH", "TI",
    "TK", "TL", "TN", "TO", "TP", "TS", "TU", "TV", "TW", "TX", "TZ", "UG", "UK", "UP", "UV", "UY",
    "UZ", "VC", "VE", "VI", "VM", "VQ", "VT", "WA", "WE", "WF", "WI", "WQ", "WS", "WZ", "YM", "YO",
    "ZA", "ZI",
};
// The list as flags by the codes' two letters, for a lookup without a search.
constexpr auto kCountryCodeFlags = [] {
    // One flag per letter pair, indexed by first letter times 26 plus second letter: CA is 2 * 26
    // + 0 = 52.
    std::array<bool, 26 * 26> flags{};
    for (std::string_view c : kCountryCodes) {
        // This also catches an array size larger than the list, because the unfilled entries would
        // be empty views whose size is not 2.
        if (c.size() != 2 || c[0] < 'A' || c[0] > 'Z' || c[1] < 'A' || c[1] > 'Z')
            throw "a country code is two letters";  // stops the compilation
        flags[std::size_t((c[0] - 'A') * 26 + (c[1] - 'A'))] = true;
    }
    return flags;
}();

constexpr int kIncomeCodes[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 50};
constexpr int kRecipientCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 19, 20};
constexpr int kTaxRates[] = {0, 2, 4, 5, 8, 10, 12, 14, 15, 20, 25, 27, 28, 30, 31, 34, 35, 36, 39};

// Social Security numbers that are refused although their area number is possible.
constexpr std::string_view kListedSsns[] = {"111111111", "123456789", "333333333", "999999999",
                                            "000000000"};
// Employer identification number prefixes that no IRS office assigns.
constexpr std::string_view kImpossibleEinPrefixes[] = {
    "00", "07", "08", "09", "10", "17", "18", "19", "20", "26", "27", "28", "29",
    "30", "40", "49", "50", "60", "69", "70", "78", "79", "80", "89", "90"};

// A code list as flags by value (the codes are 0 to 63), for a lookup without a search.
struct CodeFlags {
    // Bit v is set when v is listed, so income code 50 is bit 50. One 64-bit word is what limits
    // the codes to 63.
    std::uint64_t bits = 0;
    template <std::size_t N>
    constexpr explicit CodeFlags(const int (&list)[N]) {
        for (int v : list) {
            if (v < 0 || v > 63) throw "a listed code is 0 to 63";  // stops the compilation
            bits |= std::uint64_t(1) << v;
        }
    }
    // The range test must come before the shift: shifting by a negative count or by 64 and more is
    // undefined. Values out of range are simply not listed.
    constexpr bool has(int value) const { return value >= 0 && value <= 63 && (bits >> value & 1) != 0; }
};
constexpr CodeFlags kIncomeCodeFlags(kIncomeCodes), kRecipientCodeFlags(kRecipientCodes), kTaxRateFlags(kTaxRates);

template <std::size_t N>
constexpr bool listed(const std::string_view (&list)[N], std::string_view value) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

}  // namespace

// The area number is judged before the hyphens and the digit count, so an impossible area gives 2
// even when the rest is malformed: 650123456 gives 2, not 1. The other failures give 1.
int ssn_check(char* text, std::size_t slot_size) {
    std::size_t n = strnlen(text, slot_size);
    // Blanks typed before the number are dropped; the rest is checked as it stands.
    std::size_t lead = 0;
    while (lead < n && text[lead] == ' ') ++lead;
    // The regions overlap, hence memmove. The new terminator always falls inside the slot, because
    // at least one blank was removed, even if the text had filled the slot without a NUL.
    if (lead > 0) {
        std::memmove(text, text + lead, n - lead);
        n -= lead;
        text[n] = '\0';
    }
    const std::string_view t(text, n);
    // A leading underscore counts as an empty field, as it does in ein_check.
    if (t.empty() || t[0] == '_') return 0;

    int result = 0;
    // Reading through at() lets a text shorter than three characters fail here instead of being
    // read past its end.
    if (!is_digit(at(t, 0)) || !is_digit(at(t, 1)) || !is_digit(at(t, 2))) {
        result = 1;
    } else {
        const int area = (t[0] - '0') * 100 + (t[1] - '0') * 10 + (t[2] - '0');
        if (area == 0 || (area >= 650 && area <= 699) || (area >= 729 && area <= 749) || area >= 764)
            return 2;
        const std::string d = digits_of(t);
        // The listed numbers are compared as bare digits, so 123-45-6789 is refused with 1
        // although its area, 123, is possible.
        if (d.size() != 9 || listed(kListedSsns, d)) result = 1;
    }
    if (at(t, 3) != '-' || at(t, 6) != '-') result = 1;
    return result;
}

// The form is settled before the prefix is looked up: 07-1234567 is well formed and gives 2, while
// 071234567 has no hyphen in third place and gives 1.
int ein_check(std::string_view text) {
    if (text.empty() || text[0] == '_') return 0;
    if (at(text, 2) != '-') return 1;
    if (digits_of(text).size() != 9) return 1;
    return listed(kImpossibleEinPrefixes, text.substr(0, 2)) ? 2 : 0;
}

// Both letters are checked to be A to Z after folding, which keeps the index between 0 and 675. A
// blank or one-letter text is refused, so a caller that allows an empty field must test for that
// first.
bool country_code_ok(std::string_view text) {
    if (text.size() != 2) return false;  // the whole text is the code
    const char a = upper(text[0]), b = upper(text[1]);
    if (a < 'A' || a > 'Z' || b < 'A' || b > 'Z') return false;
    return kCountryCodeFlags[std::size_t((a - 'A') * 26 + (b - 'A'))];
}

bool income_code_ok(int value) { return kIncomeCodeFlags.has(value); }
bool recipient_code_ok(int value) { return kRecipientCodeFlags.has(value); }
// Zero is a listed rate, unlike in the income and recipient lists, where it is refused.
bool tax_rate_ok(int value) { return kTaxRateFlags.has(value); }
bool exemption_code_ok(int value) { return value >= 0 && value <= 5; }

// Code 5 becomes 05 and 0 becomes 00, while 12 is left alone. The terminator is written too, which
// is why the buffer needs its third byte even for a one-character code.
void pad_code(char* text) {
    const std::optional<int> v = code_parse(text);
    if (!v || *v > 9) return;  // only a code read from its whole text is written back
    const int digit = *v;
    text[0] = '0';
    text[1] = char('0' + digit);
    text[2] = '\0';
}

