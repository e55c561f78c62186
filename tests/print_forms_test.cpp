// Printed Forms 1042-S and 1042 and recipient labels, byte for byte. The expected streams are
// built here from the forms' line lists with the printer bytes written out again, never taken
// from the program's output.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/printer_port.h"
#include "prep/commands.h"
#include "prep/prep1042.h"
#include "prep/print_forms.h"
#include "returns/records.h"
#include "returns/current_return.h"
#include "tests/test_support.h"
#include "toolkit/msgbox.h"
#include "toolkit/printer.h"
#include "toolkit/toolkit.h"
#include "prep/prep_context.h"

namespace {

// Zero-fills the slot before copying, so a shorter text leaves no old characters behind it and the
// last byte stays NUL. That matters because records built this way are also written out as raw
// bytes.
template <std::size_t N>
void put(char (&slot)[N], std::string_view text) {
    std::memset(slot, 0, N);
    // At most N - 1 characters are copied and the rest is dropped without a failure: a 3-byte slot
    // keeps "FR" whole but would cut "FRA" to "FR". A test value has to fit its field, or the
    // expected text will not match.
    std::memcpy(slot, text.data(), std::min(text.size(), N - 1));
}

// n must not be negative: the cast would turn it into a huge count and the string constructor
// would throw.
std::string rep(int n, char c = ' ') { return std::string(std::size_t(n), c); }
// Pads on the right to n characters. s may not be longer than n, since rep would then get a
// negative count; pad("Chicago", 20) adds 13 blanks.
std::string pad(std::string s, int n) { return s + rep(n - int(s.size())); }

// The control strings one printer is expected to receive, together with the bytes of the wdprnt
// file that go with them. Initialisation is by position, so the order of the members is the order
// in kEpson and kHp.
struct Codes {
    std::string bold_on, bold_off, cond_on, cond_off, ul_on, ul_off, lpi6, lpi8;
    // The same for both printers, yet still listed in the initialisers, because wdprnt comes after
    // them and is set by position.
    std::string crlf = "\r\n", ff = "\f", cr = "\r";
    std::string wdprnt;
    // Underlining is off after a field printed this way. Where the rest of a line is to stay
    // underlined, the expected lines therefore send ul_on again straight after the field.
    std::string u(const std::string& v) const { return ul_on + v + ul_off; }
};
// Literals such as "\x1b" "E" are split because E, F, 0 and 2 are hex digits and would be read as
// part of the escape; "\x1b-1" needs no split. The wdprnt string is given its length of 8, since
// it starts with a NUL and would otherwise come out empty.
const Codes kEpson{"\x1b" "E", "\x1b" "F", "\x0f", "\x12", "\x1b-1", "\x1b-0", "\x1b" "2", "\x1b" "0",
                   "\r\n", "\f", "\r", std::string("\0\0\1\0\0\0\0\0", 8)};
// Here the character after each \x1b is no hex digit, so the literals stay in one piece. The
// wdprnt bytes again need the explicit length.
const Codes kHp{"\x1b(s3B", "\x1b(s0B", "\x1b&k2S", "\x1b&k0S", "\x1b&d3D", "\x1b&d@", "\x1b&l6D", "\x1b&l8D",
                "\r\n", "\f", "\r", std::string("\0\0\0\0\1\0\0\0", 8)};

// Gives each test its own directory, screen and context. The tests delete LPT1.PRN by its bare
// name and read it through dir, so they rely on dir being the working directory.
struct PrintTest : ::testing::Test {
    TempDir dir;
    Screen screen;
    PrepContext ctx;
    PrintTest() {
        // Removed from the process environment so that a value inherited from the shell cannot
        // affect where the output goes; printed() looks for it in LPT1.PRN.
        unsetenv("TALVO_LPT1");
        unsetenv("TALVO_LPT2");
        // The form files the tests write, ACME.H97 and ACME.J97, have to carry this same name to
        // be found.
        put(ctx.current.file_name, "ACME");
    }
    // A destructor's body runs before the members are destroyed, so the ports are closed while dir
    // still exists, even when a test stopped early on an ASSERT.
    ~PrintTest() override { printer_port_close_all(); }
    // Ends the print job and returns its bytes. Closing comes first so that the file is complete
    // when it is read. A test that prints more than once deletes LPT1.PRN in between, so that each
    // comparison sees a single job.
    std::string printed() {
        printer_port_close_all();
        return dir.read("LPT1.PRN");
    }
};

// One Form 1042-S with every printed field filled, Void and Corrected marked.
Record1042S full_record() {
    // Value-initialised, so a field not set below is an empty string. The amounts agree with one
    // another: 1000.00 less 100.00 is 900.00, and 30% of that is 270.00; 500.00 less 50.00 is
    // 450.00, and 14% of that is 63.00.
    Record1042S r{};
    put(r.void_x, "X");
    put(r.corrected_x, "X");
    put(r.line1_income_code, "01");
    put(r.line1_gross, "   1000.00");
    put(r.line1_allowances, "    100.00");
    put(r.line1_net_income, "    900.00");
    put(r.line1_tax_rate, "30");
    put(r.line1_exemption_code, "1");
    put(r.line1_tax_withheld, "    270.00");
    put(r.line1_country_code, "FR");
    put(r.line2_income_code, "15");
    put(r.line2_gross, "    500.00");
    put(r.line2_allowances, "     50.00");
    put(r.line2_net_income, "    450.00");
    put(r.line2_tax_rate, "14");
    put(r.line2_exemption_code, "2");
    put(r.line2_tax_withheld, "     63.00");
    put(r.line2_country_code, "GB");
    // The totals must be the sums of the two lines (1000.00 + 500.00 = 1500.00, 270.00 + 63.00 =
    // 333.00), because a print works them out again and the expected copy shows these figures.
    put(r.total_gross, "   1500.00");
    put(r.total_allowances, "    150.00");
    put(r.total_net_income, "   1350.00");
    put(r.total_tax_withheld, "    333.00");
    put(r.recipient_first_name, "Jean");
    put(r.recipient_last_name, "Dupont");
    put(r.awaiting_w8_x, "X");
    put(r.recipient_code, "01");
    put(r.recipient_idn, "123-45-6789");
    put(r.account_number, "AC-77");
    put(r.recipient_street, "12 Rue de la Paix");
    put(r.recipient_city, "Paris");
    // State and province are both filled on purpose: the form prints the state on the city line
    // and the province on a line of its own, whereas a label takes just one of them.
    put(r.recipient_state, "ZZ");
    // The underscores are unfilled positions of the field. The expected copy has "75002    " here,
    // so they must print as blanks.
    put(r.recipient_postal_code, "75002____");
    put(r.recipient_province, "Ile-de-France");
    put(r.recipient_country, "France");
    put(r.agent_name, "Acme International Trading Company.");  // all 35 characters print
    put(r.agent_street, "100 Main Street");
    put(r.agent_city, "Chicago");
    put(r.agent_state, "IL");
    put(r.agent_zip, "60601");
    put(r.agent_idn, "36-1234567");
    put(r.payer_name, "Payer Corp");
    put(r.payer_idn, "98-7654321");
    put(r.state_tax_withheld, "     10.00");
    put(r.payer_state_tax_no, "ST-12345");
    put(r.state_name, "Illinois");
    return r;
}

// One copy of full_record(), line by line.
std::string golden_copy(const Codes& c, const std::string& name, const std::string& l1, const std::string& l2) {
    // name goes at the right of the second line, with l1 and l2 on the two lines below it. name
    // also picks the last line: "Copy A" gets the VOID and CORRECTED boxes, the other copies a
    // single CORRECTED box.
    auto u = [&](const std::string& v) { return c.u(v); };
    std::vector<std::string> lines = {
        c.bold_on + " Form 1042-S   " + c.cond_on + " " + c.cond_off +
            " | FOREIGN PERSON'S U.S. SOURCE INCOME   1997  | OMB No 1545-0096",
        rep(14) + c.cond_on + " " + c.cond_off + "  |" + rep(8) + "SUBJECT TO WITHHOLDING" + rep(15) + "| " + name,
        c.bold_off + c.cond_on + "Department of the Treasury" + c.cond_off + c.bold_on + " |" + rep(45) + "|" +
            c.bold_off + c.cond_on + l1 + c.cond_off,
        c.cond_on + "Internal Revenue Service  " + c.cond_off + c.bold_on + " |" + rep(45) + "|" + c.bold_off +
            c.cond_on + l2,
        rep(21) + "For Paperwork Reduction Act Notice, see separate instructions for Forms 1042 and 1042-S",
        rep(133, '_'),
        "|    |  (a) |        (b)      |         (c)              |        (d)          |   (e)  |   (f)   |           (g)           |  (h)  |",
        "|Line|Income|Gross income paid|Withholding allowances    |    Net income       |Tax rate|Exemption|U.S. Federal tax withheld|Country|",
        c.ul_on + "|    | Code |                 |(for income code 15 only) |(col(b) minus col(c))|  (%)   |  code   |(net of any tax released)| code  |",
        c.ul_off + "| 1  |__" + u("01") + "__|___" + u("   1000.00") + "____|" + rep(8, '_') + u("    100.00") +
            rep(8, '_') + "|_____" + u("    900.00") + "______|___" + u("30") + "___|____" + u("1") + "____|" +
            rep(8, '_') + u("    270.00") + "_______|__" + u("FR") + "____|",
        "| 2  |__" + u("15") + "__|___" + u("    500.00") + "____|" + rep(8, '_') + u("     50.00") + rep(8, '_') +
            "|_____" + u("    450.00") + "______|___" + u("14") + "___|____" + u("2") + "____|" + rep(8, '_') +
            u("     63.00") + "_______|__" + u("GB") + "____|",
        c.ul_on + "| 3  |Total |___" + u("   1500.00") + "____|" + rep(8, '_') + u("    150.00") + rep(8, '_') +
            "|_____" + u("   1350.00") + c.ul_on + "______|////////|/////////|" + rep(8, '_') + u("    333.00") +
            c.ul_on + "_______|////////",
        c.ul_on + "| 4   Recipient code (see instructions > " + u("01") + c.ul_on + rep(28, '_') + c.ul_off +
            "| 9 WITHHOLDING AGENT'S name and address (including ZIP code)",
        c.ul_off + "| 5   Recipient's U.S. taxpayer" + rep(40) + "|   (as shown on Form 1042)",
        c.ul_on + "|     identification number, if any > ___" + u("123-45-6789") + c.ul_on + rep(19, '_') + "|",
        "| 6   Account number (optional) > _______" + u("AC-77      ") + c.ul_on + rep(19, '_') + c.ul_off + "|" +
            rep(15) + u("Acme International Trading Company."),
        c.ul_off + "| 7   RECIPIENT'S name (first name, initial, and last name), street    |" + rep(15) +
            u(pad("100 Main Street", 35)),
        // Box 9 also carries the agent's state and ZIP code after the city.
        "|     address, city, province or state, postal code, and country       |" + rep(15) +
            u(pad("Chicago", 20)) + " " + u("IL") + " " + u(pad("60601", 9)),
        "|" + rep(70) + "|" + rep(60, '_'),
        "|" + rep(70) + "| 10 Withholding agent's taxpayer identification number (TIN)",
        "|" + rep(19) + u(pad("Jean Dupont", 35)) + rep(16) + "|" + rep(15, '_') + u("36-1234567 ") + rep(34, '_'),
        "|" + rep(19) + u(pad("12 Rue de la Paix", 40)) + rep(11) +
            "| 11 PAYER'S name & TIN(if different from withholding agent's",
        // State and postal code apart, the box's rule where it was.
        "|" + rep(19) + u(pad("Paris", 25)) + " " + u("ZZ") + " " + u("75002    ") + rep(13) + "|" + rep(15) +
            u(pad("Payer Corp", 33)),
        "|" + rep(19) + u("Ile-de-France   ") + rep(35) + "|" + rep(15, '_') + u("98-7654321 ") + rep(33, '_'),
        "|" + rep(70) + "| 12 State income tax withheld",
        c.ul_on + "|" + rep(70) + c.ul_off + "|" + rep(16, '_') + u("     10.00") + rep(33, '_'),
        "| 8  Recipient's country of residence for tax purposes,see instructions| 13 Payer's state tax number     |      14 Name of state",
        "|" + rep(20, '_') + u(pad("France", 20)) + rep(30, '_') + "|" + rep(14, '_') + u("ST-12345   ") +
            rep(8, '_') + "|__" + u(pad("Illinois", 22)) + "_",
        name == "Copy A" ? "[" + u("X") + "] VOID  CORRECTED [" + u("X") + "]" + rep(89) + "Form 1042-S (1997)"
                         : "[" + u("X") + "] CORRECTED (if checked)" + rep(85) + "Form 1042-S (1997)",
    };
    // Catches an entry lost or merged while editing the list. It has to be an EXPECT, since ASSERT
    // returns without a value and does not compile in a function that returns a string.
    EXPECT_EQ(lines.size(), 29u);
    std::string out = c.cr;  // the ready check before the copy
    for (const std::string& l : lines) out += l + c.crlf;
    // Closes the condensed print that the fourth line left on, so whatever follows the copy starts
    // at normal width.
    return out + c.cond_off;
}

// The page printed below Copy B. Its columns are lined up with blanks inside the strings, so a
// change of one character shifts the right-hand column and breaks the byte comparison.
const char* const kCodesLines[] = {
    "Explanation of Codes",
    "",
    "Column (a). - Income code.",
    "Code              Type of income",
    " 01  Interest paid by U.S. obligors-general                  27  Publicly traded partnership distributions subject to IRC section 1446",
    "",
    " 02  Interest on real property mortgages                     28  Gambling winnings",
    " 03  Interest paid to controlling foreign corporations       50  Other income",
    " 04  Interest paid by foreign corporations (U.S. agents)",
    " 05  Interest on tax-free covenant bonds                     Column (f). - Exemption code (applies if the tax rate entered in",
    " 06  Dividends paid by U.S. corporations - general                                                            column (e) is 0%).",
    " 07  Dividends paid by U.S. subsidiaries to foreign          Code                       Authority for Exemption",
    "     parent corporations                                       1  Income effectively connected with a U.S. trade or business",
    " 08  Dividends paid by foreign corporations                    2  Exempt under an Internal Revenue Code section",
    " 09  Capital gains                                             3  Income is not from U.S. sources**",
    " 10  Industrial royalties                                      4  Exempt under tax treaty",
    " 11  Motion picture or television copyright royalties",
    " 12  Other royalties                                         Line 4. - Recipient code.",
    "     (e.g., copyright, recording, publishing)                Code                       Type of Recipient",
    " 13  Real property income and natural resources royalties     01  Individual*",
    " 14  Pensions, annuities, alimony, and/or insurance premiums  02  Corporation*",
    " 15  Scholarship or fellowship grants                         03  Partnership*",
    " 16  Compensation for independent personal services*          04  Fiduciary",
    " 17  Compensation for dependent personal services*            05  Nominee",
    " 18  Compensation for teaching*                               06  Government or International Organization",
    " 19  Compensation during training*                            07  Tax-Exempt Organization (IRS section 501(a))",
    " 20  Earnings as an artist or athlete                         08  Private Foundation",
    " 24  Real estate investment trust (REIT) distributions of     09  Artist or athlete",
    "     capital gains                                            19  Other",
    " 25  Trust distributions subject to IRC section 1445          20  Type of recipient unknown",
    " 26  Unsevered growing crops and timber distributions by a",
    "     trust subject to IRC section 1445",
    "",
    "     *If compensations covered under Income Codes 16-19 are directly attributable to the recipient's occupation as an artist or",
    "      athlete, Income Code 20 should be used.  Also, wherever appropriate, Recipient Code 09 should be used instead of Recipient",
    "      Code 01(individual), 02(corporation), or 03(partnership).",
    "",
    "     **Income that is not from U.S. sources received by a nonresident alien is not taxable and should not be reported on Form 1042-S.",
};

std::string golden_codes_page(const Codes& c) {
    // The carriage return comes from this page's own ready check, as with a copy. Condensed print
    // makes room for the wide lines and 8 lines an inch for their number: 38 lines take 4.75
    // inches, and the 30 lines of Copy B and its blank line take 5.
    std::string out = c.cr + c.cond_on + c.lpi8;
    for (const char* l : kCodesLines) out += l + c.crlf;
    // Both modes are put back, so the next set in the same job starts at normal width and 6 lines
    // an inch.
    return out + c.cond_off + c.lpi6;
}

// The order is A, E, C, D, B, two to a sheet: a blank line parts the upper copy from the lower one
// and a form feed ends the sheet. Two copies make 29 + 1 + 29 = 59 lines. The explanation of codes
// takes the lower half of the third sheet.
std::string golden_set(const Codes& c) {
    return golden_copy(c, "Copy A", "To Internal Revenue Service", "") + c.crlf +
           golden_copy(c, "Copy E", "for Withholding Agent", "") + c.ff +
           golden_copy(c, "Copy C", "for Recipient", "Attach to Federal tax return") + c.crlf +
           golden_copy(c, "Copy D", "for Recipient", "Attach to state tax return") + c.ff +
           golden_copy(c, "Copy B", "for Recipient", "") + c.crlf + golden_codes_page(c) + c.ff;
}

TEST_F(PrintTest, Form1042SCopySetOnEpsonAndHp) {
    EXPECT_EQ(std::size(kCodesLines), 38u);
    // Both printers go through the same process one after the other. wdprnt is rewritten for each
    // pass, so the second one matches only if the new file is taken up for the new job.
    for (const Codes* c : {&kEpson, &kHp}) {
        dir.write("wdprnt", c->wdprnt);
        // Removes the first pass's output, so that got holds one copy set and not two.
        std::remove("LPT1.PRN");
        ctx.rec.r1042s = full_record();
        // 1 means the whole set was printed; the Esc test below gets 0 for a stopped one.
        EXPECT_EQ(print_1042s_set(ctx), 1);
        std::string got = printed();
        std::string want = golden_set(*c);
        // Implied by the comparison after it, but it reports a lost or extra byte as two short
        // numbers ahead of the long dump of control codes.
        EXPECT_EQ(got.size(), want.size());
        EXPECT_EQ(got, want);
    }
}

// The totals printed are those of the lines printed, whatever totals the form was saved with.
TEST_F(PrintTest, ACopySetPrintsTheTotalsOfItsLines) {
    dir.write("wdprnt", kEpson.wdprnt);
    Record1042S stale = full_record();
    // A net income that does not fit its own line. Copies must still show 900.00, so column (d)
    // too is worked out when printing, as gross less allowances (1000.00 - 100.00).
    put(stale.line1_net_income, "    899.99");
    // One cent below the sum of the lines; 1500.00 must be printed.
    put(stale.total_gross, "   1499.99");
    // A saved total need not be a number at all: the text is ignored and 900.00 + 450.00 = 1350.00
    // is printed. The empty total below is likewise replaced by 333.00.
    put(stale.total_net_income, "*OVERFLOW*");
    put(stale.total_tax_withheld, "");
    ctx.rec.r1042s = stale;
    EXPECT_EQ(print_1042s_set(ctx), 1);
    // The same bytes as for the untouched full_record(), which shows that none of the four altered
    // fields reached the paper.
    EXPECT_EQ(printed(), golden_set(kEpson));
    EXPECT_STREQ(ctx.rec.r1042s.total_gross, "   1499.99");  // the record itself is only read
}

TEST_F(PrintTest, EscDuringCopyCStopsAfterTheCurrentLine) {
    dir.write("wdprnt", kEpson.wdprnt);
    ctx.rec.r1042s = full_record();
    // Copies A and E with their separators take 2 * 73 key polls (ready check, sends, lines and
    // line ends); copy C's ready check and first send come next, then its line 1 text.
    screen.host.idle(2 * 73 + 2).type("\x1b");
    // 148 polls find no key and the Esc turns up on the next one, that of copy C's first line of
    // text. A change in the number of sends or lines of a copy moves this point, and the count of
    // 73 has to follow.
    EXPECT_EQ(print_1042s_set(ctx), 0);
    std::string got = printed();
    std::string full = golden_set(kEpson);
    // Includes the separators, the blank line after copy A and the form feed after copy E, so that
    // what is left of got starts at copy C's ready check.
    std::string a_and_e = golden_copy(kEpson, "Copy A", "To Internal Revenue Service", "") + "\r\n" +
                          golden_copy(kEpson, "Copy E", "for Withholding Agent", "") + "\f";
    // Must be an ASSERT: with less output than this, the substr call for the rest below would
    // throw instead of failing the test. Greater, not equal, because copy C has to have begun.
    ASSERT_GT(got.size(), a_and_e.size());
    EXPECT_EQ(got.substr(0, a_and_e.size()), a_and_e);
    EXPECT_EQ(full.substr(0, got.size()), got);  // nothing but the set's own bytes
    // Copy C stops after its first line's text: no line end, nothing of copy D.
    std::string rest = got.substr(a_and_e.size());
    EXPECT_EQ(rest, "\r\x1b" "E Form 1042-S   \x0f \x12 | FOREIGN PERSON'S U.S. SOURCE INCOME   1997  | OMB No 1545-0096");
}

// Form 1042, with liabilities in January, February, May and December.
Record1042 full_return() {
    Record1042 r{};
    // Without forms a print stops after Form 1042; tests that also print Forms 1042-S set their
    // own count to match the records in ACME.J97.
    r.form_count = 0;
    put(r.agent_name, "Acme International Trading Company.");  // all 35 characters print
    put(r.agent_idn, "36-1234567");
    put(r.agent_street, "100 Main Street");
    put(r.agent_city, "Chicago");
    put(r.agent_state, "IL");
    put(r.agent_zip, "60601");
    put(r.future_liability_x, "X");
    put(r.final_income_date, "123197");
    // The first index is the period within the month, 0 to 3, and the second the month from 0:
    // [2][4] is the third period of May.
    put(r.liability[0][0], "    100.00");  // January 7
    put(r.liability[3][0], "     50.00");  // January 31
    put(r.liability[1][1], "     25.00");  // February 15
    put(r.liability[2][4], "     12.50");  // May 22
    put(r.liability[3][11], "      7.00");  // December 31
    // Months without a liability are left empty here but print as 0.00, because the totals are
    // worked out again for printing.
    put(r.month_total[0], "    150.00");
    put(r.month_total[1], "     25.00");
    put(r.month_total[4], "     12.50");
    put(r.month_total[11], "      7.00");
    put(r.line61_total, "    194.50");
    // Nothing but underscores counts as an empty field and is expected as ten underlined blanks.
    put(r.line62a_magnetic, "_________");
    // Printed as saved rather than counted: the main menu test below has three forms and still
    // expects 1 here.
    put(r.line62b_paper, "         1");
    put(r.s1042_gross, "   1500.00");  // the sums of its Forms 1042-S, which make line 63
    put(r.s1042_tax, "    194.50");
    put(r.line63a_gross, "   1500.00");
    put(r.line63b_tax, "    194.50");
    put(r.line64_deposits, "    200.00");
    put(r.line66_payments, "    200.00");
    put(r.line68_overpayment, "      5.50");
    put(r.refund_x, "X");
    put(r.preparer_firm, "Smith & Co");
    put(r.preparer_address, "1 Wall St");
    put(r.preparer_zip, "10005");
    put(r.preparer_zip4, "1234");
    // A single underscore is an unmarked box and prints as a blank.
    put(r.self_employed_x, "_");
    put(r.preparer_ssn, "123-45-6789");
    return r;
}

// The liability block as the form's table lists it: text before each value, and the value.
std::string golden_1042(const Codes& c) {
    auto u = [&](const std::string& v) { return c.u(v); };
    // An empty amount still prints its full width, ten underlined blanks, so the columns after it
    // stay in place.
    const std::string blank10 = u(rep(10));
    // The rules and the table rows share one width, 75 columns: a row is 13 + 10 for the first
    // cell and twice 16 + 10 for the others.
    const std::string rule = " " + rep(74, '=');
    const std::string sep = " " + rep(23, '-') + "||" + rep(24, '-') + "||" + rep(23, '-');
    // Rows of the block: the three cell texts; values not named are blank.
    const char* const rows[20][3] = {
        {"  1  Jan   7 ", " || 21  May   7 ", " || 41  Sep   7 "}, {"  2       15 ", " || 22       15 ", " || 42       15 "},
        {"  3       22 ", " || 23       22 ", " || 43       22 "}, {"  4       31 ", " || 24       31 ", " || 44       30 "},
        {"  5JAN TOTAL ", " || 25MAY TOTAL ", " || 45SEP TOTAL "}, {"  6  Feb   7 ", " || 26  Jun   7 ", " || 46  Oct   7 "},
        {"  7       15 ", " || 27       15 ", " || 47       15 "}, {"  8       22 ", " || 28       22 ", " || 48       22 "},
        {"  9       28 ", " || 29       30 ", " || 49       31 "}, {" 10FEB TOTAL ", " || 30JUN TOTAL ", " || 50OCT TOTAL "},
        {" 11  Mar   7 ", " || 31  Jul   7 ", " || 51  Nov   7 "}, {" 12       15 ", " || 32       15 ", " || 52       15 "},
        {" 13       22 ", " || 33       22 ", " || 53       22 "}, {" 14       31 ", " || 34       31 ", " || 54       30 "},
        {" 15MAR TOTAL ", " || 35JUL TOTAL ", " || 55NOV TOTAL "}, {" 16  Apr   7 ", " || 36  Aug   7 ", " || 56  Dec   7 "},
        {" 17       15 ", " || 37       15 ", " || 57       15 "}, {" 18       22 ", " || 38       22 ", " || 58       22 "},
        {" 19       30 ", " || 39       31 ", " || 59       31 "}, {" 20APR TOTAL ", " || 40AUG TOTAL ", " || 60DEC TOTAL "},
    };
    // Gives the amount for one cell of the table. Period p of month m stands in row (m % 4) * 5 +
    // p and column m / 4, so May 22 (p 2, m 4) is row 2, column 1, and December 31 (p 3, m 11) is
    // row 18, column 2. The fifth row of each group holds the month's total. A new liability in
    // full_return() needs its entry here and in the month's total row.
    auto value = [&](int row, int col) -> std::string {
        struct Filled {
            int row, col;
            const char* v;
        } filled[] = {{0, 0, "    100.00"}, {3, 0, "     50.00"}, {4, 0, "    150.00"}, {6, 0, "     25.00"},
                      {9, 0, "     25.00"}, {2, 1, "     12.50"}, {4, 1, "     12.50"}, {18, 2, "      7.00"},
                      {19, 2, "      7.00"}};
        // A cell without an entry falls through to the return below, which tells totals from
        // periods: row 9 would give 0.00, row 8 blanks.
        for (const Filled& f : filled)
            if (f.row == row && f.col == col) return u(f.v);
        // A print recomputes the totals: a month without liabilities totals 0.00.
        return row % 5 == 4 ? u("      0.00") : blank10;
    };
    // An entry that begins with a line end, or has one after its bold code, prints a blank line
    // first. There are four of these, counting the one in the tail, so the 55 entries come out as
    // 59 lines.
    std::vector<std::string> lines = {
        c.bold_on + " 1042      ANNUAL WITHHOLDING TAX RETURN FOR U.S. SOURCE INCOME" + rep(11) + "1997",
        rep(25) + "OF FOREIGN PERSONS",
        c.bold_off + c.crlf + " Withholding Agent " + u("Acme International Trading Company.") + "  Taxpayer IDN " +
            u("36-1234567 "),
        " Address" + rep(11) + u(pad("100 Main Street", 35)),
        " City,St, & ZIP    " + u(pad("Chicago", 20)) + "," + u("IL") + " " + u(pad("60601", 9)),
        c.crlf + " If you will be liable for returns in the future, check here   : [ " + u("X") + " ]",
        " Check here if you made quarter-monthly deposits using 90% rule: [ " + u(" ") + " ]",
        " Enter date final income paid: " + u("123197  "),
        rule,
        "       Record of Federal Tax Liability (Do not show FTD here)",
        c.crlf + " Line  Period  Period   || Line  Period  Period   || Line  Period  Period",
        " No   Ending  Liability || No   Ending  Liability || No   Ending  Liability",
        sep,
    };
    for (int row = 0; row < 20; ++row) {
        // A separator goes between month groups, before rows 5, 10 and 15, and not before row 0,
        // since the heading already ends with one.
        if (row > 0 && row % 5 == 0) lines.push_back(sep);
        std::string l;
        for (int col = 0; col < 3; ++col) l += rows[row][col] + value(row, col);
        lines.push_back(l);
    }
    std::vector<std::string> tail = {
        rule,
        " 61  Total tax liability (add monthly total lines from above)... " + u("    194.50"),
        " 62  Number of form(s) 1042-S filed:",
        "   a On magnetic tape: " + blank10 + "   b On paper " + u("         1"),
        " 63  Form(s) 1042-S and 1000:",
        "   a Gross income paid " + u("   1500.00") + "   b Taxes withheld or assumed " + u("    194.50"),
        " 64  Total paid by Federal tax deposit (or with a",
        "     request for an extension) for 1997......... 64. " + u("    200.00"),
        " 65  Overpayment applied as cr from 1996 F-1042. 65. " + blank10,
        " 66  Total payments.  Add lines 64 and 65................... 66. " + u("    200.00"),
        " 67  If line 61 is larger than line 66, BALANCE DUE......... 67. " + blank10,
        " 68  If line 66 is larger than line 61, OVERPAYMENT......... 68. " + u("      5.50"),
        " 69  Apply overpayment on line 68 to (check one):",
        "     [ " + u(" ") + " ] Credit on 1997 Form 1042; or [ " + u("X") + " ] Refund",
        rule,
        c.bold_on + c.crlf + rep(26) + "PREPARER INFORMATION",
        c.bold_off + " Firm's name (or yours if self-employed) " + u(pad("Smith & Co", 34)),
        " Address " + u(pad("1 Wall St", 34)) + " Zip code " + u("10005") + "-" + u("1234"),
        " Check if self-employed [ " + u(" ") + " ]" + rep(9) + "Preparer's SSN " + u("123-45-6789"),
    };
    lines.insert(lines.end(), tail.begin(), tail.end());
    // 13 lines of heading, 20 rows with 3 separators, and 19 lines after the table.
    EXPECT_EQ(lines.size(), 55u);
    std::string out;
    for (const std::string& l : lines) out += l + c.crlf;
    return out + c.ff;
}

TEST_F(PrintTest, Form1042WithLiabilitiesInSeveralMonths) {
    for (const Codes* c : {&kEpson, &kHp}) {
        dir.write("wdprnt", c->wdprnt);
        std::remove("LPT1.PRN");
        ctx.rec.r1042 = full_return();
        // Sends the carriage return that opens the expected stream. print_1042 does not send one
        // itself, so the caller has to make the ready check first.
        ASSERT_EQ(prn_ready(), 1);
        EXPECT_EQ(print_1042(ctx), 1);
        std::string got = printed();
        std::string want = c->cr + golden_1042(*c);
        EXPECT_EQ(got, want);
        // 59 lines: the 55 and four blank ones.
        int lines = 0;
        // Steps two bytes past each match, so a blank line (two line ends in a row) counts as a
        // line of its own.
        for (std::size_t at = got.find("\r\n"); at != std::string::npos; at = got.find("\r\n", at + 2)) ++lines;
        EXPECT_EQ(lines, 59);
    }
}

// A .J97 of n recipients, record k named Rk with a street and a city.
std::string j97_with(int n) {
    // Builds the file as plain records one after another, record k at (k - 1) *
    // sizeof(Record1042S), with no header. The names and streets carry k, so a label printed out
    // of order or twice shows up in the comparison.
    std::string out;
    for (int k = 1; k <= n; ++k) {
        Record1042S r{};
        put(r.recipient_first_name, "R" + std::to_string(k));
        put(r.recipient_last_name, "Last");
        put(r.recipient_street, "Street " + std::to_string(k));
        put(r.recipient_city, "City");
        put(r.recipient_state, "ST");
        put(r.recipient_postal_code, "12345");
        put(r.recipient_country, "Country " + std::to_string(k));
        // The struct's memory is the file's layout, so the record has to stay trivially copyable
        // with its fields in their present order.
        out.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    return out;
}

std::string label_line(int k, int line) {
    const std::string n = std::to_string(k);
    const std::string lines[4] = {"R" + n + " Last", "Street " + n, "City, ST 12345", "Country " + n};
    return lines[line];
}

// Laser sheets: rows of two labels, 8, 9, 8, 9, 9, 9 and 6 lines, a form feed after row 7 and
// after the last row (unless it was a row 7).
std::string golden_sheets(int first, int n) {
    std::string out;
    // The row's place on the sheet, 1 to 7, which selects its height below and decides where the
    // form feed goes.
    int row = 1;
    for (int k = first; k <= n; k += 2) {
        // Two blank lines come before the names; with the four address lines that makes six lines
        // used in each row.
        out += "\r\n\r\n";
        for (int l = 0; l < 4; ++l) {
            std::string left = label_line(k, l);
            // The right-hand label starts at column 43. A last label without a neighbour is not
            // padded, so its lines end with the text.
            out += (k + 1 <= n ? pad(left, 43) + label_line(k + 1, l) : left) + "\r\n";
        }
        // Entry 0 is a filler, as rows count from 1. The heights add up to 58 lines for a full
        // sheet.
        const int row_lines[8] = {0, 8, 9, 8, 9, 9, 9, 6};
        // Starts at 6 for the lines already written, so a row of 9 gets three more blank lines and
        // row 7 none.
        for (int i = 6; i < row_lines[row]; ++i) out += "\r\n";
        bool last = k + 1 >= n;
        if (row == 7) out += "\f", row = 1;
        else ++row;
        // row is 1 here just after a row 7 has sent its form feed, and a second one would eject a
        // blank sheet. With 13 labels the last row is a row 7 and there is one form feed; with 3
        // labels row 2 is the last and the feed is sent here.
        if (last && row != 1) out += "\f";
    }
    return out;
}

// Continuous stock with one label across: four lines of text and five blank ones, and no form feed
// between labels or at the end.
std::string golden_1up(int first, int n) {
    std::string out;
    for (int k = first; k <= n; ++k) {
        for (int l = 0; l < 4; ++l) out += label_line(k, l) + "\r\n";
        for (int i = 0; i < 5; ++i) out += "\r\n";  // 9 lines a label
    }
    return out;
}

TEST_F(PrintTest, LabelsOnBothStocks) {
    // One run over both stocks: n records in the file, the keys typed at the question for the
    // first record, the record those keys must lead to, and the lines and form feeds expected on
    // laser sheets. Starting at 2 of 15 leaves 14 labels, which is seven rows and 58 lines.
    struct Case {
        int n;
        const char* first;
        int first_no;
        int sheet_lines, sheet_ffs;
    } cases[] = {
        {3, "\r", 1, 17, 1},         // two rows, the second with one label
        {13, "\r", 1, 8 + 9 + 8 + 9 + 9 + 9 + 6, 1},  // seven rows, the last alone; no blank sheet
        {15, "2\r", 2, 58, 1},       // 14 labels fill one sheet: one form feed
        {15, "99\r", 15, 8, 1},      // beyond the count: the last record only
        {3, "\x1b", 1, 17, 1},       // Esc at the question starts at record 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        dir.write("wdprnt", kEpson.wdprnt);
        dir.write("ACME.J97", j97_with(c.n));
        ctx.rec.r1042.form_count = std::int16_t(c.n);
        // Both stocks print from the same files; the question is asked again for each, so its
        // answer is typed again too.
        for (bool sheets : {true, false}) {
            std::remove("LPT1.PRN");
            screen.host.type(c.first);
            print_labels(ctx, sheets);
            // The answer has to be used up completely, or a leftover key would answer the question
            // of the next pass.
            EXPECT_EQ(screen.host.keys_left(), 0u);
            std::string got = printed();
            // With 15 records and a start at 2 there are 14 labels, and so 14 carriage returns.
            int ready_crs = c.n - c.first_no + 1;  // each label's ready check sends a carriage return
            std::string no_cr;
            // Drops a carriage return unless a line feed follows it, so line ends survive and the
            // ready checks go. The end of the data is tested first, to keep the look-ahead inside
            // the string; of "\r\r\n" just the first byte is dropped.
            for (std::size_t i = 0; i < got.size(); ++i)
                if (!(got[i] == '\r' && (i + 1 >= got.size() || got[i + 1] != '\n'))) no_cr += got[i];
            // The bytes dropped are counted as well, so an extra or missing ready check fails even
            // though the cleaned text would match.
            EXPECT_EQ(got.size() - no_cr.size(), std::size_t(ready_crs));
            if (sheets) {
                EXPECT_EQ(no_cr, golden_sheets(c.first_no, c.n));
                int lines = 0, ffs = 0;
                // Adds the result of each comparison as 0 or 1, counting line feeds and form feeds
                // in one pass.
                for (char ch : no_cr) lines += ch == '\n', ffs += ch == '\f';
                EXPECT_EQ(lines, c.sheet_lines);
                EXPECT_EQ(ffs, c.sheet_ffs);
            } else {
                EXPECT_EQ(no_cr, golden_1up(c.first_no, c.n));
                EXPECT_EQ(no_cr.find('\f'), std::string::npos);
            }
        }
    }
}

// Domestic and foreign addresses: every field whole where the 40 characters allow, the city with
// state or province and postal code, and the country; fields left empty (blank or underscores, as
// the screen saves them) are left out with their separators.
struct Address {
    // The fields as they are saved on a form; put() copies them into a record, so each has to fit
    // its field there.
    const char *first, *last, *street, *city, *province, *state, *postal, *country;
    // The four lines expected. A line with nothing to print stays as an empty string and the ones
    // after it do not move up, so the country keeps its place as the fourth.
    const char* label[4];
};
// The state is preferred to the province when both are filled ("Montreal, QC"), and the province
// is used when the state is empty. In the Tokyo case ", Tokyo-to 100-0005" takes 19 of the 40
// characters, so the city is cut to 21.
const Address kAddresses[] = {
    {"John", "Smith", "1 Main St", "Springfield", "", "IL", "62701", "", {"John Smith", "1 Main St", "Springfield, IL 62701", ""}},
    {"Marie", "Tremblay", "1000 Rue Sherbrooke Ouest", "Montreal", "Quebec", "QC", "H3G 1P1", "Canada",
     {"Marie Tremblay", "1000 Rue Sherbrooke Ouest", "Montreal, QC H3G 1P1", "Canada"}},
    {"Hans", "Meyer", "Unter den Linden 5", "Berlin", "", "__", "10117", "Germany",
     {"Hans Meyer", "Unter den Linden 5", "Berlin 10117", "Germany"}},
    {"Maximilian Alexan", "Schwarzenbergerin", "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS", "Vancouver", "British Columbi", "",
     "V6B 1A1", "Canada",
     {"Maximilian Alexan Schwarzenbergerin", "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS", "Vancouver, British Columbi V6B 1A1", "Canada"}},
    // A line too long: the city gives way, so province and postal code stay whole.
    {"_________________", "Tanaka", "2-1 Marunouchi", "Chiyoda-ku Tokyo-metropol", "Tokyo-to", "  ", "100-0005", "Japan",
     {"Tanaka", "2-1 Marunouchi", "Chiyoda-ku Tokyo-metr, Tokyo-to 100-0005", "Japan"}},
    {"Ana", "Silva", "Rua Augusta 10", "", "", "", "", "Portugal", {"Ana Silva", "Rua Augusta 10", "", "Portugal"}},
};

TEST_F(PrintTest, LabelsAreMailableAddressesOnBothStocks) {
    std::string j97;
    for (const Address& a : kAddresses) {
        Record1042S r{};
        put(r.recipient_first_name, a.first);
        put(r.recipient_last_name, a.last);
        put(r.recipient_street, a.street);
        put(r.recipient_city, a.city);
        put(r.recipient_province, a.province);
        put(r.recipient_state, a.state);
        put(r.recipient_postal_code, a.postal);
        put(r.recipient_country, a.country);
        // label_lines() reads the current form from the context, so each record has to be placed
        // there before the call.
        ctx.rec.r1042s = r;
        LabelLines l = label_lines(ctx);
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(std::string(a.last) + " line " + std::to_string(k + 1));
            EXPECT_EQ(l.line[k], a.label[k]);
            // Checked apart from the text, so an expected line that is itself too long for a label
            // is caught too.
            EXPECT_LE(l.line[k].size(), kLabelWidth);
        }
        // The same records are collected into a file, so that the second half of the test can
        // compare the printed labels with the same expected lines.
        j97.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    const int n = int(std::size(kAddresses));
    dir.write("wdprnt", kEpson.wdprnt);
    dir.write("ACME.J97", j97);
    ctx.rec.r1042.form_count = std::int16_t(n);
    for (bool sheets : {true, false}) {
        SCOPED_TRACE(sheets ? "laser sheets" : "1-up");
        std::remove("LPT1.PRN");
        // Enter alone accepts record 1, so all the addresses are printed.
        screen.host.type("\r");
        print_labels(ctx, sheets);
        // The printed lines, the ready checks' carriage returns left out.
        std::vector<std::string> lines(1);
        for (char ch : printed()) {
            // A line feed opens a new entry, and the list starts with one, so an index equals the
            // number of line ends before that line. Carriage returns are dropped whether they
            // belong to a line end or to a ready check.
            if (ch == '\n') lines.emplace_back();
            else if (ch != '\r') lines.back() += ch;
        }
        for (int k = 0; k < n; ++k) {
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(std::string(kAddresses[k].last) + " line " + std::to_string(i + 1));
                std::string got;
                if (sheets) {
                    // Row r of the sheet starts on its line 1, 9 or 18, the name two lines below.
                    const int row_start[] = {0, 8, 17};
                    // row_start covers three rows, which is six addresses. A seventh would need a
                    // fourth start, 17 + 8 = 25, or the index runs past the array.
                    const std::string& row_line = lines.at(std::size_t(row_start[k / 2] + 2 + i));
                    // Even k is the left label and odd k the right one. The right half needs a
                    // line of at least 43 characters, or substr throws; the padding of the left
                    // label provides them even where the right-hand line is empty, as with the
                    // last address.
                    got = k % 2 == 0 ? row_line.substr(0, std::min<std::size_t>(row_line.size(), 43)) : row_line.substr(43);
                    while (!got.empty() && got.back() == ' ') got.pop_back();
                } else {
                    got = lines.at(std::size_t(9 * k + i));
                }
                EXPECT_EQ(got, kAddresses[k].label[i]);
            }
        }
    }
}

TEST_F(PrintTest, MissingFormsFileGivesTheDiskErrorBoxAndPrintsNothing) {
    dir.write("wdprnt", kEpson.wdprnt);
    // Two forms are claimed while no ACME.J97 has been written, so opening the file has to fail.
    ctx.rec.r1042.form_count = 2;
    screen.host.record_screens = true;
    // The key that dismisses the error box.
    screen.host.type(" ");
    print_labels(ctx, true);
    // An ASSERT, because the next check reads the first screen and there must be one.
    ASSERT_EQ(screen.host.screens.size(), 1u);
    EXPECT_NE(screen.host.screens[0].find("Disk error. Error opening file."), std::string::npos);
    EXPECT_EQ(printed(), "");
    EXPECT_FALSE(dir.exists("ACME.J97"));  // printing never creates the file
}

// The whole program: the main menu's "Print this 1042 + 1042-s forms", first record 2.
TEST_F(PrintTest, PrintReturnFromTheMainMenuFromRecordTwo) {
    dir.write("wdprnt", kEpson.wdprnt);
    Record1042 ret = full_return();
    // Must equal the number of records put in ACME.J97 below.
    ret.form_count = 3;
    dir.write("ACME.H97", std::string(reinterpret_cast<const char*>(&ret), sizeof ret));
    std::vector<Record1042S> forms(3, full_record());
    // Record 1 gets a name of its own, so that printing it in spite of the answer 2 would show in
    // the output.
    put(forms[0].recipient_last_name, "First");
    put(forms[2].recipient_first_name, "Anne");
    std::string j97;
    for (const Record1042S& r : forms) j97.append(reinterpret_cast<const char*>(&r), sizeof r);
    dir.write("ACME.J97", j97);
    // Kept for the comparison at the end: a print works out totals for the paper and must not
    // write them back to the file.
    const std::string h97_before = dir.read("ACME.H97");

    // A host of its own runs the whole program; the fixture's screen takes no part in this run.
    HeadlessHost host;
    host.record_screens = true;
    // The answer comes when the question is asked, not while Form 1042 prints (keys typed then are
    // read and dropped between lines).
    host.alt('m').type("p").type("p").idle(100000).type("2\r");
    toolkit().help_dir_override = TALVO_HELP_BUILD_DIR;
    const char* argv[] = {"prep1042", "ACME"};
    // The script contains no keys for leaving the program, so the exception thrown when it runs
    // out is the expected end of the run.
    EXPECT_THROW(prep1042_main(host, 2, argv), ScriptExhausted);

    // Form 1042 after its ready check, then the set of record 2, which is full_record() unchanged.
    std::string want = kEpson.cr + golden_1042(kEpson) + golden_set(kEpson);
    Record1042S third = forms[2];
    ctx.rec.r1042s = third;
    // Record 3 differs from the full record only in the recipient's first name.
    std::string third_set = golden_set(kEpson);
    // Changes the name in all five copies. Both names have 11 characters, so the padding after
    // them stays right, and the search ends because a replaced name no longer matches.
    for (std::size_t at = third_set.find("Jean Dupont"); at != std::string::npos; at = third_set.find("Jean Dupont", at))
        third_set.replace(at, 11, "Anne Dupont");
    want += third_set;
    EXPECT_EQ(printed(), want);
    EXPECT_EQ(dir.read("ACME.H97"), h97_before);
    EXPECT_EQ(dir.read("ACME.J97"), j97);

    // Looks through the recorded screens, because by the end of the run the message is no longer
    // sure to be on display.
    auto seen = [&](const char* text) {
        for (const std::string& s : host.screens)
            if (s.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(seen("Press SPACEBAR to pause; ANY KEY to continue."));
    EXPECT_TRUE(seen(" Enter number of first record to print: "));
}

TEST_F(PrintTest, AReturnWithoutFormsPrintsForm1042AloneWithoutAsking) {
    dir.write("wdprnt", kEpson.wdprnt);
    // full_return() has a form count of 0, and that is what makes this print end after Form 1042.
    ctx.rec.r1042 = full_return();
    ctx.current.form1042_active = true;
    print_return(ctx);
    // No wait for a key means that neither the question for the first record nor an error box came
    // up.
    EXPECT_EQ(screen.host.key_waits, 0);
    EXPECT_EQ(printed(), kEpson.cr + golden_1042(kEpson));
    // With no forms to print, the forms file must not be created as a side effect either.
    EXPECT_FALSE(dir.exists("ACME.J97"));
}

// The Print item of the Forms 1042-S screen's menu prints the form on screen: five copies and
// the explanation of codes, nothing of Form 1042.
TEST_F(PrintTest, PrintFromTheFormsScreenPrintsTheFormOnScreen) {
    dir.write("wdprnt", kEpson.wdprnt);
    Record1042 ret = full_return();
    // A single record, so the form on screen can be no other than the one written below.
    ret.form_count = 1;
    dir.write("ACME.H97", std::string(reinterpret_cast<const char*>(&ret), sizeof ret));
    Record1042S form = full_record();
    dir.write("ACME.J97", std::string(reinterpret_cast<const char*>(&form), sizeof form));

    HeadlessHost host;
    host.polls_see_keys = false;
    host.alt('m').type("s").alt('m').type("p");
    toolkit().help_dir_override = TALVO_HELP_BUILD_DIR;
    const char* argv[] = {"prep1042", "ACME"};
    EXPECT_THROW(prep1042_main(host, 2, argv), ScriptExhausted);
    // One carriage return comes ahead of the set's own first one. It is missing when
    // print_1042s_set() is called directly, as in the tests above, so it belongs to the path
    // through the menu.
    EXPECT_EQ(printed(), kEpson.cr + golden_set(kEpson));
}

}  // namespace
