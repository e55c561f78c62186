// Text tests, identifier checks, code lists and number formats.

#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "returns/checks.h"
#include "platform/headless_host.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace {

// A field buffer of an amount slot holding text.
struct Buffer {
    char b[16] = {};
    // strncpy stops at 15 characters and the array starts zeroed, so the last byte stays NUL and
    // str() can rely on it. A case longer than 15 characters would be cut without notice.
    explicit Buffer(const char* text) { std::strncpy(b, text, sizeof b - 1); }
    std::string str() const { return b; }
};

// An empty text passes but a single blank does not. Blanks may lead, though not follow; a minus
// must stand directly before the number; one decimal point is enough with a digit on either side,
// so "5." and "-.5" pass while "." fails.
TEST(Checks, IsNumber) {
    struct Case {
        const char* text;
        bool number;
    } cases[] = {
        {"", true},         {"12", true},       {"-5", true},     {"  -5", true},
        {"1.2.3", false},   {".", false},       {"  12", true},   {"12 ", false},
        {" ", false},       {"-", false},       {"12a", false},   {"1-2", false},
        {"1/2", false},     {"- 5", false},     {"+5", false},    {"--5", false},
        {"1 2", false},     {"1,5", false},     {"1,000", false}, {"5.", true},
        {"-.5", true},
    };
    for (const auto& c : cases) {
        // The quotes make leading and trailing blanks visible in a failure message, where "12" and
        // "12 " would otherwise look alike.
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(is_number(std::string_view(c.text)), c.number);
    }
}

// The buffer is rewritten in place, right-justified to ten characters. That width sets the limits:
// -1000000 would need eleven characters as "-1000000.00", and 9999999.995 would round up to
// 10000000.00, so both are refused.
TEST(Checks, FmtAmountKeepsEveryCentAndRefusesWhatDoesNotFit) {
    struct Case {
        const char* text;
        const char* expected;
        bool ok;
    } cases[] = {
        {"1234.5", "   1234.50", true},
        {"-5", "     -5.00", true},
        {"  12", "     12.00", true},
        {".5", "      0.50", true},
        {"1234567.89", "1234567.89", true},
        {"8930866.28", "8930866.28", true},
        {"9999999.99", "9999999.99", true},
        {"9999999.5", "9999999.50", true},
        {"0.005", "      0.01", true},    // a third decimal rounds half away from zero
        {"-0.005", "     -0.01", true},
        {"1.0049", "      1.00", true},
        {"-999999.99", "-999999.99", true},
        {"0000000012.00", "     12.00", true},
        // Too large, or too negative for 10 characters: kept as typed for the user to correct.
        {"9999999.995", "9999999.995", false},
        {"10000000", "10000000", false},
        {"-1000000", "-1000000", false},
        {"1,000", "1,000", false},         // not a number: never read as its first digits
        {"", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // A new host for each case starts the bell count at zero, so the count checked below
        // belongs to this one call.
        HeadlessHost host;
        toolkit_attach(host);
        Buffer buf(c.text);
        EXPECT_EQ(fmt_amount(buf.b), c.ok);
        EXPECT_EQ(buf.str(), c.expected);
        // A refusal shows only in the return value: even "10000000" rings no bell here.
        EXPECT_EQ(host.bells, 0);
    }
}

// The two functions are independent: date_normalize also rewrites texts that date_check refuses,
// so "1-2-3" is invalid yet becomes "01023". In "1/2/97" the one-digit month and day each gain a
// zero and the separators go, giving 01, 02, 97.
TEST(Checks, DateCheckAndNormalize) {
    struct Case {
        const char* text;
        bool valid;
        const char* normalized;
    } cases[] = {
        {"", true, ""},
        {"1/2/97", true, "010297"},       // M-D-YY
        {"1-2-97", true, "010297"},
        {"12-25-97", true, "122597"},     // 8 characters
        {"01/02/97", true, "010297"},
        {"1-25-97", true, "012597"},      // M-DD-YY
        {"12-5-97", true, "120597"},      // MM-D-YY
        {"13-45-97", true, "134597"},     // values are not range-checked
        {"12/25/1997", true, "12251997"}, // MM and DD both two digits: no position test
        {"123456", false, "123456"},      // no separators; the editor lets 6 characters pass
        {"1-2-3", false, "01023"},        // too short
        {"1-12-9", false, "01129"},       // M-DD-Y: the year is short
        {"01/0a/97", false, "0100/97"},   // the character after a non-digit is kept unexamined
        {"1a/2/97", false, "01/297"},
        {"1//997", false, "01/997"},
        {"1-2-97-", false, "010297"},
        {"______", false, "______"},      // blank: left as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // The check gets the text as typed, not the normalized buffer. Six digits without
        // separators fail it, as "123456" shows, so checking after normalizing would give another
        // answer.
        EXPECT_EQ(date_check(std::string_view(c.text)), c.valid);
        Buffer buf(c.text);
        // The return value is the length of the text left in the buffer: 6 for "1/2/97", 8 for a
        // four-digit year, and 6 for the untouched underscores.
        EXPECT_EQ(date_normalize(buf.b), int(std::strlen(c.normalized)));
        EXPECT_EQ(buf.str(), c.normalized);
    }
}

// 0 means acceptable or blank, 1 a wrong shape or a listed number, 2 a right shape whose first
// three digits are out of range. The cases sit on both sides of the range edges: 649 passes and
// 650 fails, 728 passes and 729 fails, 763 passes and 764 fails.
TEST(Checks, SsnCheck) {
    struct Case {
        const char* text;
        int result;
    } cases[] = {
        {"", 0},
        {"___-__-____", 0},
        {"234-56-7890", 0},
        {"649-12-3456", 0},
        {"700-12-3456", 0},
        {"728-12-3456", 0},
        {"750-12-3456", 0},
        {"763-12-3456", 0},
        {"000-12-3456", 2},
        {"650-12-3456", 2},
        {"666-12-3456", 2},
        {"699-12-3456", 2},
        {"729-12-3456", 2},
        {"749-12-3456", 2},
        {"764-12-3456", 2},
        {"987-65-4321", 2},
        {"999-99-9999", 2},
        {"123-45-6789", 1},  // listed numbers
        {"111-11-1111", 1},
        {"333-33-3333", 1},
        {"234567890", 1},    // no dashes
        {"234-567-890", 1},
        {"234-56-789", 1},   // eight digits
        {"234-56-78901", 1},
        {"23a-45-6789", 1},
        {"12", 1},
        {"12-3456789", 1},   // an EIN
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        Buffer buf(c.text);
        EXPECT_EQ(ssn_check(buf.b, sizeof buf.b), c.result);
        EXPECT_EQ(buf.str(), c.text);
    }
}

// The slot itself is changed: the text moves to the front over its leading blanks before the shape
// is judged. A slot of nothing but blanks becomes empty and gives 0.
TEST(Checks, SsnCheckDropsLeadingBlanksAndChecksTheRest) {
    const struct {
        const char* typed;
        const char* kept;
        int result;
    } cases[] = {
        {" 234-56-7890", "234-56-7890", 0},
        {"   234-56-78", "234-56-78", 1},
        {" 12-3456789", "12-3456789", 1},  // an EIN: the caller checks it next
        {"   ", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        char slot[12] = {};
        // memcpy rather than a string copy, because " 234-56-7890" has 12 characters and fills the
        // slot with no room for a NUL. Once the blank is dropped, 11 characters and a NUL fit,
        // which the string comparison below needs.
        std::memcpy(slot, c.typed, std::strlen(c.typed));
        EXPECT_EQ(ssn_check(slot), c.result);
        EXPECT_STREQ(slot, c.kept);
    }
}

TEST(Checks, SsnCheckStopsAtTheEndOfASlotWithoutNul) {
    char slot[12];
    // Exactly 12 characters are copied, leaving out the literal's NUL, so only the array's size
    // can stop the read. A digit in the twelfth place makes the number too long and gives 1; the X
    // there does not.
    std::memcpy(slot, "234-56-7890X", 12);
    EXPECT_EQ(ssn_check(slot), 0);
    std::memcpy(slot, "234-56-78901", 12);
    EXPECT_EQ(ssn_check(slot), 1);
}

// The results mean the same as for ssn_check: 0 acceptable or blank, 1 wrong shape, 2 right shape
// with a refused two-digit prefix. Prefix 90 is refused and 91 accepted, which marks one edge of
// the list.
TEST(Checks, EinCheck) {
    struct Case {
        const char* text;
        int result;
    } cases[] = {
        {"", 0},           {"__-_______", 0},  {"12-3456789", 0},  {"01-1234567", 0},
        {"00-1234567", 2}, {"07-1234567", 2},  {"10-1234567", 2},  {"26-1234567", 2},
        {"49-1234567", 2}, {"89-1234567", 2},  {"90-1234567", 2},  {"91-1234567", 0},
        {"123456789", 1},  {"12-345678", 1},   {"1-23456789", 1},  {"12-34567890", 1},
        {"ab-1234567", 1}, {"234-56-7890", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(ein_check(std::string_view(c.text)), c.result);
    }
}

// The whole text must be a listed two-letter code in either case, so "UKX" fails although it
// begins with one. Unlike the SSN and EIN checks, an empty or blank text is refused, so a caller
// with an optional field has to test for that first.
TEST(Checks, CountryCodes) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"UK", true}, {"uk", true}, {"Uk", true},  {"AA", true},  {"ZI", true},
        {"UKX", false}, {"US", false}, {"zz", false}, {"U", false}, {"", false},
        {"  ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(country_code_ok(std::string_view(c.text)), c.ok);
    }
}

TEST(Checks, CodeLists) {
    // Running through every value, with -1, 0 and the gaps between listed codes, also catches a
    // code accepted by mistake, which a list of good codes would not.
    for (int v = -1; v <= 60; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(income_code_ok(v), (v >= 1 && v <= 28) || v == 50);
        EXPECT_EQ(recipient_code_ok(v), (v >= 1 && v <= 11) || v == 19 || v == 20);
    }
    const int rates[] = {0, 2, 4, 5, 8, 10, 12, 14, 15, 20, 25, 27, 28, 30, 31, 34, 35, 36, 39};
    int listed = 0;
    // The count of accepted rates from -1 to 100 must equal the length of the list, and the loop
    // below finds each listed rate accepted. Together they prove that no other rate in that span
    // passes.
    for (int v = -1; v <= 100; ++v) listed += tax_rate_ok(v);
    EXPECT_EQ(listed, int(std::size(rates)));
    for (int r : rates) EXPECT_TRUE(tax_rate_ok(r)) << r;
}

TEST(Checks, PadCode) {
    struct Case {
        const char* text;
        const char* padded;
    } cases[] = {
        {"5", "05"}, {"0", "00"}, {" 7", "07"}, {"12", "12"}, {"-1", "-1"}, {"05", "05"},
        {"A", "A"},  {"5a", "5a"}, {"", ""},  // only a code read from its whole text is padded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // Two characters and a NUL: strncpy writes at most two, so the third byte stays zero.
        char slot[3] = {};
        std::strncpy(slot, c.text, 2);
        pad_code(slot);
        EXPECT_EQ(slot_text(slot), c.padded);
    }
}

TEST(Checks, AmountParseReadsTheWholeText) {
    struct Case {
        const char* text;
        // An empty optional means the text is no amount, which differs from 0: blanks and
        // underscores read as 0, while "12abc" has no value.
        std::optional<Cents> cents;
    } cases[] = {
        {"", 0},           {"__________", 0},  {"          ", 0},   {"   1234.50", 123450},
        {"-5", -500},      {".5", 50},         {"5.", 500},         {"1234567.89", 123456789},
        {"12abc", {}},     {"1.2.3", {}},      {"-", {}},           {".", {}},
        {"1e5", {}},       {"inf", {}},        {"+5", {}},          {"1,000", {}},
        {"  -  5", {}},    {"12 ", {}},        {"*OVERFLOW*", {}},
        {"99999999999999999999", 1'000'000'000'000'000},  // held at a bound far out of range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(amount_parse(std::string_view(c.text)), c.cents);
        // amount_cents cannot report a failure: "12abc" adds 0 to a total, not 12. A caller that
        // must tell a bad text from a zero needs amount_parse.
        EXPECT_EQ(amount_cents(std::string_view(c.text)), c.cents.value_or(0));  // counted in totals
    }
    // The array has no NUL, so its length must come from its type. The text 1234 is whole dollars,
    // hence 123400 cents.
    const char no_nul[4] = {'1', '2', '3', '4'};
    EXPECT_EQ(amount_cents(no_nul), 123400);
    // With four places the result is in ten-thousandths, rounded half away from zero: 12.34565 is
    // 123456.5 and becomes 123457, and -0.00005 is -0.5 and becomes -1.
    EXPECT_EQ(decimal_parse("12.34565", 4), 123457);
    EXPECT_EQ(decimal_parse("-0.00005", 4), -1);
}

// Any two amounts of the fields' range add and subtract exactly, and every amount's text reads
// back as the same amount.
TEST(Checks, AmountsAddAndSubtractExactly) {
    std::uint64_t x = 88172645463325252ull;  // a fixed xorshift sequence: the same cases every run
    auto next = [&x] {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        // The range holds 1099999999 amounts, so the remainder runs from 0 to 1099999998. Adding
        // kAmountMin shifts that to exactly kAmountMin through kAmountMax, both ends included.
        return Cents(x % std::uint64_t(kAmountMax - kAmountMin + 1)) + kAmountMin;
    };
    const Cents edges[] = {kAmountMax, kAmountMin, 0, 1, -1, 123456789, 99, 100};
    for (int n = 0; n < 50000; ++n) {
        // The first eight rounds pair the edge values from opposite ends: kAmountMax with 100,
        // kAmountMin with 99, 0 with 123456789, 1 with -1, then the same pairs swapped. The 8 and
        // the 7 follow the length of edges and must change with it.
        const Cents a = n < 8 ? edges[n] : next(), b = n < 8 ? edges[7 - n] : next();
        char ta[11], tb[11];
        format_amount_into(ta, a);
        format_amount_into(tb, b);
        ASSERT_EQ(amount_parse(slot_text(ta)), a) << ta;
        ASSERT_EQ(AmountSum{}.add(ta).add(tb).cents, a + b) << ta << " + " << tb;
        ASSERT_EQ(AmountSum{}.add(ta).subtract(tb).cents, a - b) << ta << " - " << tb;
        char sum[11];
        const AmountSum total = AmountSum{}.add(ta).add(tb);
        // The formatter must refuse exactly those sums that lie outside the field's range; the
        // first round, kAmountMax plus 100, is one of them.
        ASSERT_EQ(format_total_into(sum, total), amount_in_range(a + b));
        // Only a sum that fits can be read back, since otherwise the slot holds the overflow mark,
        // for which amount_parse has no value.
        if (amount_in_range(a + b)) {
            ASSERT_EQ(amount_parse(slot_text(sum)), a + b) << sum;
        }
    }
}

// The number at the start of the text counts and the rest is ignored: "5a" gives 5 and "x" gives
// 0. A number too large for an int is held at INT_MAX instead of wrapping.
TEST(Checks, CodeValue) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"07", 7}, {" 12", 12}, {"-3", -3}, {"", 0}, {"x", 0}, {"5a", 5}, {"99999999999", INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(code_value(std::string_view(c.text)), c.value);
    }
}

// A code field is read from its whole text: "A" is no code, not the 0 it starts with.
TEST(Checks, CodeParse) {
    struct Case {
        const char* text;
        // No value comes back for an empty or blank field either, so it cannot be mistaken for
        // code 0. Blanks around the digits are allowed, but a sign or a third digit is not.
        std::optional<int> value;
    } cases[] = {
        {"07", 7}, {" 5", 5}, {"5 ", 5}, {"30", 30}, {"A", {}}, {"5a", {}}, {"1.", {}},
        {"-3", {}}, {"", {}}, {"  ", {}}, {"123", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(code_parse(std::string_view(c.text)), c.value);
    }
}

TEST(Checks, TextHelpers) {
    EXPECT_TRUE(is_blank(""));
    // A leading underscore is enough to make a field blank, whatever follows it, whereas a leading
    // space is not: " a" has content.
    EXPECT_TRUE(is_blank("_x"));
    EXPECT_TRUE(is_blank("   "));
    EXPECT_FALSE(is_blank(" a"));
    EXPECT_TRUE(is_x("x"));
    // Only the first character decides, in either case, so "Xy" counts as marked and " X" does
    // not.
    EXPECT_TRUE(is_x("Xy"));
    EXPECT_FALSE(is_x(" X"));
    EXPECT_FALSE(is_x(""));

    struct Case {
        const char* text;
        const char* justified;
    } cases[] = {{"", ""}, {"5", "         5"}, {"1234567890", "1234567890"},
                 {"12345678901", "12345678901"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        Buffer buf(c.text);
        // The width is ten: "5" gets nine blanks before it, and a text of ten or more characters
        // is left as it is.
        right_justify(buf.b);
        EXPECT_EQ(buf.str(), c.justified);
    }
    Buffer idn("12-34a5 6");
    digits_only(idn.b);
    EXPECT_EQ(idn.str(), "123456");
}

TEST(Checks, FormatIntoSlots) {
    struct Case {
        Cents value;
        const char* amount;
    } cases[] = {
        {0, "      0.00"},
        {-75000, "   -750.00"},
        {-5, "     -0.05"},
        {123456789, "1234567.89"},
        {kAmountMax, "9999999.99"},
        {kAmountMin, "-999999.99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        char slot[11];
        // Filling the slot with z, its last byte included, shows that the formatter writes all ten
        // characters and the end itself and does not rely on a cleared slot.
        std::memset(slot, 'z', sizeof slot);
        format_amount_into(slot, c.value);
        EXPECT_EQ(slot_text(slot), c.amount);
    }
    // A total that does not fit is written as the overflow mark, which no total counts as a figure.
    EXPECT_EQ(amount_text(-5), "  -0.05");  // "%7.2f": at least 7 characters
    char slot[11];
    // 9999999.99 plus 0.01 is 10000000.00, eleven characters and so one too many for the slot.
    EXPECT_FALSE(format_total_into(slot, AmountSum{}.add("9999999.99").add("0.01")));
    EXPECT_EQ(slot_text(slot), "*OVERFLOW*");
    // Overflow carries on through further sums: adding 5.00 after the mark does not clear it, so a
    // total built on one that did not fit cannot pass as 5.00.
    EXPECT_TRUE(AmountSum{}.add(slot).add("5.00").overflow);
    EXPECT_FALSE(format_fixed_total_into(slot, AmountSum{}.add("-999999.99").subtract("0.01")));
    // 5 less 7.5 is -2.5, written at least seven characters wide rather than ten. It must also
    // replace the whole overflow mark left in the slot by the call before.
    EXPECT_TRUE(format_fixed_total_into(slot, AmountSum{}.add("5").subtract("7.5")));
    EXPECT_EQ(slot_text(slot), "  -2.50");
    char count[11];
    // A count has no decimals but fills the same ten-character width as an amount.
    format_count_into(count, 3);
    EXPECT_EQ(slot_text(count), "         3");
}

}  // namespace
