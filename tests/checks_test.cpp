// Text tests, identifier checks, code lists and number formats.

#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "forms/checks.h"
#include "platform/headless_host.h"
#include "toolkit/screen.h"

namespace {

// A field buffer of an amount slot holding text.
struct Buffer {
    char b[16] = {};
    explicit Buffer(const char* text) { std::strncpy(b, text, sizeof b - 1); }
    std::string str() const { return b; }
};

TEST(Checks, IsNumber) {
    struct Case {
        const char* text;
        bool number;
    } cases[] = {
        {"", true},         {"12", true},       {"-5", true},     {"  -5", true},
        {"1.2.3", true},    {".", true},        {"  12", true},   {"12 ", false},
        {" ", false},       {"-", false},       {"12a", false},   {"1-2", false},
        {"1/2", false},     {"- 5", false},     {"+5", false},    {"--5", false},
        {"1 2", true},      {"1,5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(is_number(std::string_view(c.text)), c.number);
    }
}

TEST(Checks, FmtAmountRoundsToSingleAndRejectsTooLarge) {
    struct Case {
        const char* text;
        const char* expected;
        int bells;
    } cases[] = {
        {"1234.5", "   1234.50", 0},
        {"-5", "     -5.00", 0},
        {"  12", "     12.00", 0},
        {".5", "      0.50", 0},
        {".", "      0.00", 0},
        {"1234567.89", "1234567.88", 0},  // the single-precision step loses the cent
        {"9999999.4", "9999999.00", 0},
        {"9999999.5", "0000000.00", 1},   // rounds up to 10000000 in single precision
        {"10000000", "0000000.00", 1},
        {"-999999.9", "-999999.88", 0},
        {"-999999.99", "0000000.00", 1},  // -1000000 in single precision: too wide
        {"-1000000", "0000000.00", 1},    // would not fit in 10 characters
        {"", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        HeadlessHost host;
        toolkit_attach(host);
        Buffer buf(c.text);
        fmt_amount(buf.b);
        EXPECT_EQ(buf.str(), c.expected);
        EXPECT_EQ(host.bells, c.bells);
    }
}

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
        EXPECT_EQ(date_check(std::string_view(c.text)), c.valid);
        Buffer buf(c.text);
        EXPECT_EQ(date_normalize(buf.b), int(std::strlen(c.normalized)));
        EXPECT_EQ(buf.str(), c.normalized);
    }
}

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
        std::memcpy(slot, c.typed, std::strlen(c.typed));
        EXPECT_EQ(ssn_check(slot), c.result);
        EXPECT_STREQ(slot, c.kept);
    }
}

TEST(Checks, SsnCheckStopsAtTheEndOfASlotWithoutNul) {
    char slot[12];
    std::memcpy(slot, "234-56-7890X", 12);
    EXPECT_EQ(ssn_check(slot), 0);
    std::memcpy(slot, "234-56-78901", 12);
    EXPECT_EQ(ssn_check(slot), 1);
}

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

TEST(Checks, CountryCodes) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"UK", true}, {"uk", true}, {"Uk", true},  {"AA", true},  {"ZI", true},
        {"UKX", true}, {"US", false}, {"zz", false}, {"U", false}, {"", false},
        {"  ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(country_code_ok(std::string_view(c.text)), c.ok);
    }
}

TEST(Checks, CodeLists) {
    for (int v = -1; v <= 60; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(income_code_ok(v), (v >= 1 && v <= 28) || v == 50);
        EXPECT_EQ(recipient_code_ok(v), (v >= 1 && v <= 11) || v == 19 || v == 20);
    }
    const int rates[] = {0, 2, 4, 5, 8, 10, 12, 14, 15, 20, 25, 27, 28, 30, 31, 34, 35, 36, 39};
    int listed = 0;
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        char slot[3] = {};
        std::strncpy(slot, c.text, 2);
        pad_code(slot);
        EXPECT_EQ(slot_text(slot), c.padded);
    }
}

TEST(Checks, AmountValueIsAPlainDecimal) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},          {"__________", 0}, {"          ", 0}, {"   1234.50", 1234.5},
        {"-5", -5},       {"+5", 5},         {".5", 0.5},       {"5.", 5},
        {"12abc", 12},    {"1.2.3", 1.2},    {"-", 0},          {".", 0},
        {"1e5", 1},       {"inf", 0},        {"nan", 0},        {"0x1p3", 0},
        {"  -  5", 0},    {"\t7", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(amount_value(std::string_view(c.text)), c.value);
    }
    const char no_nul[4] = {'1', '2', '3', '4'};
    EXPECT_EQ(amount_value(no_nul), 1234);
}

// Short amounts are read by integer arithmetic, long ones by the general conversion: both must give
// the correctly rounded double of the decimal, bit for bit.
TEST(Checks, AmountValueIsCorrectlyRoundedAtEveryLength) {
    auto reference = [](std::string_view digits) {
        double v = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::fixed);
        return v;
    };
    const char* cases[] = {"0.1",  "0.3",  "1234567.89", "9999999.99", "0.000000000000001", "999999999999999",
                           "9999999999999999", "12345678901234.5", "0.12345678901234567", "-0.00", "00000000000000000001.5"};
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        std::string_view t(c);
        const bool negative = t.front() == '-';
        const double want = negative ? -reference(t.substr(1)) : reference(t);
        const double got = amount_value(t);
        EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << got << " against " << want;  // sign of zero too
    }
    std::uint64_t x = 88172645463325252ull;  // a fixed xorshift sequence: the same cases every run
    for (int n = 0; n < 20000; ++n) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        char text[32];
        std::snprintf(text, sizeof text, "%10.2f", double(x % 1000000000) / 100.0);
        std::string_view t(text);
        ASSERT_EQ(amount_value(t), reference(t.substr(t.find_first_not_of(' ')))) << text;
    }
}

// Amounts are formatted by integer arithmetic where a float allows it: the text must be the one
// the general conversion makes, halves rounded to even, the sign of zero kept.
TEST(Checks, FixedFormatMatchesTheGeneralConversion) {
    auto reference = [](float v) {
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::fixed, 2);
        std::string s(buf, end);
        if (s.size() < 7) s.insert(0, 7 - s.size(), ' ');
        return s;
    };
    auto formatted = [](float v) {
        char slot[64];
        format_fixed_into(slot, sizeof slot, v);
        return std::string(slot);
    };
    const float cases[] = {0.0f,   -0.0f,     0.125f,  0.375f,     2.5f / 100,  -0.001f,   0.005f,  1234567.89f,
                           9999999.99f, -9999999.99f, 16777216.0f, 1e15f, 3e38f, -3e38f, 0.015f, 1.005f};
    for (float v : cases) EXPECT_EQ(formatted(v), reference(v)) << v;
    std::uint32_t x = 2463534242u;  // a fixed xorshift sequence of float bit patterns
    for (int n = 0; n < 50000; ++n) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        float v;
        std::memcpy(&v, &x, sizeof v);
        if (!std::isfinite(v) || std::fabs(v) > 1e12f) continue;  // the slots hold 64 characters here
        ASSERT_EQ(formatted(v), reference(v)) << v;
    }
    for (int cents = -200000; cents <= 200000; cents += 7) {
        const float v = float(cents) / 100.0f;
        ASSERT_EQ(formatted(v), reference(v)) << v;
    }
}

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

TEST(Checks, TextHelpers) {
    EXPECT_TRUE(is_blank(""));
    EXPECT_TRUE(is_blank("_x"));
    EXPECT_TRUE(is_blank("   "));
    EXPECT_FALSE(is_blank(" a"));
    EXPECT_TRUE(is_x("x"));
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
        right_justify(buf.b);
        EXPECT_EQ(buf.str(), c.justified);
    }
    Buffer idn("12-34a5 6");
    digits_only(idn.b);
    EXPECT_EQ(idn.str(), "123456");
}

TEST(Checks, FormatIntoSlots) {
    struct Case {
        float value;
        const char* amount;
        const char* fixed;
    } cases[] = {
        {0.0f, "      0.00", "   0.00"},
        {-750.0f, "   -750.00", "-750.00"},
        {1234567.89f, "1234567.88", "1234567.88"},
        {480000000.0f, "480000000.", "480000000."},  // too wide for the slot: cut
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        char slot[11];
        std::memset(slot, 'z', sizeof slot);
        format_amount_into(slot, c.value);
        EXPECT_EQ(slot_text(slot), c.amount);
        format_fixed_into(slot, c.value);
        EXPECT_EQ(slot_text(slot), c.fixed);
    }
    char count[11];
    format_count_into(count, 3);
    EXPECT_EQ(slot_text(count), "         3");
    EXPECT_EQ(to_single(1234567.89), 1234567.875f);
}

}  // namespace
