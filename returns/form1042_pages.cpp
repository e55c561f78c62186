// The Form 1042 control screen: the return's agent block, the record of tax liability month by
// month, and lines 61 to 69 with the preparer, as three field tables over Record1042.

#include "returns/form1042_pages.h"

#include <array>
#include <cstdio>
#include <string>

#include "forms/page.h"
#include "returns/records.h"

namespace {

const std::string kEqualsRule = " " + std::string(74, '=');
const std::string kColumnRule = " " + std::string(23, '-') + "||" + std::string(24, '-') + "||" + std::string(23, '-');

struct Month {
    const char* name;
    const char* upper;
    int last_day;
    int first_line;  // line number of its first period
    int page;        // 1 to 3
    int col, row;    // first column and row of its block
};

constexpr Month kMonths[12] = {
    {"Jan", "JAN", 31, 1, 1, 3, 18},   {"Feb", "FEB", 28, 21, 1, 25, 18}, {"Mar", "MAR", 31, 41, 1, 51, 18},
    {"Apr", "APR", 30, 6, 2, 3, 2},    {"May", "MAY", 31, 11, 2, 3, 8},   {"Jun", "JUN", 30, 16, 2, 3, 14},
    {"Jul", "JUL", 31, 26, 2, 25, 2},  {"Aug", "AUG", 31, 31, 2, 25, 8},  {"Sep", "SEP", 30, 36, 2, 25, 14},
    {"Oct", "OCT", 31, 46, 2, 51, 2},  {"Nov", "NOV", 30, 51, 2, 51, 8},  {"Dec", "DEC", 31, 56, 2, 51, 14},
};

// A month's block: its four deposit periods (ending on the 7th, 15th, 22nd and the last day) and
// its total. Blocks of the second and third column begin each line with " || ".
void month_block(PageBuilder& b, Record1042& r, int m) {
    const Month& mo = kMonths[m];
    std::string bar = mo.col == 3 ? "" : " || ";
    const int ends[4] = {7, 15, 22, mo.last_day};
    char text[40];
    for (int p = 0; p < 4; ++p) {
        if (p == 0) std::snprintf(text, sizeof text, "%2d  %s%4d", mo.first_line, mo.name, ends[0]);
        else std::snprintf(text, sizeof text, "%2d       %2d", mo.first_line + p, ends[p]);
        b.input(mo.col, mo.row + p, b.keep(bar + text), r.liability[p][m], 10);
    }
    std::snprintf(text, sizeof text, "%2d%s TOTAL", mo.first_line + 4, mo.upper);
    int col = mo.col;
    if (!bar.empty()) {
        b.label(col, mo.row + 4, " || ");
        col += 4;
    }
    b.read_only(col, mo.row + 4, b.keep(text), r.month_total[m], 10);
}

std::vector<FieldDef> page1(Record1042& r) {
    PageBuilder b;
    b.label(2, 2, " 1042      ANNUAL WITHHOLDING TAX RETURN FOR U.S. SOURCE INCOME          1997")
        .label(2, 3, "                         OF FOREIGN PERSONS")
        .input(3, 5, "Withholding Agent", r.agent_name, 35)
        .input(58, 5, "IDN", r.agent_idn, 11)
        .input(3, 6, "Street", r.agent_street, 35)
        .input(3, 7, "City  ", r.agent_city, 20)
        .input(31, 7, "State", r.agent_state, 2)
        .input(40, 7, "ZIP", r.agent_zip, 9)
        .input(3, 9, "If you will be liable for returns in the future, check here   : [", r.future_liability_x, 1)
        .label(70, 9, " ]")
        .input(3, 10, "Check here if you made quarter-monthly deposits using 90% rule: [", r.rule90_x, 1)
        .label(70, 10, " ]")
        .input(3, 11, "Enter date final income paid:", r.final_income_date, 8)
        .label(2, 12, kEqualsRule.c_str())
        .label(2, 13, "       Record of Federal Tax Liability (Do not show FTD here)")
        .label(2, 15, " Line  Period  Period   || Line  Period  Period   || Line  Period  Period")
        .label(2, 16, " No   Ending  Liability || No   Ending  Liability || No   Ending  Liability")
        .label(2, 17, kColumnRule.c_str());
    for (int m : {0, 1, 2}) month_block(b, r, m);
    b.label(2, 23, kColumnRule.c_str());
    return b.finish();
}

std::vector<FieldDef> page2(Record1042& r) {
    PageBuilder b;
    for (int m : {3, 4, 5}) month_block(b, r, m);
    b.label(2, 7, kColumnRule.c_str());
    for (int m : {6, 7, 8}) month_block(b, r, m);
    b.label(2, 13, kColumnRule.c_str());
    for (int m : {9, 10, 11}) month_block(b, r, m);
    b.label(2, 19, kEqualsRule.c_str())
        .read_only(3, 20, "61  Total tax liability (add monthly total lines from above)...", r.line61_total, 10)
        .read_only(2, 21, " 62  Number of form(s) 1042-S filed: (1042-S PREPARED:", r.line62_count, 10)
        .label(67, 21, ")")
        .input(3, 22, "  a On magnetic tape", r.line62a_magnetic, 10)
        .input(3, 23, "  b On paper        ", r.line62b_paper, 10);
    return b.finish();
}

std::vector<FieldDef> page3(Record1042& r) {
    PageBuilder b;
    b.label(2, 2, "  Form(s) 1042-S:")
        .read_only(2, 3, "   a Gross income paid", r.s1042_gross, 10)
        .read_only(35, 3, "    b Taxes withheld or assumed", r.s1042_tax, 10)
        .label(2, 4, "  Form(s) 1000:")
        .input(2, 5, "   a Gross income paid", r.form1000_gross, 10)
        .input(35, 5, "    b Taxes withheld or assumed", r.form1000_tax, 10)
        .label(2, 6, " 63  Form(s) 1042-S and 1000:")
        .read_only(3, 7, "  a Gross income paid", r.line63a_gross, 10)
        .read_only(35, 7, "    b Taxes withheld or assumed", r.line63b_tax, 10)
        .label(2, 8, " 64  Total paid by Federal tax deposit (or with a")
        .input(3, 9, "    request for an extension) for 1997......... 64.", r.line64_deposits, 10)
        .input(3, 10, "65  Overpayment applied as cr from 1996 F-1042. 65.", r.line65_credit, 10)
        .read_only(3, 11, "66  Total payments.  Add lines 64 and 65................... 66.", r.line66_payments, 10)
        .read_only(3, 12, "67  If line 61 is larger than line 66, BALANCE DUE......... 67.", r.line67_balance_due, 10)
        .read_only(3, 14, "68  If line 66 is larger than line 61, OVERPAYMENT......... 68.", r.line68_overpayment, 10)
        .label(2, 15, " 69  Apply overpayment on line 68 to (check one):")
        .input(3, 16, "    [", r.credit_x, 1)
        .input(10, 16, " ] Credit on 1997 Form 1042; or [", r.refund_x, 1)
        .label(45, 16, " ] Refund")
        .label(2, 17, kEqualsRule.c_str())
        .label(2, 18, "                    PREPARER INFORMATION")
        .input(3, 19, "Firm's name (or yours if self-employed)", r.preparer_firm, 34)
        .input(3, 20, "Address", r.preparer_address, 34)
        .input(45, 20, "  Zip code", r.preparer_zip, 5)
        .input(61, 20, "-", r.preparer_zip4, 4)
        .input(3, 21, "Check if self-employed [", r.self_employed_x, 1)
        .input(29, 21, " ]         Preparer's SSN", r.preparer_ssn, 11);
    return b.finish();
}

}  // namespace

Form1042Pages form1042_pages(Record1042& r) { return {page1(r), page2(r), page3(r)}; }
