// Printing Forms 1042-S and 1042, the print commands of the menus and the recipient labels.

#include "prep/print_forms.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "returns/checks.h"
#include "platform/files.h"
#include "prep/commands.h"
#include "returns/compute.h"
#include "returns/records.h"
#include "prep/return_file.h"
#include "returns/current_return.h"
#include "toolkit/line_edit.h"
#include "toolkit/msgbox.h"
#include "toolkit/printer.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"
#include "prep/prep_context.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Form 1042-S: one copy. The data block is the record with the texts built for the print.

struct CopyPrint {
    // A copy of the record in memory, so recomputing totals for the print leaves the one on screen
    // as typed.
    Record1042S rec;
    // The layout prints 35 characters of this; the 36th byte is the closing zero that copy_text
    // keeps.
    char recipient_name[36];  // first name, one blank, last name
    char copy_name[8];
    char copy_line1[32];
    char copy_line2[32];
};

// F and V give places relative to CopyPrint, F inside its rec and V for the texts beside it, so
// both copy layouts must be printed with the address of a whole CopyPrint and not of a bare
// Record1042S. F is defined again further down for Record1042.
#define F(member, width) PL_FIELD(CopyPrint, rec.member, width)
#define V(member) PL_VALUE(CopyPrint, member)
constexpr auto S = pl_send;
constexpr auto C = pl_code;
constexpr auto T = pl_text;
constexpr auto B = pl_blanks;
constexpr PrintItem U(int n) { return pl_run(n, '_'); }
constexpr PrintItem E = pl_end();

// Lines 10 and 11: one income line of the table.
#define INCOME_LINE(start, n)                                                                        \
    T(start), F(line##n##_income_code, 2), T("__|___"), F(line##n##_gross, 10), T("____|"), U(8),    \
        F(line##n##_allowances, 10), U(8), T("|_____"), F(line##n##_net_income, 10), T("______|___"), \
        F(line##n##_tax_rate, 2), T("___|____"), F(line##n##_exemption_code, 1), T("____|"), U(8),   \
        F(line##n##_tax_withheld, 10), T("_______|__"), F(line##n##_country_code, 2), T("____|"), E

// Lines 1 to 28 of every copy.
#define COPY_LINES_1_TO_28                                                                              \
    /* 1 */ S(pc::bold_on), T(" Form 1042-S   "), C(pc::cond_on), T(" "), C(pc::cond_off),                \
        T(" | FOREIGN PERSON'S U.S. SOURCE INCOME   1997  | OMB No 1545-0096"), E,                          \
        /* 2 */ B(14), C(pc::cond_on), T(" "), C(pc::cond_off), T("  |"), B(8), T("SUBJECT TO WITHHOLDING"), \
        B(15), T("| "), V(copy_name), E,                                                                  \
        /* 3 */ S(pc::bold_off), S(pc::cond_on), T("Department of the Treasury"), C(pc::cond_off),          \
        C(pc::bold_on), T(" |"), B(45), T("|"), C(pc::bold_off), C(pc::cond_on), V(copy_line1),           \
        C(pc::cond_off), E,                                                                               \
        /* 4 */ S(pc::cond_on), T("Internal Revenue Service  "), C(pc::cond_off), C(pc::bold_on), T(" |"),  \
        B(45), T("|"), C(pc::bold_off), C(pc::cond_on), V(copy_line2), E,                                 \
        /* 5 */ B(21), T("For Paperwork Reduction Act Notice, see separate instructions for Forms 1042 and 1042-S"), E, \
        /* 6 */ U(133), E,                                                                                \
        /* 7 */ T("|    |  (a) |        (b)      |         (c)              |        (d)          |   (e)  |   (f)   |           (g)           |  (h)  |"), E, \
        /* 8 */ T("|Line|Income|Gross income paid|Withholding allowances    |    Net income       |Tax rate|Exemption|U.S. Federal tax withheld|Country|"), E, \
        /* 9 */ S(pc::ul_on),                                                                             \
        T("|    | Code |                 |(for income code 15 only) |(col(b) minus col(c))|  (%)   |  code   |(net of any tax released)| code  |"), E, \
        /* 10 */ S(pc::ul_off), INCOME_LINE("| 1  |__", 1),                                                \
        /* 11 */ INCOME_LINE("| 2  |__", 2),                                                               \
        /* 12 */ S(pc::ul_on), T("| 3  |Total |___"), F(total_gross, 10), T("____|"), U(8),                \
        F(total_allowances, 10), U(8), T("|_____"), F(total_net_income, 10), C(pc::ul_on),                \
        T("______|////////|/////////|"), U(8), F(total_tax_withheld, 10), C(pc::ul_on),                   \
        T("_______|////////"), E,                                                                         \
        /* 13 */ S(pc::ul_on), T("| 4   Recipient code (see instructions > "), F(recipient_code, 2),        \
        C(pc::ul_on), U(28), C(pc::ul_off), T("| 9 WITHHOLDING AGENT'S name and address (including ZIP code)"), E, \
        /* 14 */ S(pc::ul_off), T("| 5   Recipient's U.S. taxpayer"), B(40), T("|   (as shown on Form 1042)"), E, \
        /* 15 */ S(pc::ul_on), T("|     identification number, if any > ___"), F(recipient_idn, 11),        \
        C(pc::ul_on), U(19), T("|"), E,                                                                   \
        /* 16 */ T("| 6   Account number (optional) > _______"), F(account_number, 11), C(pc::ul_on), U(19), \
        C(pc::ul_off), T("|"), B(15), F(agent_name, 35), E,                                               \
        /* 17 */ S(pc::ul_off), T("| 7   RECIPIENT'S name (first name, initial, and last name), street    |"), \
        B(15), F(agent_street, 35), E,                                                                    \
        /* 18 */ T("|     address, city, province or state, postal code, and country       |"), B(15),            \
        F(agent_city, 20), T(" "), F(agent_state, 2), T(" "), F(agent_zip, 9), E,                         \
        /* 19 */ T("|"), B(70), T("|"), U(60), E,                                                          \
        /* 20 */ T("|"), B(70), T("| 10 Withholding agent's taxpayer identification number (TIN)"), E,    \
        /* 21 */ T("|"), B(19), PL_FIELD(CopyPrint, recipient_name, 35), B(16), T("|"), U(15),             \
        F(agent_idn, 11), U(34), E,                                                                       \
        /* 22 */ T("|"), B(19), F(recipient_street, 40), B(11),                                            \
        T("| 11 PAYER'S name & TIN(if different from withholding agent's"), E,                            \
        /* 23 */ T("|"), B(19), F(recipient_city, 25), T(" "), F(recipient_state, 2), T(" "),              \
        F(recipient_postal_code, 9), B(13), T("|"), B(15), F(payer_name, 33), E,                          \
        /* 24 */ T("|"), B(19), F(recipient_province, 16), B(35), T("|"), U(15), F(payer_idn, 11), U(33), E, \
        /* 25 */ T("|"), B(70), T("| 12 State income tax withheld"), E,                                    \
        /* 26 */ S(pc::ul_on), T("|"), B(70), C(pc::ul_off), T("|"), U(16), F(state_tax_withheld, 10),     \
        U(33), E,                                                                                         \
        /* 27 */ T("| 8  Recipient's country of residence for tax purposes,see instructions| 13 Payer's state tax number     |      14 Name of state"), E, \
        /* 28 */ T("|"), U(20), F(recipient_country, 20), U(30), T("|"), U(14), F(payer_state_tax_no, 11),  \
        U(8), T("|__"), F(state_name, 22), T("_"), E

// Copy A carries the Void box; the others only the Corrected box. Condensed pitch, on since
// line 4, goes off after line 29.
constexpr PrintItem kCopyA[] = {
    COPY_LINES_1_TO_28,
    /* 29 */ T("["), F(void_x, 1), T("] VOID  CORRECTED ["), F(corrected_x, 1), T("]"), B(89),
    T("Form 1042-S (1997)"), E, S(pc::cond_off),
};
constexpr PrintItem kCopyOther[] = {
    COPY_LINES_1_TO_28,
    /* 29 */ T("["), F(corrected_x, 1), T("] CORRECTED (if checked)"), B(85), T("Form 1042-S (1997)"), E,
    S(pc::cond_off),
};
#undef INCOME_LINE
#undef COPY_LINES_1_TO_28
#undef F
#undef V

// The copy set: the copy's texts and the separator sent after it.
struct CopyRow {
    // The texts are also keys: name "Copy A" picks the layout with the Void box, and line1 "for
    // Recipient" picks the recipient's copies. A change of wording here has to be made in those
    // comparisons too.
    const char* name;
    const char* line1;
    const char* line2;
    // A pointer to the member rather than the code itself: it is looked up in the current
    // printer's codes at the moment of printing, so a printer type chosen later takes effect.
    std::string PrinterCodes::*after;
};
// The order and the separators together pair the copies on pages: A and E, then C and D, each pair
// closed by a form feed. Copy B comes last with a line end, which leaves its page open for
// whatever the caller adds before its own form feed.
constexpr CopyRow kCopySet[] = {
    {"Copy A", "To Internal Revenue Service", "", pc::crlf},
    {"Copy E", "for Withholding Agent", "", pc::ff},
    {"Copy C", "for Recipient", "Attach to Federal tax return", pc::crlf},
    {"Copy D", "for Recipient", "Attach to state tax return", pc::ff},
    {"Copy B", "for Recipient", "", pc::crlf},
};

// The explanation of codes: 38 lines at 8 lines per inch in condensed pitch.
constexpr PrintItem kCodesPage[] = {
    S(pc::cond_on), S(pc::lpi8),
    T("Explanation of Codes"), E,
    E,
    T("Column (a). - Income code."), E,
    T("Code"), B(14), T("Type of income"), E,
    T(" 01  Interest paid by U.S. obligors-general"), B(18),
    T("27  Publicly traded partnership distributions subject to IRC section 1446"), E,
    E,
    T(" 02  Interest on real property mortgages"), B(21), T("28  Gambling winnings"), E,
    T(" 03  Interest paid to controlling foreign corporations       50  Other income"), E,
    T(" 04  Interest paid by foreign corporations (U.S. agents)"), E,
    T(" 05  Interest on tax-free covenant bonds"), B(21),
    T("Column (f). - Exemption code (applies if the tax rate entered in"), E,
    T(" 06  Dividends paid by U.S. corporations - general"), B(60), T("column (e) is 0%)."), E,
    T(" 07  Dividends paid by U.S. subsidiaries to foreign"), B(10), T("Code"), B(23),
    T("Authority for Exemption"), E,
    T("     parent corporations"), B(39), T("1  Income effectively connected with a U.S. trade or business"), E,
    T(" 08  Dividends paid by foreign corporations"), B(20),
    T("2  Exempt under an Internal Revenue Code section"), E,
    T(" 09  Capital gains"), B(45), T("3  Income is not from U.S. sources**"), E,
    T(" 10  Industrial royalties"), B(38), T("4  Exempt under tax treaty"), E,
    T(" 11  Motion picture or television copyright royalties"), E,
    T(" 12  Other royalties"), B(41), T("Line 4. - Recipient code."), E,
    T("     (e.g., copyright, recording, publishing)"), B(16), T("Code"), B(23), T("Type of Recipient"), E,
    T(" 13  Real property income and natural resources royalties     01  Individual*"), E,
    T(" 14  Pensions, annuities, alimony, and/or insurance premiums  02  Corporation*"), E,
    T(" 15  Scholarship or fellowship grants"), B(25), T("03  Partnership*"), E,
    T(" 16  Compensation for independent personal services*"), B(10), T("04  Fiduciary"), E,
    T(" 17  Compensation for dependent personal services*"), B(12), T("05  Nominee"), E,
    T(" 18  Compensation for teaching*"), B(31), T("06  Government or International Organization"), E,
    T(" 19  Compensation during training*"), B(28), T("07  Tax-Exempt Organization (IRS section 501(a))"), E,
    T(" 20  Earnings as an artist or athlete"), B(25), T("08  Private Foundation"), E,
    T(" 24  Real estate investment trust (REIT) distributions of     09  Artist or athlete"), E,
    T("     capital gains"), B(44), T("19  Other"), E,
    T(" 25  Trust distributions subject to IRC section 1445"), B(10), T("20  Type of recipient unknown"), E,
    T(" 26  Unsevered growing crops and timber distributions by a"), E,
    T("     trust subject to IRC section 1445"), E,
    E,
    T("     *If compensations covered under Income Codes 16-19 are directly attributable to the recipient's occupation as an artist or"), E,
    T("      athlete, Income Code 20 should be used.  Also, wherever appropriate, Recipient Code 09 should be used instead of Recipient"), E,
    T("      Code 01(individual), 02(corporation), or 03(partnership)."), E,
    E,
    T("     **Income that is not from U.S. sources received by a nonresident alien is not taxable and should not be reported on Form 1042-S."), E,
    S(pc::cond_off), S(pc::lpi6),
};

// Cuts text to size - 1 characters and fills the rest with zeros, so dst is closed by at least one
// zero and keeps nothing of a longer text before it. "Copy A" in 8 bytes gives six characters and
// two zeros. The size must be at least 1, as size - 1 would wrap around at 0.
void copy_text(char* dst, std::size_t size, std::string_view text) {
    std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(dst, text.data(), n);
    std::memset(dst + n, 0, size - n);
}

// ---------------------------------------------------------------------------------------------
// Form 1042.

#define F(member, width) PL_FIELD(Record1042, member, width)
// One item without a line end, so that the head and the tail can both use it and add their own E.
constexpr PrintItem kRule = T(" ==========================================================================");
constexpr PrintItem kHead1042[] = {
    /* 1 */ S(pc::bold_on), T(" 1042      ANNUAL WITHHOLDING TAX RETURN FOR U.S. SOURCE INCOME"), B(11), T("1997"), E,
    /* 2 */ B(25), T("OF FOREIGN PERSONS"), E,
    /* 3 */ S(pc::bold_off), S(pc::crlf), T(" Withholding Agent "), F(agent_name, 35), T("  Taxpayer IDN "),
    F(agent_idn, 11), E,
    /* 4 */ T(" Address"), B(11), F(agent_street, 35), E,
    /* 5 */ T(" City,St, & ZIP    "), F(agent_city, 20), T(","), F(agent_state, 2), T(" "), F(agent_zip, 9), E,
    /* 6 */ S(pc::crlf), T(" If you will be liable for returns in the future, check here   : [ "),
    F(future_liability_x, 1), T(" ]"), E,
    /* 7 */ T(" Check here if you made quarter-monthly deposits using 90% rule: [ "), F(rule90_x, 1), T(" ]"), E,
    /* 8 */ T(" Enter date final income paid: "), F(final_income_date, 8), E,
    /* 9 */ kRule, E,
    /* 10 */ T("       Record of Federal Tax Liability (Do not show FTD here)"), E,
    /* 11 */ S(pc::crlf), T(" Line  Period  Period   || Line  Period  Period   || Line  Period  Period"), E,
    /* 12 */ T(" No   Ending  Liability || No   Ending  Liability || No   Ending  Liability"), E,
};
// Line 13, repeated before each month row of the block.
constexpr PrintItem kLiabilitySeparator[] = {
    T(" "), pl_run(23, '-'), T("||"), pl_run(24, '-'), T("||"), pl_run(23, '-'), E,
};
// Follows the liability block, whose lines are numbered 1 to 60, hence the start at 61. It ends
// with the form feed itself, so print_1042 sends no page end of its own.
constexpr PrintItem kTail1042[] = {
    /* 37 */ kRule, E,
    /* 38 */ T(" 61  Total tax liability (add monthly total lines from above)... "), F(line61_total, 10), E,
    /* 39 */ T(" 62  Number of form(s) 1042-S filed:"), E,
    /* 40 */ T("   a On magnetic tape: "), F(line62a_magnetic, 10), T("   b On paper "), F(line62b_paper, 10), E,
    /* 41 */ T(" 63  Form(s) 1042-S and 1000:"), E,
    /* 42 */ T("   a Gross income paid "), F(line63a_gross, 10), T("   b Taxes withheld or assumed "),
    F(line63b_tax, 10), E,
    /* 43 */ T(" 64  Total paid by Federal tax deposit (or with a"), E,
    /* 44 */ T("     request for an extension) for 1997......... 64. "), F(line64_deposits, 10), E,
    /* 45 */ T(" 65  Overpayment applied as cr from 1996 F-1042. 65. "), F(line65_credit, 10), E,
    /* 46 */ T(" 66  Total payments.  Add lines 64 and 65................... 66. "), F(line66_payments, 10), E,
    /* 47 */ T(" 67  If line 61 is larger than line 66, BALANCE DUE......... 67. "), F(line67_balance_due, 10), E,
    /* 48 */ T(" 68  If line 66 is larger than line 61, OVERPAYMENT......... 68. "), F(line68_overpayment, 10), E,
    /* 49 */ T(" 69  Apply overpayment on line 68 to (check one):"), E,
    /* 50 */ T("     [ "), F(credit_x, 1), T(" ] Credit on 1997 Form 1042; or [ "), F(refund_x, 1), T(" ] Refund"), E,
    /* 51 */ kRule, E,
    /* 52 */ S(pc::bold_on), S(pc::crlf), B(26), T("PREPARER INFORMATION"), E,
    /* 53 */ S(pc::bold_off), T(" Firm's name (or yours if self-employed) "), F(preparer_firm, 34), E,
    /* 54 */ T(" Address "), F(preparer_address, 34), T(" Zip code "), F(preparer_zip, 5), T("-"),
    F(preparer_zip4, 4), E,
    /* 55 */ T(" Check if self-employed [ "), F(self_employed_x, 1), T(" ]"), B(9), T("Preparer's SSN "),
    F(preparer_ssn, 11), E,
    S(pc::ff),
};
#undef F

// The month table of the liability block: three columns of four months; each month is four
// period lines and its total line, numbered down the columns.
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// February has 28 days because the form is for 1997. The entry is the day shown for a month's
// fourth period.
constexpr int kMonthLastDay[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// The ending days of a month's first three periods; the fourth ends on the month's last day and
// comes from kMonthLastDay.
constexpr int kPeriodEnd[3] = {7, 15, 22};

// The items hold bare pointers into the strings of texts, so the two belong together: a copied
// layout would still point into the strings of the first one, and texts may not grow or change
// once items refer to it.
struct Form1042Layout {
    std::vector<std::string> texts;  // the cell texts the items point into
    std::vector<PrintItem> items;
};

// Built at the first call and then kept for the rest of the run, which is what lets
// form1042_layout hand out a span over its items.
const Form1042Layout& form1042_layout_data() {
    static const Form1042Layout layout = [] {
        Form1042Layout l;
        // Exactly the number of cells made below: 4 groups of 5 rows with 3 columns are 60.
        // Without the room set aside, a growing vector would move its strings and leave the
        // pointers already stored in items dangling.
        l.texts.reserve(3 * 20);
        l.items.assign(std::begin(kHead1042), std::end(kHead1042));
        // A group is one band of the table across the page: group 0 holds Jan, May and Sep, group
        // 3 holds Apr, Aug and Dec.
        for (int group = 0; group < 4; ++group) {
            l.items.insert(l.items.end(), std::begin(kLiabilitySeparator), std::end(kLiabilitySeparator));
            // Rows 0 to 3 are the month's periods and row 4 its total.
            for (int p = 0; p < 5; ++p) {
                for (int col = 0; col < 3; ++col) {
                    // Months run down the columns, four to each: column 2 in group 1 gives 2 * 4 +
                    // 1 = 9, which is Oct.
                    int m = col * 4 + group;  // 0-based month
                    // Each column takes 20 numbers and each month 5 of them. The first row of Oct
                    // is 2 * 20 + 1 * 5 + 0 + 1 = 46, and the last total, that of Dec, is 40 + 15
                    // + 4 + 1 = 60.
                    int line_no = col * 20 + group * 5 + p + 1;
                    char cell[32];
                    // The bars stand before the second and third cell. With them both kinds of
                    // cell are 16 characters long (3 + 3 + 5 + 4 + 1 for a period, 3 + 3 + 3 + 7
                    // for a total), so the amounts stay under one another.
                    const char* sep = col == 0 ? "" : " ||";
                    std::size_t offset;
                    if (p < 4) {
                        int day = p < 3 ? kPeriodEnd[p] : kMonthLastDay[m];
                        // The month's name stands on its first period line; the other three get
                        // five blanks in its place to hold the column.
                        std::snprintf(cell, sizeof cell, "%s%3d%s%4d ", sep, line_no,
                                      p == 0 ? (std::string("  ") + kMonthNames[m]).c_str() : "     ", day);
                        // The amounts lie period by period, with twelve months of 11 bytes in
                        // each. The second period of Mar has p = 1 and m = 2, so it starts (12 +
                        // 2) * 11 = 154 bytes into liability. A change to the shape of that member
                        // has to be followed here.
                        offset = offsetof(Record1042, liability) + std::size_t(p * 12 + m) * 11;
                    } else {
                        std::string upper = kMonthNames[m];
                        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
                        std::snprintf(cell, sizeof cell, "%s%3d%s TOTAL ", sep, line_no, upper.c_str());
                        // The totals are one row of twelve 11-byte amounts, so the month alone
                        // gives the place.
                        offset = offsetof(Record1042, month_total) + std::size_t(m) * 11;
                    }
                    l.texts.emplace_back(cell);
                    // The pointer is taken from the string inside texts and not from cell, which
                    // is overwritten for the next cell and gone after the loop.
                    l.items.push_back(pl_text(l.texts.back().c_str()));
                    // Of the 11 bytes of an amount, 10 are printed.
                    l.items.push_back(pl_field_at(offset, 11, 10));
                }
                // The line ends after its three cells, not after each one.
                l.items.push_back(pl_end());
            }
        }
        // The separator stands above each group but not below the last; there the tail begins with
        // its own rule.
        l.items.insert(l.items.end(), std::begin(kTail1042), std::end(kTail1042));
        return l;
    }();
    return layout;
}

// ---------------------------------------------------------------------------------------------
// The commands.

std::string trimmed_file_name(PrepContext& ctx) {
    std::string name(slot_text(ctx.current.file_name));
    // Takes out every blank, also one in the middle: "AB C" becomes "ABC".
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
}

// Opens the .J97 file of the return for the records to print; the disk-error box when it cannot.
bool open_forms_file(PrepContext& ctx) {
    // On success the file stays open, and the caller has to end with s1042_close on every way out.
    if (s1042_open_existing(ctx, trimmed_file_name(ctx).c_str())) return true;
    box_disk_error();
    return false;
}

// Keeps the answer between 1 and n: with 5 forms, 9 becomes 5 and 0 becomes 1. The lower limit is
// applied last, so with n = 0 the result is 1 and a loop from first to n makes no pass.
int first_record_in(int n) {
    int first = ask_first_record();
    if (first > n) first = n;
    if (first < 1) first = 1;
    return first;
}

// The pause window of the two print commands; closed when the command ends.
struct PauseWindow {
    // The window's handle, owned by this object. It must not be copied, or the window would be
    // closed twice.
    int h;
    PauseWindow() {
        h = win_open(15, 13, 50, 2, kFrameSingle, "", toolkit().video.normal, toolkit().video.reverse);
        win_puts(h, 2, 1, "Press SPACEBAR to pause; ANY KEY to continue.");
        win_puts(h, 2, 2, "Press ESCAPE to abort and terminate print cycle.");
        win_show(h);
    }
    // Closing in the destructor covers the early returns of the print commands as well as their
    // normal end.
    ~PauseWindow() { win_close(h); }
};

}  // namespace

// The spans returned here and below refer to tables that last for the whole run, so the prepared
// layouts may keep using them.
std::span<const PrintItem> form1042s_copy_layout(bool copy_a) {
    if (copy_a) return kCopyA;
    return kCopyOther;
}
std::span<const PrintItem> codes_page_layout() { return kCodesPage; }
std::span<const PrintItem> form1042_layout() { return form1042_layout_data().items; }

namespace {

// The record as printed: its totals recomputed from the lines printed, and the recipient's name.
// A form's five copies share it; only the copy's own lines change between them.
void prepare_copy(const PrepContext& ctx, CopyPrint& copy) {
    copy.rec = ctx.rec.r1042s;
    // Works on the copy's totals alone. It has to run after the record is copied in, which would
    // overwrite its results.
    s1042_lines_recompute(copy.rec);
    std::string name = std::string(slot_text(copy.rec.recipient_first_name)) + " " +
                       std::string(slot_text(copy.rec.recipient_last_name));
    // A name of more than 35 characters loses its end here; the print would have no room for it.
    copy_text(copy.recipient_name, sizeof copy.recipient_name, name);
}

// Expects a copy that prepare_copy has filled and changes nothing but its three copy texts, so one
// CopyPrint can go through here again and again for the same form.
int print_prepared_copy(CopyPrint& copy, const char* copy_name, const char* copy_line1, const char* copy_line2) {
    copy_text(copy.copy_name, sizeof copy.copy_name, copy_name);
    copy_text(copy.copy_line1, sizeof copy.copy_line1, copy_line1);
    copy_text(copy.copy_line2, sizeof copy.copy_line2, copy_line2);
    // Made ready once for the run: every form prints five copies.
    static PreparedLayout copy_a(form1042s_copy_layout(true)), copy_other(form1042s_copy_layout(false));
    // The name decides the layout: exactly "Copy A" gets the one with the Void box, any other text
    // the one without. The result is nonzero when the copy was printed.
    return (std::strcmp(copy_name, "Copy A") == 0 ? copy_a : copy_other).print(&copy);
}

// The copies of kCopySet that `want` takes, each followed by its line or page end.
template <class Want>
int print_copies(PrepContext& ctx, Want want) {
    // Prints from the record now in ctx.rec.r1042s, prepared once before the loop. Returns 1 when
    // all the wanted copies went out, and 0 at the first one that fails, leaving out the rest.
    CopyPrint copy{};
    prepare_copy(ctx, copy);
    for (const CopyRow& row : kCopySet) {
        if (!want(row)) continue;
        // Asked again before each copy, so a printer that is no longer ready stops the set between
        // two copies.
        if (!prn_ready()) return 0;
        if (!print_prepared_copy(copy, row.name, row.line1, row.line2)) return 0;
        // prn_puts answers the other way round from the print functions: nonzero means that it
        // failed.
        if (prn_puts(toolkit().prn.codes.*row.after)) return 0;
    }
    return 1;
}

}  // namespace

// Prints one copy with the caller's own texts. No line or page end is sent after it, unlike in
// print_copies, so that is left to the caller.
int print_1042s_copy(PrepContext& ctx, const char* copy_name, const char* copy_line1, const char* copy_line2) {
    if (!prn_ready()) return 0;
    CopyPrint copy{};
    prepare_copy(ctx, copy);
    return print_prepared_copy(copy, copy_name, copy_line1, copy_line2);
}

// Makes three pages: copies A and E, copies C and D, then Copy B with the explanation of codes.
// The codes must come straight after the copies, since Copy B has left its page open, and the form
// feed here closes it.
int print_1042s_set(PrepContext& ctx) {
    if (!print_copies(ctx, [](const CopyRow&) { return true; })) return 0;
    if (!print_codes_page()) return 0;
    return prn_puts(toolkit().prn.codes.ff) ? 0 : 1;
}

int print_1042s_recipient_copies(PrepContext& ctx) {
    // Takes copies C, D and B by their common first line. C and D fill one page; B stands alone on
    // the next, without the codes, and the form feed below ends it.
    if (!print_copies(ctx, [](const CopyRow& row) { return std::strcmp(row.line1, "for Recipient") == 0; }))
        return 0;
    return prn_puts(toolkit().prn.codes.ff) ? 0 : 1;
}

int print_codes_page() {
    if (!prn_ready()) return 0;
    // The page has no fields, so it is printed without a record. It sends no page end either;
    // print_1042s_set adds that.
    static PreparedLayout codes_page(codes_page_layout());
    return codes_page.print();
}

int ask_first_record() {
    int h = win_open(17, 8, 46, 3, kFrameSingle, "", toolkit().video.normal, toolkit().video.reverse);
    win_puts(h, 2, 2, " Enter number of first record to print: ");
    win_show(h);
    // Four digits and the closing zero, with 1 offered as the answer.
    char buf[5] = "1";
    int key = line_edit(buf, 4, 0, toolkit().video.normal, 0);
    win_close(h);
    // Esc does not cancel the printing: it counts as 1 and starts with the first form.
    if (key == kKeyEsc) return 1;
    // Text that is no number gives 0. The value is not checked against the number of forms here;
    // first_record_in does that.
    return std::atoi(buf);
}

// Leaves the window open and its handle in ctx.form_print.progress_window, where the caller must
// close it before the next call replaces the handle.
void show_print_progress(PrepContext& ctx, const char* text) {
    std::string line = text;
    // Fills the line with dots to 76 characters: "Printing form # 3 of 12" has 23 and gets 53 of
    // them. A longer text is left as it is.
    if (line.size() < 76) line.append(76 - line.size(), '.');
    ctx.form_print.progress_window = win_open(1, 1, 80, 3, kFrameSingle, "", toolkit().video.normal,
                                              toolkit().video.reverse);
    win_puts(ctx.form_print.progress_window, 2, 2, line);
    win_show(ctx.form_print.progress_window);
    cursor_type(0);
    cursor_type(1);
}

int print_1042s_file(PrepContext& ctx) {
    int n = ctx.rec.r1042.form_count;
    // A return without Forms 1042-S counts as printed: no file is opened and no question asked.
    if (n <= 0) return 1;
    if (!open_forms_file(ctx)) return 0;
    // Asked after the file is open, so the user gets no question when there is nothing that could
    // be read.
    int first = first_record_in(n);
    int result = 1;
    for (int i = first; i <= n; ++i) {
        // The form read becomes the one in ctx.rec.r1042s, from which print_1042s_set prints.
        // Forms are counted from 1, so the loop includes n.
        s1042_read(ctx, i);
        char text[64];
        std::snprintf(text, sizeof text, "Printing form # %d of %d", i, n);
        show_print_progress(ctx, text);
        int ok = print_1042s_set(ctx);
        // Closed before the result is looked at, so a failed set does not leave its progress
        // window on screen; -1 then marks that none is open.
        win_close(ctx.form_print.progress_window);
        ctx.form_print.progress_window = -1;
        if (!ok) {
            result = 0;
            // Leaves the loop instead of returning, so that the file is still closed below.
            break;
        }
    }
    s1042_close(ctx);
    return result;
}

int print_1042(PrepContext& ctx) {
    // Unlike the Form 1042-S print, this recomputes the record in memory itself, so the totals on
    // screen may change with it.
    form1042_recompute(ctx.rec.r1042);  // the totals printed are those of the lines printed
    return print_layout(form1042_layout(), &ctx.rec.r1042);
}

void print_this_form(PrepContext& ctx) {
    prn_command([&ctx] {
        if (!prn_ready()) return;
        PauseWindow pause;
        // The Form 1042-S goes first when both flags are on; with neither on, nothing is printed.
        if (ctx.current.s1042_active) print_1042s_set(ctx);
        else if (ctx.current.form1042_active) print_1042(ctx);
    });
}

void print_return(PrepContext& ctx) {
    prn_command([&ctx] {
        if (!prn_ready()) return;
        PauseWindow pause;
        // The Form 1042 comes first, and if it fails the Forms 1042-S are not started. The pause
        // window is closed on this way out too.
        if (!print_1042(ctx)) return;
        print_1042s_file(ctx);
    });
}

void printer_type_select() { prn_select_type(); }

// ---------------------------------------------------------------------------------------------
// Recipient labels.

LabelLines label_lines(PrepContext& ctx) {
    const Record1042S& r = ctx.rec.r1042s;
    // An empty field (the screen saves empty fields as underscores) prints nothing; any other
    // field as it stands.
    auto field = [](std::string_view text) { return is_blank(text) ? std::string() : std::string(text); };
    // Puts the separator in only between two texts that both have something in them: "Ann" and an
    // empty last name give "Ann" without a blank behind it.
    auto joined = [](std::string a, const char* sep, const std::string& b) {
        if (a.empty() || b.empty()) return a + b;
        return a + sep + b;
    };
    const std::string state = field(slot_text(r.recipient_state));
    // The province is used only when the state is empty; with both filled in, the label shows the
    // state.
    const std::string region = state.empty() ? field(slot_text(r.recipient_province)) : state;
    const std::string postal = field(slot_text(r.recipient_postal_code));
    // City, state or province, postal code: the comma only before a state or province. The city
    // gives way when the line is too long, so state or province and postal code stay whole.
    std::string city = field(slot_text(r.recipient_city));
    // The room needed after the city, separators included: a two-letter state takes 2 + 2 and a
    // five-digit postal code 5 + 1, together 10. Empty parts take none.
    const std::size_t rest = (region.empty() ? 0 : region.size() + 2) + (postal.empty() ? 0 : postal.size() + 1);
    // The inner min keeps the subtraction from wrapping around when the rest alone is wider than
    // the label; the city is then dropped altogether, and joined leaves out its comma.
    if (city.size() + rest > kLabelWidth) city.resize(kLabelWidth - std::min(kLabelWidth, rest));
    LabelLines l;
    l.line[0] = joined(field(slot_text(r.recipient_first_name)), " ", field(slot_text(r.recipient_last_name)));
    l.line[1] = field(slot_text(r.recipient_street));
    // Must use the same separators as were counted in rest, or the shortened city would no longer
    // make the line fit.
    l.line[2] = joined(joined(city, ", ", region), " ", postal);
    l.line[3] = field(slot_text(r.recipient_country));
    for (std::string& line : l.line)
        if (line.size() > kLabelWidth) line.resize(kLabelWidth);
    return l;
}

namespace {

// 1-up stock: a label every 9 lines, its four lines and five blank ones.
void print_label_1up(const LabelLines& l) {
    // The results of prn_puts are not looked at in the label functions; a run is stopped by the
    // prn_ready test before the next label.
    const std::string& crlf = toolkit().prn.codes.crlf;
    for (const std::string& line : l.line) {
        prn_puts(line);
        prn_puts(crlf);
    }
    for (int i = 0; i < 5; ++i) prn_puts(crlf);
}

// One row of a laser sheet; row counts 1 to 7 down the sheet. The rows start on lines 1, 9, 18,
// 26, 35, 44 and 53 of the sheet.
void print_label_row(const LabelLines& row, int& row_no) {
    const std::string& crlf = toolkit().prn.codes.crlf;
    prn_puts(crlf);
    prn_puts(crlf);
    for (const std::string& line : row.line) {
        prn_puts(line);
        prn_puts(crlf);
    }
    // A row takes 2 + 4 + 2 = 8 lines. The extra line after rows 2, 4, 5 and 6 makes 9, which
    // gives the starts listed above: 1 + 8 = 9, 9 + 9 = 18, 18 + 8 = 26 and so on.
    if (row_no % 2 == 0) prn_puts(crlf);
    if (row_no == 5) prn_puts(crlf);
    if (row_no != 7)
        for (int i = 0; i < 2; ++i) prn_puts(crlf);
    // The seventh row ends the sheet with a form feed in place of blank lines, and the count
    // starts again for the next sheet.
    if (row_no == 7) {
        prn_puts(toolkit().prn.codes.ff);
        row_no = 1;
    } else {
        ++row_no;
    }
}

void print_labels_once(PrepContext& ctx, bool laser_sheets) {
    if (!open_forms_file(ctx)) return;
    // With no forms the loop below makes no pass, and the file is just closed again.
    int n = ctx.rec.r1042.form_count;
    int first = first_record_in(n);
    int row_no = 1;
    LabelLines left;
    // On laser sheets two labels share a row: the first is held in left until the second has been
    // read. Label 1-up stock does not use it.
    bool holding_left = false;
    for (int j = first; j <= n; ++j) {
        s1042_read(ctx, j);
        win_print_at(16, 10, "Printing form ");
        win_print("1042-S");
        win_print("; label# ");
        win_print(std::to_string(j));
        win_print(" of ");
        win_print(std::to_string(n));
        // Leaves the loop and not the function, so the file is closed. A left label still being
        // held is not printed then.
        if (!prn_ready()) break;
        LabelLines l = label_lines(ctx);
        if (!laser_sheets) {
            print_label_1up(l);
            continue;
        }
        if (!holding_left) {
            left = l;
            holding_left = true;
            // The last form has no neighbour to wait for and goes on to be printed alone. With
            // three labels, 1 and 2 make the first row and 3 the second.
            if (j < n) continue;
        } else {
            for (int k = 0; k < 4; ++k) {
                // Blanks bring each left line to 43 characters, so the right label starts in
                // column 44. The max keeps resize from cutting a line that is already longer.
                left.line[k].resize(std::max<std::size_t>(left.line[k].size(), 43), ' ');
                left.line[k] += l.line[k];
            }
        }
        holding_left = false;
        // Noted before the call, because print_label_row sets row_no back to 1 after the seventh
        // row.
        bool seventh = row_no == 7;
        print_label_row(left, row_no);
        // Ends a sheet that is only partly filled. After 14 labels the seventh row has already
        // sent its form feed, and another would put out an empty sheet; after 3 labels the form
        // feed comes from here.
        if (j == n && !seventh) prn_puts(toolkit().prn.codes.ff);
    }
    // Reached after a normal end and after the break alike, to match the open at the top.
    s1042_close(ctx);
}

}  // namespace

void print_labels(PrepContext& ctx, bool laser_sheets) {
    prn_command([&ctx, laser_sheets] { print_labels_once(ctx, laser_sheets); });
}
