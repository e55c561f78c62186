// The computed fields of Form 1042, of a Form 1042-S and of Form 2758.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tests/test_support.h"
#include "returns/checks.h"
#include "returns/compute.h"

namespace {

// Fills the text slots of a zeroed record, runs one of the recompute functions and compares the
// slots it wrote, leading blanks included, because the padding belongs to the stored value. The
// inputs are text as well, so the tests also settle how blank, underscored and unreadable amounts
// count. The functions that total amounts return a message when a result does not fit its slot and
// an empty text otherwise, while the slot itself shows the overflow mark. Most cases are small
// tables in which each row gets a record of its own, so nothing carries over from one row to the
// next.
TEST(Form1042Recompute, TotalsPaymentsAndBalance) {
    struct Case {
        const char* name;
        const char* jan7;
        const char* jan15;
        const char* deposits;  // line 64
        const char* credit;    // line 65
        const char* total61;
        const char* pay66;
        const char* due67;
        const char* over68;
    } cases[] = {
        {"balance due", "    100.00", "     50.00", "", "", "    150.00", "      0.00",
         "    150.00", ""},
        {"overpayment", "    100.00", "     50.00", "    200.00", "", "    150.00",
         "    200.00", "", "     50.00"},
        {"paid in full", "    100.00", "     50.00", "    100.00", "     50.00", "    150.00",
         "    150.00", "", ""},
        {"underscores count as 0", "__________", "1234567.89", "__________", "", "1234567.89",
         "      0.00", "1234567.89", ""},
        // A text that is not a number is kept out of the totals, never read as its first digits.
        {"not a number counts nothing", "     1,000", "     50.00", "     1,000", "", "     50.00",
         "      0.00", "     50.00", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Record1042 r{};
        set(r.liability[0][0], c.jan7);
        set(r.liability[1][0], c.jan15);
        set(r.line64_deposits, c.deposits);
        set(r.line65_credit, c.credit);
        set(r.line67_balance_due, "stale");
        set(r.line68_overpayment, "stale");
        form1042_recompute(r);
        EXPECT_EQ(slot_text(r.month_total[0]), c.total61);  // January is the only month
        // Months without any liability are written as 0.00; they do not stay blank as they were in
        // the zeroed record.
        for (int m = 1; m < 12; ++m) EXPECT_EQ(slot_text(r.month_total[m]), "      0.00") << m;
        EXPECT_EQ(slot_text(r.line61_total), c.total61);
        EXPECT_EQ(slot_text(r.line66_payments), c.pay66);
        EXPECT_EQ(slot_text(r.line67_balance_due), c.due67);
        EXPECT_EQ(slot_text(r.line68_overpayment), c.over68);
    }
}

// The first index of liability is the period (0 to 3) and the second the month (0 to 11). February
// is therefore spread over [0][1] to [3][1], and 10 + 20 + 30 + 40 must meet in month_total[1].
TEST(Form1042Recompute, MonthsAndLine63) {
    Record1042 r{};
    set(r.liability[0][1], "     10.00");   // February, all four periods
    set(r.liability[1][1], "     20.00");
    set(r.liability[2][1], "     30.00");
    set(r.liability[3][1], "     40.00");
    set(r.liability[3][11], "      5.25");  // December, last period
    set(r.s1042_gross, "   1000.00");
    set(r.form1000_gross, "    500.00");
    set(r.s1042_tax, "    300.00");
    set(r.form1000_tax, "     75.50");
    set(r.line62_count, "         3");
    form1042_recompute(r);
    EXPECT_EQ(slot_text(r.month_total[1]), "    100.00");
    EXPECT_EQ(slot_text(r.month_total[11]), "      5.25");
    EXPECT_EQ(slot_text(r.line61_total), "    105.25");
    EXPECT_EQ(slot_text(r.line63a_gross), "   1500.00");
    EXPECT_EQ(slot_text(r.line63b_tax), "    375.50");
    EXPECT_EQ(slot_text(r.line62_count), "         3");  // not computed here
}

// Amounts of millions add to the cent: these once came out as 8930866.00 and 2675899.75.
TEST(Form1042Recompute, Line63ToTheCent) {
    Record1042 r{};
    set(r.s1042_gross, "7654321.17");
    set(r.form1000_gross, "1276545.11");
    set(r.s1042_tax, "2222222.22");
    set(r.form1000_tax, " 453677.61");
    set(r.liability[0][0], "1234567.89");
    set(r.liability[3][11], "7654321.09");
    // An empty return text means that every total fitted its slot.
    EXPECT_EQ(form1042_recompute(r), "");
    // A 32-bit float steps by 1.00 above 8,388,608 and by 0.25 between 2,097,152 and 4,194,304.
    // These two sums lie in those ranges, so a float anywhere on the way would lose the cents.
    EXPECT_EQ(slot_text(r.line63a_gross), "8930866.28");
    EXPECT_EQ(slot_text(r.line63b_tax), "2675899.83");
    EXPECT_EQ(slot_text(r.line61_total), "8888888.98");
}

// A total beyond 9,999,999.99 is named and shows the overflow mark, which a total read from that
// field carries on; it is never cut to a figure. Totals made of the exact cents stay exact.
TEST(Form1042Recompute, TotalsTooLargeAreToldAndNeverAFigure) {
    Record1042 r{};
    // Each amount fits its own slot; only their sum is too large.
    for (int p = 0; p < 4; ++p) set(r.liability[p][0], "4749999.53");  // January: 18,999,998.12
    set(r.s1042_gross, "*OVERFLOW*");
    set(r.form1000_gross, "      1.00");
    EXPECT_EQ(form1042_recompute(r), "Line 5 (JAN TOTAL) exceeds 9,999,999.99.");
    EXPECT_EQ(slot_text(r.month_total[0]), "*OVERFLOW*");
    EXPECT_EQ(slot_text(r.line61_total), "*OVERFLOW*");
    EXPECT_EQ(slot_text(r.line67_balance_due), "*OVERFLOW*");
    EXPECT_EQ(slot_text(r.line68_overpayment), "");  // exact: no overpayment
    // The mark was already in an operand here, so adding a mere 1.00 to it must give the mark
    // again and not 1.00.
    EXPECT_EQ(slot_text(r.line63a_gross), "*OVERFLOW*");

    Record1042 fits{};
    set(fits.liability[0][0], "9999999.99");
    set(fits.line64_deposits, "9999999.99");
    // The largest amount that fits is not an overflow, and deposits equal to the tax leave the
    // balance due blank.
    EXPECT_EQ(form1042_recompute(fits), "");
    EXPECT_EQ(slot_text(fits.line61_total), "9999999.99");
    EXPECT_EQ(slot_text(fits.line67_balance_due), "");

    Record1042S s{};
    set(s.line1_gross, "9999999.99");
    set(s.line2_gross, "      0.01");
    set(s.line1_allowances, "9999999.99");
    // 9999999.99 + 0.01 is 10000000.00, eleven characters for a slot that holds ten.
    EXPECT_EQ(s1042_lines_recompute(s), "Line 3 gross income exceeds 9,999,999.99.");
    EXPECT_EQ(slot_text(s.line1_net_income), "      0.00");
    EXPECT_EQ(slot_text(s.total_gross), "*OVERFLOW*");
    EXPECT_EQ(slot_text(s.total_allowances), "9999999.99");
    EXPECT_EQ(slot_text(s.total_net_income), "      0.01");  // exact, though its gross does not fit

    Record2758 f{};
    set(f.line5a_tax, "      0.01");
    set(f.line5b_credits, "9999999.99");
    // 0.01 - 9999999.99 is -9999999.98. The minus sign takes one of the ten characters, which is
    // why the lower limit has one digit fewer than the upper one.
    EXPECT_EQ(calc_balance_due(f), "Line 5c is below -999,999.99.");
    EXPECT_EQ(slot_text(f.line5c_balance), "*OVERFLOW*");
}

TEST(S1042LinesRecompute, NetIncomeAndTotals) {
    Record1042S r{};
    set(r.line1_gross, "   1000.00");
    set(r.line1_allowances, "    150.00");
    set(r.line1_tax_withheld, "    255.00");
    set(r.line2_gross, "    200.50");
    set(r.line2_tax_withheld, "     60.15");
    s1042_lines_recompute(r);
    EXPECT_EQ(slot_text(r.line1_net_income), "    850.00");
    EXPECT_EQ(slot_text(r.line2_net_income), "    200.50");
    EXPECT_EQ(slot_text(r.total_gross), "   1200.50");
    EXPECT_EQ(slot_text(r.total_allowances), "    150.00");
    EXPECT_EQ(slot_text(r.total_net_income), "   1050.50");
    EXPECT_EQ(slot_text(r.total_tax_withheld), "    315.15");

    Record1042S empty{};
    s1042_lines_recompute(empty);
    EXPECT_EQ(slot_text(empty.line2_net_income), "      0.00");  // written also when 0
    EXPECT_EQ(slot_text(empty.total_net_income), "      0.00");
}

// The codes count as the same only if income code, tax rate and country agree on both lines and
// none of them is blank. Each failing row spoils one of the three and leaves the others equal.
TEST(S1042SameCodes, AllThreeCodesFilledAndEqual) {
    struct Case {
        const char* code1;
        const char* code2;
        const char* rate1;
        const char* rate2;
        const char* country1;
        const char* country2;
        bool same;
    } cases[] = {
        {"12", "12", "30", "30", "UK", "UK", true},
        {"07", "7", "05", "5", "UK", "UK", true},     // codes compared by value
        {"12", "12", "30", "30", "uk", "UK", false},  // country compared with case
        {"12", "13", "30", "30", "UK", "UK", false},
        {"12", "12", "30", "15", "UK", "UK", false},
        {"12", "12", "30", "30", "UK", "CA", false},
        {"", "", "30", "30", "UK", "UK", false},      // blank codes are not the same
        {"12", "12", "__", "__", "UK", "UK", false},
        {"12", "12", "30", "30", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code1 << "/" << c.code2 << " " << c.rate1 << "/"
                                        << c.rate2 << " " << c.country1 << "/" << c.country2);
        Record1042S r{};
        set(r.line1_income_code, c.code1);
        set(r.line2_income_code, c.code2);
        set(r.line1_tax_rate, c.rate1);
        set(r.line2_tax_rate, c.rate2);
        set(r.line1_country_code, c.country1);
        set(r.line2_country_code, c.country2);
        set(r.line1_exemption_code, "0");
        set(r.line2_exemption_code, "1");  // exemption codes are not compared
        EXPECT_EQ(s1042_same_codes(r), c.same);
    }
}

TEST(CalcBalanceDue, Line5aLess5b) {
    struct Case {
        const char* line5a;
        const char* line5b;
        const char* line5c;
    } cases[] = {
        {"   1000.00", "    250.00", " 750.00"},  // "%7.2f", not right-aligned to 10
        {"   1000.00", "   1000.00", ""},
        {"    250.00", "   1000.00", "-750.00"},
        {"   1000.00", "", "1000.00"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // The std::string is needed because two C strings cannot be joined with +.
        SCOPED_TRACE(std::string(c.line5a) + " - " + c.line5b);
        Record2758 r{};
        set(r.line5a_tax, c.line5a);
        set(r.line5b_credits, c.line5b);
        set(r.line5c_balance, "stale");
        calc_balance_due(r);
        EXPECT_EQ(slot_text(r.line5c_balance), c.line5c);
    }
}

}  // namespace
