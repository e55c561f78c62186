// prep1042's field hook: each rule with its verdict and what it leaves in the fields.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/test_support.h"
#include "returns/checks.h"
#include "prep/hook.h"
#include "returns/records.h"

namespace {


// The other fields a case needs, set before the field is left.
void none(PrepRecords&) {}
void gross1(PrepRecords& r) { set(r.r1042s.line1_gross, "   1000.00"); }
void gross2(PrepRecords& r) { set(r.r1042s.line2_gross, "   1000.00"); }
void rate30(PrepRecords& r) { gross1(r); set(r.r1042s.line1_tax_rate, "30"); }
void rate0(PrepRecords& r) { gross1(r); set(r.r1042s.line1_tax_rate, "00"); }

struct HookCase {
    const char* what;
    void (*setup)(PrepRecords& r);
    char* (*field)(PrepRecords& r);  // the field the cursor leaves
    const char* typed;     // its text as typed
    int verdict;
    const char* after = nullptr;  // its text afterwards; null: as typed
    char* (*other)(PrepRecords& r) = nullptr;  // another field the rule rewrites
    const char* other_after = nullptr;
};

#define FIELD(expr) [](PrepRecords& r) { return static_cast<char*>(expr); }

const HookCase kCases[] = {
    // Rule 1: Form 2758 line 5b computes line 5c.
    {"5b computes 5c", [](PrepRecords& r) { set(r.r2758.line5a_tax, "   1000.00"); },
     FIELD(r.r2758.line5b_credits), "    250.00", kAcceptRedraw, nullptr,
     FIELD(r.r2758.line5c_balance), " 750.00"},
    {"5a computes 5c as well", [](PrepRecords& r) { set(r.r2758.line5b_credits, "    250.00"); },
     FIELD(r.r2758.line5a_tax), "   1000.00", kAcceptRedraw, nullptr,
     FIELD(r.r2758.line5c_balance), " 750.00"},
    // Rules 2 and 3: item 3 yes or no.
    {"yes alone", none, FIELD(r.r2758.item3_yes_x), "X", kAcceptRedraw},
    {"yes with no", [](PrepRecords& r) { set(r.r2758.item3_no_x, "x"); }, FIELD(r.r2758.item3_yes_x), "X",
     kTwoBoxes},
    {"no with yes", [](PrepRecords& r) { set(r.r2758.item3_yes_x, "X"); }, FIELD(r.r2758.item3_no_x), "x",
     kTwoBoxes},
    {"empty no beside yes", [](PrepRecords& r) { set(r.r2758.item3_yes_x, "X"); }, FIELD(r.r2758.item3_no_x), "",
     kAcceptRedraw},
    {"yes holding Y", none, FIELD(r.r2758.item3_yes_x), "Y", kOnlyX},
    // Rules 4 to 6: item 2b, one reason of three.
    {"final with initial", [](PrepRecords& r) { set(r.r2758.initial_return_x, "X"); },
     FIELD(r.r2758.final_return_x), "X", kTwoBoxes},
    {"change with final", [](PrepRecords& r) { set(r.r2758.final_return_x, "X"); },
     FIELD(r.r2758.change_period_x), "X", kTwoBoxes},
    {"initial with change", [](PrepRecords& r) { set(r.r2758.change_period_x, "x"); },
     FIELD(r.r2758.initial_return_x), "X", kTwoBoxes},
    {"initial alone", none, FIELD(r.r2758.initial_return_x), "x", kAcceptRedraw},
    {"change holding 1", none, FIELD(r.r2758.change_period_x), "1", kOnlyX},
    // Rule 7: item 1 boxes, several may be checked; the no-office box is free.
    {"1042-S box holding Y", none, FIELD(r.r2758.line1_forms[kBox1042S]), "Y", kOnlyX},
    {"two item 1 boxes", [](PrepRecords& r) { set(r.r2758.line1_forms[kBox1042], "X"); },
     FIELD(r.r2758.line1_forms[kBox8804]), "X", kAcceptRedraw},
    {"no-office box", none, FIELD(r.r2758.no_us_office_x), "Y", kAcceptRedraw},
    // Rules 8 and 9: line 69 credit or refund.
    {"credit with refund", [](PrepRecords& r) { set(r.r1042.refund_x, "X"); }, FIELD(r.r1042.credit_x), "X",
     kTwoBoxes},
    {"refund with credit", [](PrepRecords& r) { set(r.r1042.credit_x, "x"); }, FIELD(r.r1042.refund_x), "X",
     kTwoBoxes},
    {"refund alone", none, FIELD(r.r1042.refund_x), "X", kAcceptRedraw},
    {"credit holding Y", none, FIELD(r.r1042.credit_x), "Y", kOnlyX},
    // Rule 10: single boxes of Form 1042.
    {"self-employed holding Y", none, FIELD(r.r1042.self_employed_x), "Y", kOnlyX},
    {"future liability", none, FIELD(r.r1042.future_liability_x), "x", kAcceptRedraw},
    {"90% rule holding 1", none, FIELD(r.r1042.rule90_x), "1", kOnlyX},
    // Rule 11: Form 1042 recomputation.
    {"January last period", [](PrepRecords& r) { set(r.r1042.liability[0][0], "    100.00"); },
     FIELD(r.r1042.liability[3][0]), "     50.00", kAcceptRedraw, nullptr,
     FIELD(r.r1042.month_total[0]), "    150.00"},
    // Every amount a total is made of recomputes the totals, so none is ever left stale.
    {"January first period recomputes", none, FIELD(r.r1042.liability[0][0]),
     "    100.00", kAcceptRedraw, nullptr, FIELD(r.r1042.month_total[0]), "    100.00"},
    {"a June period reaches line 61", [](PrepRecords& r) { set(r.r1042.liability[0][0], "    100.00"); },
     FIELD(r.r1042.liability[1][5]), "     20.50", kAcceptRedraw, nullptr,
     FIELD(r.r1042.line61_total), "    120.50"},
    {"line 64 deposits", none, FIELD(r.r1042.line64_deposits), "    250.00", kAcceptRedraw,
     nullptr, FIELD(r.r1042.line68_overpayment), "    250.00"},
    {"Form 1000 gross", [](PrepRecords& r) { set(r.r1042.s1042_gross, "   1000.00"); },
     FIELD(r.r1042.form1000_gross), "    500.00", kAcceptRedraw, nullptr,
     FIELD(r.r1042.line63a_gross), "   1500.00"},
    {"Form 1000 tax", [](PrepRecords& r) { set(r.r1042.s1042_tax, "    300.00"); },
     FIELD(r.r1042.form1000_tax), "     75.00", kAcceptRedraw, nullptr,
     FIELD(r.r1042.line63b_tax), "    375.00"},
    {"line 65 credit", [](PrepRecords& r) { set(r.r1042.line64_deposits, "    200.00"); },
     FIELD(r.r1042.line65_credit), "     50.00", kAcceptRedraw, nullptr,
     FIELD(r.r1042.line68_overpayment), "    250.00"},
    {"December total", [](PrepRecords& r) { set(r.r1042.liability[2][11], "     10.00"); },
     FIELD(r.r1042.month_total[11]), "", kAcceptRedraw, "     10.00",
     FIELD(r.r1042.line61_total), "     10.00"},
    // Rule 12 (then 17, 18, 24): Form 1042-S line computation.
    {"allowances with code 15", [](PrepRecords& r) { gross1(r); set(r.r1042s.line1_income_code, "15"); },
     FIELD(r.r1042s.line1_allowances), "    150.00", kAcceptRedraw, nullptr,
     FIELD(r.r1042s.line1_net_income), "    850.00"},
    {"line 2 country code", [](PrepRecords& r) { gross2(r); set(r.r1042s.line2_allowances, "    100.00"); },
     FIELD(r.r1042s.line2_country_code), "UK", kAcceptRedraw, nullptr, FIELD(r.r1042s.total_net_income),
     "    900.00"},
    // Rules 13 and 14: income codes.
    {"income code 7", none, FIELD(r.r1042s.line1_income_code), "7", kAcceptRedraw, "07"},
    {"income code 50", none, FIELD(r.r1042s.line1_income_code), "50", kAcceptRedraw},
    {"income code 29", none, FIELD(r.r1042s.line1_income_code), "29", kBadCode},
    {"income code 0", none, FIELD(r.r1042s.line1_income_code), "0", kBadCode, "0"},
    // Codes are read from their whole text, never from the digits they start with.
    {"income code 5a", none, FIELD(r.r1042s.line1_income_code), "5a", kBadCode},
    {"income code A", none, FIELD(r.r1042s.line1_income_code), "A", kBadCode},
    {"rate A", none, FIELD(r.r1042s.line1_tax_rate), "A", kBadCode, "A"},
    {"rate 3x", none, FIELD(r.r1042s.line1_tax_rate), "3x", kBadCode, "3x"},
    {"rate 30, exemption A", rate30, FIELD(r.r1042s.line1_exemption_code), "A", kBadCode},
    {"rate 0, exemption A", rate0, FIELD(r.r1042s.line1_exemption_code), "A", kBadCode},
    {"recipient code 1A", none, FIELD(r.r1042s.recipient_code), "1A", kBadCode, "1A"},
    {"line 2 income code X", none, FIELD(r.r1042s.line2_income_code), "X", kBadCode},
    // A gross that is not a number is not known to be 0: it needs its code.
    {"gross 1,000 without code", none, FIELD(r.r1042s.line1_gross), "     1,000", kNeedCode},
    {"no income code with gross", gross1, FIELD(r.r1042s.line1_income_code), "", kNeedCode},
    {"underscores with gross", gross1, FIELD(r.r1042s.line1_income_code), "__", kNeedCode},
    {"no income code without gross", none, FIELD(r.r1042s.line1_income_code), "", kAcceptRedraw},
    {"line 2 income code 5", none, FIELD(r.r1042s.line2_income_code), "5", kAcceptRedraw, "05"},
    {"no line 2 code with gross 2", gross2, FIELD(r.r1042s.line2_income_code), "", kNeedCode},
    {"no line 2 code with gross 1 only", gross1, FIELD(r.r1042s.line2_income_code), "",
     kAcceptRedraw},
    // Rules 15 and 16: gross income needs its code.
    {"gross without code", none, FIELD(r.r1042s.line1_gross), "   1000.00", kNeedCode},
    {"gross with code", [](PrepRecords& r) { set(r.r1042s.line1_income_code, "07"); }, FIELD(r.r1042s.line1_gross),
     "   1000.00", kAcceptRedraw},
    {"zero gross without code", none, FIELD(r.r1042s.line1_gross), "      0.00", kAcceptRedraw},
    {"gross 2 without code", none, FIELD(r.r1042s.line2_gross), "    500.00", kNeedCode},
    // Rules 17 and 18: allowances only for income codes 15 and 16.
    {"allowances with code 12", [](PrepRecords& r) { gross1(r); set(r.r1042s.line1_income_code, "12"); },
     FIELD(r.r1042s.line1_allowances), "    150.00", kAllowanceCode, ""},
    {"allowances with code 16", [](PrepRecords& r) { gross1(r); set(r.r1042s.line1_income_code, "16"); },
     FIELD(r.r1042s.line1_allowances), "    150.00", kAcceptRedraw},
    {"line 2 allowances without code", gross2, FIELD(r.r1042s.line2_allowances), "     10.00",
     kAllowanceCode, ""},
    {"empty allowances", none, FIELD(r.r1042s.line2_allowances), "", kAcceptRedraw},
    // Rules 19 and 20: tax rates, padded before the test.
    {"rate 5", none, FIELD(r.r1042s.line1_tax_rate), "5", kAcceptRedraw, "05"},
    {"rate 30", none, FIELD(r.r1042s.line1_tax_rate), "30", kAcceptRedraw},
    {"rate 3", none, FIELD(r.r1042s.line1_tax_rate), "3", kBadCode, "03"},
    {"no rate with gross", gross1, FIELD(r.r1042s.line1_tax_rate), "", kNeedCode},
    {"no rate without gross", none, FIELD(r.r1042s.line1_tax_rate), "", kAcceptRedraw},
    {"line 2 rate 40", none, FIELD(r.r1042s.line2_tax_rate), "40", kBadCode},
    // Rules 21 and 22: exemption codes against the rate.
    {"rate 30, exemption 0", rate30, FIELD(r.r1042s.line1_exemption_code), "0", kAcceptRedraw},
    {"rate 30, exemption 1", rate30, FIELD(r.r1042s.line1_exemption_code), "1", kExemptionWithRate},
    {"rate 0, exemption 0", rate0, FIELD(r.r1042s.line1_exemption_code), "0", kBadCode},
    {"rate 0, exemption 4", rate0, FIELD(r.r1042s.line1_exemption_code), "4", kAcceptRedraw},
    {"exemption 6", rate0, FIELD(r.r1042s.line1_exemption_code), "6", kBadCode},
    {"no exemption with gross", gross1, FIELD(r.r1042s.line1_exemption_code), "", kNeedCode},
    {"line 2 rate 30, exemption 1", [](PrepRecords& r) { set(r.r1042s.line2_tax_rate, "30"); },
     FIELD(r.r1042s.line2_exemption_code), "1", kExemptionWithRate},
    // Rules 23 and 24: country codes.
    {"country uk", none, FIELD(r.r1042s.line1_country_code), "uk", kAcceptRedraw},
    {"country US", none, FIELD(r.r1042s.line1_country_code), "US", kBadCode},
    {"no country with gross", gross1, FIELD(r.r1042s.line1_country_code), "", kNeedCode},
    {"no country without gross", none, FIELD(r.r1042s.line1_country_code), "", kAcceptRedraw},
    {"line 2 country US", none, FIELD(r.r1042s.line2_country_code), "US", kBadCode},
    // Rule 25: recipient code.
    {"recipient code 7", none, FIELD(r.r1042s.recipient_code), "7", kAcceptRedraw, "07"},
    {"recipient code 19", none, FIELD(r.r1042s.recipient_code), "19", kAcceptRedraw},
    {"recipient code 12", none, FIELD(r.r1042s.recipient_code), "12", kBadCode},
    {"recipient code 0", none, FIELD(r.r1042s.recipient_code), "0", kBadCode},
    {"no recipient code with gross 2", gross2, FIELD(r.r1042s.recipient_code), "", kNeedCode},
    {"no recipient code without income", none, FIELD(r.r1042s.recipient_code), "", kAcceptRedraw},
    // Rule 26: recipient identification, an SSN or an EIN.
    {"SSN", gross1, FIELD(r.r1042s.recipient_idn), "234-56-7890", kAcceptRedraw},
    {"EIN", gross1, FIELD(r.r1042s.recipient_idn), "12-3456789", kAcceptRedraw},
    {"listed SSN", gross1, FIELD(r.r1042s.recipient_idn), "123-45-6789", kBadIdn},
    {"area 987", gross1, FIELD(r.r1042s.recipient_idn), "987-65-4321", kBadIdn},
    {"area 666", gross1, FIELD(r.r1042s.recipient_idn), "666-12-3456", kBadIdn},
    {"EIN prefix 00", gross1, FIELD(r.r1042s.recipient_idn), "00-1234567", kBadIdn},
    {"no IDN with income", gross1, FIELD(r.r1042s.recipient_idn), "", kNeedCode},
    {"IDN after a blank: the blank dropped", gross1, FIELD(r.r1042s.recipient_idn), " 12-3456789",
     kAcceptRedraw, "12-3456789"},
    {"IDN after blanks checked as usual", gross1, FIELD(r.r1042s.recipient_idn), "  12-345", kBadIdn,
     "12-345"},
    {"any IDN without income", none, FIELD(r.r1042s.recipient_idn), "garbage", kAcceptRedraw},
    // Rule 27: the recipient's name and address with income.
    {"no last name", gross1, FIELD(r.r1042s.recipient_last_name), "", kNeedEntry},
    {"no street", gross2, FIELD(r.r1042s.recipient_street), "", kNeedEntry},
    {"no city", gross1, FIELD(r.r1042s.recipient_city), "___", kNeedEntry},
    {"no country", gross1, FIELD(r.r1042s.recipient_country), "", kNeedEntry},
    {"last name", gross1, FIELD(r.r1042s.recipient_last_name), "SMITH", kAcceptRedraw},
    {"no last name without income", none, FIELD(r.r1042s.recipient_last_name), "", kAcceptRedraw},
    // Fields without a rule.
    {"no first name", gross1, FIELD(r.r1042s.recipient_first_name), "", kAcceptRedraw},
    {"agent name", none, FIELD(r.r1042.agent_name), "ACME", kAcceptRedraw},
};

TEST(FormHook, Rules) {
    for (const HookCase& c : kCases) {
        SCOPED_TRACE(c.what);
        PrepRecords r{};
        c.setup(r);
        char* field = c.field(r);
        std::strcpy(field, c.typed);
        std::string told;
        EXPECT_EQ(form_hook(r, told, nullptr, field, int(std::strlen(c.typed)), 0), c.verdict);
        EXPECT_STREQ(field, c.after ? c.after : c.typed);
        if (c.other) {
            EXPECT_STREQ(c.other(r), c.other_after);
        }
    }
}

}  // namespace
