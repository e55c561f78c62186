#include "text/format.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The character at i, or NUL past the end of the text.
constexpr char at(std::string_view t, std::size_t i) { return i < t.size() ? t[i] : '\0'; }

// A date shape: "9" a digit, "/" a separator ("/" or "-"); positions past the shape are free.
constexpr bool date_matches(std::string_view t, std::string_view shape) {
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char c = at(t, i);
        const bool ok = shape[i] == '9' ? is_digit(c) : (c == '/' || c == '-');
        if (!ok) return false;
    }
    return true;
}

std::string right_justified(std::string s) {
    if (!s.empty() && s.size() < 10) s.insert(0, 10 - s.size(), ' ');
    return s;
}

// Room for the longest amount text: a sign, 19 digits, the point and two decimals.
constexpr std::size_t kAmountChars = 24;

// The "%7.2f" text of an amount, with blanks in front up to width characters, into buf (which
// holds kAmountChars); its length. Written without allocating: totals are formatted for every
// form a run reads.
std::size_t amount_chars(Cents c, std::size_t width, char* buf) {
    const std::uint64_t magnitude = c < 0 ? 0 - std::uint64_t(c) : std::uint64_t(c);
    char digits[kAmountChars];
    char* const end = digits + sizeof digits;
    char* p = end;
    *--p = char('0' + magnitude % 10);
    *--p = char('0' + magnitude % 100 / 10);
    *--p = '.';
    std::uint64_t whole = magnitude / 100;
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (c < 0) *--p = '-';
    const std::size_t n = std::size_t(end - p);
    const std::size_t pad = n < width ? width - n : 0;
    std::memset(buf, ' ', pad);
    std::memcpy(buf + pad, p, n);
    return pad + n;
}

// Copies text into a slot of slot_size bytes, cut to fit, NUL-terminated.
void copy_into(char* slot, std::size_t slot_size, std::string_view text) {
    if (slot_size == 0) return;
    const std::size_t n = std::min(text.size(), slot_size - 1);
    std::memcpy(slot, text.data(), n);
    slot[n] = '\0';
}

}  // namespace

bool is_x(std::string_view text) { return !text.empty() && (text[0] == 'X' || text[0] == 'x'); }

void right_justify(char* text) {
    const std::size_t n = std::strlen(text);
    if (n == 0 || n >= 10) return;
    std::memmove(text + (10 - n), text, n + 1);
    std::memset(text, ' ', 10 - n);
}

void digits_only(char* text) {
    char* out = text;
    for (const char* in = text; *in; ++in)
        if (is_digit(*in)) *out++ = *in;
    *out = '\0';
}

bool is_number(std::string_view text) { return decimal_parse(text, 2).has_value() || text.empty(); }

std::optional<std::int64_t> decimal_parse(std::string_view text, int decimals) {
    constexpr std::int64_t kBound = 1'000'000'000'000'000;  // 10^15 units: out of every range
    const char* const s = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && s[i] == ' ') ++i;
    const bool negative = i < n && s[i] == '-';
    if (negative) ++i;
    std::int64_t units = 0;
    int digits = 0, decimals_read = 0;
    bool round_up = false;
    for (; i < n && is_digit(s[i]); ++i, ++digits) units = std::min(units * 10 + (s[i] - '0'), kBound);
    if (i < n && s[i] == '.') {
        for (++i; i < n && is_digit(s[i]); ++i, ++digits) {
            if (decimals_read < decimals) units = std::min(units * 10 + (s[i] - '0'), kBound);
            else if (decimals_read == decimals) round_up = s[i] >= '5';  // the first digit past them rounds
            if (decimals_read <= decimals) ++decimals_read;
        }
    }
    if (i < n || digits == 0) return std::nullopt;  // anything else, a second point, or no digit
    for (; decimals_read < decimals; ++decimals_read) units = std::min(units * 10, kBound);
    if (round_up) units = std::min(units + 1, kBound);
    return negative ? -units : units;
}

std::optional<Cents> amount_parse(std::string_view text) {
    if (is_blank(text)) return Cents{0};
    return decimal_parse(text, 2);
}

Cents amount_cents(std::string_view text) { return amount_parse(text).value_or(0); }

std::string amount_text(Cents c) {
    char buf[kAmountChars];
    return std::string(buf, amount_chars(c, 7, buf));
}

bool is_amount_overflow(std::string_view text) { return trim_blanks(text) == kAmountOverflowText; }

// (The overflow mark is never a number: only a text that is not one is compared with it.)
AmountSum& AmountSum::add(std::string_view text) {
    if (const std::optional<Cents> c = amount_parse(text)) cents += *c;
    else if (is_amount_overflow(text)) overflow = true;
    return *this;
}

AmountSum& AmountSum::subtract(std::string_view text) {
    if (const std::optional<Cents> c = amount_parse(text)) cents -= *c;
    else if (is_amount_overflow(text)) overflow = true;
    return *this;
}

AmountSum& AmountSum::add(const AmountSum& other) {
    overflow |= other.overflow;
    cents += other.cents;
    return *this;
}

AmountSum& AmountSum::subtract(const AmountSum& other) {
    overflow |= other.overflow;
    cents -= other.cents;
    return *this;
}

bool amount_fits(std::string_view text) {
    const std::optional<Cents> c = amount_parse(text);
    return c && amount_in_range(*c);
}

bool fmt_amount(char* text) {
    if (*text == '\0') return true;  // an empty field stays empty
    const std::optional<Cents> c = decimal_parse(text, 2);
    if (!c || !amount_in_range(*c)) return false;
    text[amount_chars(*c, 10, text)] = '\0';  // an amount in range is at most 10 characters
    return true;
}

bool date_check(std::string_view text) {
    if (text.empty()) return true;
    const auto separators = std::count_if(text.begin(), text.end(),
                                          [](char c) { return c == '/' || c == '-'; });
    if (separators != 2 || text.size() < 6) return false;
    if (text.size() == 8) return date_matches(text, "99/99/99");

    const std::size_t first = text.find_first_of("/-");
    const std::size_t second = text.find_first_of("/-", first + 1);
    const int month = code_value(text.substr(0, first));
    const int day = code_value(text.substr(first + 1, second - first - 1));
    if (month < 10 && day > 9) return date_matches(text, "9/99/99");
    if (month < 10) return date_matches(text, "9/9/99");
    if (day < 10) return date_matches(text, "99/9/99");
    return true;
}

int date_normalize(char* text) {
    if (is_blank(text)) return int(std::strlen(text));
    const std::string src = text;
    std::size_t j = 0;
    int group = 0;  // digits in the group being copied
    for (std::size_t i = 0; i < src.size(); ++i) {
        if (is_digit(src[i])) {
            text[j++] = src[i];
            ++group;
            continue;
        }
        if (group == 1) {  // a one-digit month or day: put a 0 before it
            text[j] = text[j - 1];
            text[j - 1] = '0';
            ++j;
        }
        group = 0;
        if (i + 1 < src.size()) {  // the character after a separator is taken as it is
            text[j++] = src[++i];
            group = 1;
        }
    }
    text[j] = '\0';
    return int(j);
}

int code_value(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > INT_MAX) v = INT_MAX + 1LL;  // saturate; no list holds such a value
    }
    if (negative) v = -v;
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

std::optional<int> code_parse(std::string_view text) {
    const std::string_view t = trim_blanks(text);
    if (t.empty() || t.size() > 2 || !std::all_of(t.begin(), t.end(), is_digit)) return std::nullopt;
    return t.size() == 1 ? t[0] - '0' : (t[0] - '0') * 10 + (t[1] - '0');
}

void format_amount_into(char* slot, std::size_t slot_size, Cents value) {
    char buf[kAmountChars];
    copy_into(slot, slot_size, std::string_view(buf, amount_chars(value, 10, buf)));
}

bool format_total_into(char* slot, std::size_t slot_size, const AmountSum& total) {
    if (!total.fits()) {
        copy_into(slot, slot_size, kAmountOverflowText);
        return false;
    }
    format_amount_into(slot, slot_size, total.cents);
    return true;
}

bool format_fixed_total_into(char* slot, std::size_t slot_size, const AmountSum& total) {
    copy_into(slot, slot_size, total.fits() ? amount_text(total.cents) : std::string(kAmountOverflowText));
    return total.fits();
}

void format_count_into(char* slot, std::size_t slot_size, long value) {
    copy_into(slot, slot_size, right_justified(std::to_string(value)));
}
