// Form 2758: its three pages over Record2758, its menu and its printed layout. Its box rules and
// line 5c are the field hook's.

#include "prep/form2758.h"

#include <array>
#include <string>
#include <vector>

#include "forms/page.h"
#include "prep/commands.h"
#include "returns/records.h"
#include "toolkit/msgbox.h"
#include "toolkit/print_layout.h"
#include "toolkit/printer.h"
#include "prep/prep_context.h"

// The snapshot holds a copy of the record, against which later typing can be noticed. Both records
// therefore have to fit its 512 bytes, and one that grows past them stops the build here. The
// check covers Record4419 too; form4419.cpp has none of its own.
static_assert(sizeof(Record2758) <= sizeof AuxState::snapshot && sizeof(Record4419) <= sizeof AuxState::snapshot);

namespace {

std::string blanks(int n) { return std::string(std::size_t(n), ' '); }

// Each input names the member of r that it edits and its width. The same widths stand again in
// kPrint2758, such as 33 for name and 11 for employer_idn, so a new width has to be set in the
// record, here and in the layout.
std::vector<FieldDef> page1(Record2758& r) {
    // A local string, so the labels take it through keep(); literals last as long as the program
    // and are passed directly.
    const std::string rule = " " + std::string(77, '=');
    PageBuilder b;
    b.label(2, 2, " Form 2758     Application for Extension of Time to File      OMB No 1545-0148")
        .label(2, 3, "         Certain Excise, Income, Information, and Other Returns")
        .label(2, 7, "         > File a separate application for each return")
        .label(2, 8, "         > File the ORIGINAL AND ONE COPY by the due date")
        .label(2, 10, b.keep(rule))
        .input(3, 12, "Name   ", r.name, 33)
        .input(44, 12, " Employer IDN", r.employer_idn, 11)
        .input(3, 13, "Street ", r.street, 33)
        .label(44, 13, " (Number & street or PO Box)")
        .input(3, 14, "Address", r.city_state_zip, 33)
        .label(44, 14, " (City, state, ZIP)")
        .label(2, 16, b.keep(rule));
    return b.finish();
}

// Item 1's boxes from row 6 to row 14: a box at column 3 whose label ends in the bracket of a
// second box at column 44 (its label after it), and the two single boxes of rows 15 and 16.
struct BoxPair {
    // An index into Record2758::line1_forms, as is right. The printed form picks its boxes by the
    // same names through BOX, so a pair can move on the screen without changing what is printed.
    Form2758Box left;
    const char* left_label;
    int gap;  // blanks between the left label and the second box's bracket
    Form2758Box right;
    const char* right_label;
};

// Each left label and its gap add up to 33 characters, which keeps the second brackets in one
// column. "] Form 8831" has 11 and takes 22 blanks, "] Form 1041-A" has 13 and takes 20, and the
// longest, with 26, takes 7. A label that changes its length needs a new gap.
constexpr BoxPair kBoxPairs[] = {
    {kBox706GSD, "] Form 706GS(D)", 18, kBox990TTrust401a, "] Form 990-T (401(a) or 408(a) trust"},
    {kBox706GST, "] Form 706GS(T)", 18, kBox990TOtherTrust, "] Form 990-T(trust other than above)"},
    {kBox8831, "] Form 8831", 22, kBox990, "] Form 990 or 990-EZ"},
    {kBox1120ND, "] Form 1120-ND(4951 taxes)", 7, kBox990BL, "] Form 990-BL"},
    {kBox8612, "] Form 8612", 22, kBox990PF, "] Form 990-PF"},
    {kBox1041Estate, "] Form 1041 (estate)", 13, kBox4720, "] Form 4720"},
    {kBox8613, "] Form 8613", 22, kBox5227, "] Form 5227"},
    {kBox1041A, "] Form 1041-A", 20, kBox3520A, "] Form 3520-A"},
    {kBox8725, "] Form 8725", 22, kBox6069, "] Form 6069"},
};

std::vector<FieldDef> page2(Record2758& r) {
    PageBuilder b;
    b.input(3, 3, "1  An extension of time until", r.extension_date, 12)
        .input(45, 3, ", 19", r.extension_year, 2)
        .label(51, 3, ", is requested to file")
        .label(2, 4, "    (check only one):")
        .input(3, 5, "[", r.line1_forms[kBox1042S], 1)
        .label(7, 5, "] Form 1042-S");
    // Nine pairs take rows 6 to 14 and leave row at 15, where the fixed rows go on with Form 1042.
    // A tenth pair would land on that box.
    int row = 6;
    for (const BoxPair& p : kBoxPairs) {
        // The second input's label closes the left box, names it and opens the right one. It
        // starts at column 7 and has 33 characters before its bracket, which so stands at column
        // 40; the right label follows at 44, four columns on, just as 7 follows 3. The joined text
        // is a temporary, hence keep().
        b.input(3, row, "[", r.line1_forms[p.left], 1)
            .input(7, row, b.keep(p.left_label + blanks(p.gap) + "["), r.line1_forms[p.right], 1)
            .label(44, row, p.right_label);
        ++row;
    }
    // The dots of row 18 are counted so that the bracket meets its partner: from column 2, 43
    // characters of text and 28 dots put it at column 73, four before the closing one at 77.
    b.input(3, 15, "[", r.line1_forms[kBox1042], 1)
        .label(7, 15, "] Form 1042")
        .input(3, 16, "[", r.line1_forms[kBox8804], 1)
        .label(7, 16, "] Form 8804")
        .label(2, 17, "       If the organization does not have an office or place of business")
        .input(2, 18, b.keep("       in the United States, check this box" + std::string(28, '.') + "["),
               r.no_us_office_x, 1)
        .label(77, 18, "]")
        .input(3, 20, "2a For calendar year 19", r.calendar_year, 2)
        .label(29, 20, ",")
        .input(3, 21, "   or other tax year beginning", r.tax_year_begin, 8)
        .input(42, 21, ", and ending", r.tax_year_end, 8)
        .label(2, 22, "  b If this tax year is for less than 12 months, check reason:")
        .input(3, 23, "   [", r.initial_return_x, 1)
        .input(9, 23, " ]Initial return  [", r.final_return_x, 1)
        .input(30, 23, " ] Final return  [", r.change_period_x, 1)
        .label(50, 23, " ] Change in accounting period");
    return b.finish();
}

std::vector<FieldDef> page3(Record2758& r) {
    PageBuilder b;
    b.label(2, 2, " 3  Has an extension of time to file been previously granted for this")
        .input(3, 3, "   tax year?..........  [", r.item3_yes_x, 1)
        .input(30, 3, " ] Yes  [", r.item3_no_x, 1)
        .label(41, 3, " ] No")
        .label(2, 5, " 4  State in detail why you need the extension:")
        .input(5, 7, "", r.reason[0], 74)
        .input(5, 8, "", r.reason[1], 74)
        .input(5, 9, "", r.reason[2], 74)
        .label(2, 11, " 5a If this form is for 706GS(D),706GS(T),990-BL,990-PF,990-T,")
        .label(2, 12, "    1041(estate),1042,1120-ND,4720,6069,8612,8613,8725,8804, or")
        .input(3, 13, "   8831, enter the tentative tax, less any nonrefundable credits. ", r.line5a_tax, 10)
        .label(2, 15, "  b If this form is for 990-PF,990-T,1041(estate),1042, or 8804,")
        .label(2, 16, "    enter any refundable credits and estimated tax payments made.")
        .input(3, 17, "   Include any prior year overpayment allowed as a credit.......  ", r.line5b_credits, 10)
        .input(3, 19, " c BALANCE DUE.  Subtract line 5b from line 5a..................  ", r.line5c_balance, 10)
        .label(2, 20, "    (Include your payment with this form, or deposit with FTD")
        .label(2, 21, "     coupon if required.  See instructions.)");
    return b.finish();
}

// The codes are those of AuxMenuCode and the same for both forms, so the shared code can act on
// them without knowing which form is open. AuxForm::menu is a bare pointer without a count; the
// entry with code 0 ends the list.
const MenuItem kMenu2758[] = {
    {" Save form 2758                  ", nullptr, kAuxSave},
    {" Load form 2758                  ", nullptr, kAuxLoad},
    {" Print form 2758                 ", nullptr, kAuxPrint},
    {" close Menu                      ", nullptr, kAuxCloseMenu},
    {"", nullptr, 0},
};

// The printed form: 58 lines and the 2 blank lines of items 33 and 47, with no form feed at the
// end: a following print continues on the same sheet.
#define F(member, width) PL_FIELD(Record2758, member, width)
#define BOX(box) PL_FIELD(Record2758, line1_forms[box], 1)
// The table holds texts, printer codes and references to members, but no data; the record comes in
// when it is printed. Wide lines stand between cond_on and cond_off, such as the "Other" line with
// 14 characters and a run of 115, 129 in all, while the rules of 78 stand outside them. Blanks in
// the box lines are counted: between the first box and the second bracket come 15 characters and 7
// blanks, or 13 and 9, 22 each time.
constexpr PrintItem kPrint2758[] = {
    pl_send(pc::bold_on), pl_text(" Form 2758       Application for Extension of Time to File    OMB No 1545-0148"), pl_end(),
    pl_blanks(10), pl_text("Certain Excise, Income, Information, and Other Returns"), pl_end(),
    pl_send(pc::bold_off), pl_blanks(15), pl_text("> File a separate application for each return"), pl_end(),
    pl_text(" "), pl_run(77, '='), pl_end(),
    pl_text(" Name    "), F(name, 33), pl_blanks(12), pl_text("Employer IDN "), F(employer_idn, 11), pl_end(),
    pl_text(" Street  "), F(street, 33), pl_end(),
    pl_text(" City    "), F(city_state_zip, 33), pl_end(),
    pl_text(" "), pl_run(77, '='), pl_end(),
    pl_send(pc::cond_on), pl_text(" 1  An extension of time until "), F(extension_date, 12), pl_text(" 19"), F(extension_year, 2),
    pl_text(" is requested to file (check only one):"), pl_end(),
    pl_text("  ["), BOX(kBox706GSD), pl_text("] Form 706GS(D)       ["), BOX(kBox990TTrust401a),
    pl_text("] Form 990-T (401(a) or 408(a) trust)     ["), BOX(kBox1042S), pl_text("] Form 1042-S"), pl_blanks(16),
    pl_text("["), BOX(kBox6069), pl_text("] Form 6069  ["), BOX(kBox8831), pl_text("] Form 8831"), pl_end(),
    pl_text("  ["), BOX(kBox706GST), pl_text("] Form 706GS(T)       ["), BOX(kBox990TOtherTrust),
    pl_text("] Form 990-T (trust other than above)     ["), BOX(kBox1120ND), pl_text("] Form 1120-ND (4951 taxes)  ["),
    BOX(kBox8612), pl_text("] Form 8612"), pl_end(),
    pl_text("  ["), BOX(kBox990), pl_text("] Form 990 or 990-EZ  ["), BOX(kBox1041Estate),
    pl_text("] Form 1041 (estate) (see instructions)   ["), BOX(kBox3520A), pl_text("] Form 3520-A"), pl_blanks(16),
    pl_text("["), BOX(kBox8613), pl_text("] Form 8613"), pl_end(),
    pl_text("  ["), BOX(kBox990BL), pl_text("] Form 990-BL"), pl_blanks(9), pl_text("["), BOX(kBox1041A), pl_text("] Form 1041-A"),
    pl_blanks(29), pl_text("["), BOX(kBox4720), pl_text("] Form 4720"), pl_blanks(18), pl_text("["), BOX(kBox8725),
    pl_text("] Form 8725"), pl_end(),
    pl_text("  ["), BOX(kBox990PF), pl_text("] Form 990-PF"), pl_blanks(9), pl_text("["), BOX(kBox1042), pl_text("] Form 1042"),
    pl_blanks(31), pl_text("["), BOX(kBox5227), pl_text("] Form 5227"), pl_blanks(18), pl_text("["), BOX(kBox8804),
    pl_text("] Form 8804"), pl_end(),
    pl_text("    If the organization does not have an office or place of business in the United States, check this box"),
    pl_run(23, '.'), pl_text("["), F(no_us_office_x, 1), pl_text("]"), pl_end(),
    pl_text(" 2a For calendar year 19"), F(calendar_year, 2), pl_text(" or other tax year beginning "), F(tax_year_begin, 8),
    pl_text(" and ending "), F(tax_year_end, 8), pl_end(),
    pl_text("  b If this tax year is for less than 12 months,check reason: ["), F(initial_return_x, 1),
    pl_text("] Initial return  ["), F(final_return_x, 1), pl_text("] Final return  ["), F(change_period_x, 1),
    pl_text("] Change in accounting period"), pl_end(),
    pl_text(" 3  Has an extension of time to file been previously granted for this tax year?"), pl_run(35, '.'),
    pl_text("  ["), F(item3_yes_x, 1), pl_text("] Yes  ["), F(item3_no_x, 1), pl_text("] No"), pl_end(),
    pl_send(pc::cond_off), pl_text(" 4  State in detail why you need the extension:"), pl_end(),
    pl_text("    "), F(reason[0], 74), pl_end(),
    pl_text("    "), F(reason[1], 74), pl_end(),
    pl_text("    "), F(reason[2], 74), pl_end(),
    pl_send(pc::cond_on),
    pl_text(" 5a If this form is for 706GS(D), 706GS(T), 990-BL, 990-PF, 990-T, 1041(estate), 1042, 1120-ND, 4720, 6069,"),
    pl_end(),
    pl_text("    8612, 8613, 8725, 8804, or 8831, enter the tentative tax, less any nonrefundable credits"), pl_run(27, '.'),
    pl_text(" "), F(line5a_tax, 10), pl_end(),
    pl_text("  b If this form is for 990-PF,990-T,1041(estate),1042, or 8804, enter any refundable credits and estimated"),
    pl_end(),
    pl_text("    tax payments made.  Include any prior year overpayment allowed as a credit"), pl_run(41, '.'), pl_text(" "),
    F(line5b_credits, 10), pl_end(),
    pl_text("  c BALANCE DUE.  Subtract line 5b from line 5a.  Include your payment with this form, or deposit with FTD"),
    pl_end(),
    pl_text("     coupon if required.  See instructions"), pl_run(77, '.'), pl_text(" "), F(line5c_balance, 10), pl_end(),
    pl_send(pc::cond_off), pl_text(" "), pl_run(77, '-'), pl_end(),
    pl_send(pc::bold_on), pl_blanks(24), pl_text("Signature and Verification"), pl_end(),
    pl_send(pc::bold_off), pl_send(pc::cond_on),
    pl_text(" Under penalties of perjury, I declare that I have examined this form, including accompanying schedules and "
            "statements, and to the"),
    pl_end(),
    pl_text(" best of my knowledge and belief, it is true, correct, and complete; and that I am authorized to prepare this "
            "form."),
    pl_end(),
    pl_send(pc::crlf), pl_text(" Signature "), pl_run(49, '_'), pl_text("  Title "), pl_run(38, '_'), pl_text("  Date "),
    pl_run(16, '_'), pl_end(),
    pl_send(pc::cond_off), pl_send(pc::bold_on), pl_text(" "), pl_run(77, '-'), pl_end(),
    pl_send(pc::cond_on),
    pl_text(" FILE ORIGINAL AND ONE COPY.  The IRS will show below whether or not your application is approved and will "
            "return the copy."),
    pl_end(),
    pl_send(pc::cond_off), pl_text(" "), pl_run(77, '-'), pl_end(),
    pl_send(pc::bold_off), pl_send(pc::bold_on), pl_text("    Notice to Applicant - To Be Completed by the IRS"), pl_end(),
    pl_send(pc::bold_off), pl_send(pc::cond_on),
    pl_text(" [__]  We HAVE approved your application.  Please attach this form to your return."), pl_end(),
    pl_text(" [__]  We HAVE NOT approved your application.  However, we have granted a 10-day grace period from the later "
            "of the date"),
    pl_end(),
    pl_text("       shown below or the due date of your return (including any prior extensions).  This grace period is "
            "considered to be a valid"),
    pl_end(),
    pl_text("       extension of time for elections otherwise required to be made on a timely return.  Please attach this "
            "form to your return."),
    pl_end(),
    pl_text(" [__]  We HAVE NOT approved your application.  After considering the reasons stated in item 4, we cannot grant "
            "your request for"),
    pl_end(),
    pl_text("       an extension of time to file.  We are not granting the 10-day grace period."), pl_end(),
    pl_text(" [__]  We cannot consider your application because it was filed after the due date of the return for which an "
            "extension was"),
    pl_end(),
    pl_text("       requested."), pl_end(),
    pl_text(" [__]  Other: "), pl_run(115, '_'), pl_end(),
    pl_send(pc::crlf), pl_text("  "), pl_run(50, '_'), pl_text("   By: "), pl_run(52, '_'), pl_text("   "), pl_run(15, '_'), pl_end(),
    pl_blanks(16), pl_text("Director"), pl_blanks(92), pl_text("Date"), pl_end(),
    pl_send(pc::cond_off), pl_send(pc::bold_on), pl_text(" "), pl_run(77, '-'), pl_end(),
    pl_send(pc::cond_on),
    pl_text(" If you want a copy of this form to be returned to an address other than that shown above, please enter the "
            "address. Print or Type."),
    pl_end(),
    pl_send(pc::cond_off), pl_text(" "), pl_run(77, '-'), pl_end(),
    pl_send(pc::bold_off), pl_text(" Name"), pl_end(),
    pl_text(" "), pl_run(77, '_'), pl_end(),
    pl_text(" Number and street (or P.O. box no if mail is not delivered to street address)"), pl_end(),
    pl_text(" "), pl_run(77, '_'), pl_end(),
    pl_text(" City, town, or post office, state, and ZIP code."), pl_end(),
    pl_text(" "), pl_run(77, '_'), pl_end(),
    pl_send(pc::bold_on), pl_text(" For Paperwork Reduction Act Notice, see separate instructions       Form 2758"), pl_end(),
    // The form ends its sheet, so the next print starts on a sheet of its own.
    pl_send(pc::bold_off), pl_send(pc::ff),
};
#undef BOX
#undef F

}  // namespace

// The same object comes back at each call, because AuxState::open and the table addresses from
// pages() have to stay good while the form is on screen. It is kept in ctx, so the reference is
// good only as long as ctx lives.
const AuxForm& form2758(PrepContext& ctx) {
    if (!ctx.form2758) {
        Record2758& r = ctx.rec.r2758;
        // AuxForm is an aggregate, so its values stand in the order of its members. The form keeps
        // the record's address, so ctx.rec.r2758 must stay in place while the form exists. sizeof
        // r is also the length of the .K97 file, so a changed record layout changes the file.
        ctx.form2758.emplace(AuxForm{"2758", ".K97", reinterpret_cast<char*>(&r), sizeof r,
                                   {page1(r), page2(r), page3(r)}, kMenu2758, help_f2758, print_2758});
    }
    return *ctx.form2758;
}

// Needs no open screen: form2758() builds the form if this is its first use. The result has to be
// checked before printing, because after a failure to open the file the record still holds what it
// held before.
bool load_2758(PrepContext& ctx) { return aux_load(ctx, form2758(ctx)); }

// The form opens empty, so what load_2758 read into the record before is gone from memory; the
// Load entry of the form's menu brings a saved form back.
void form2758_screen(PrepContext& ctx) { aux_form_run(ctx, form2758(ctx)); }

// Prints the record as it stands in memory and does not look at the file, so unsaved typing is
// printed too.
void print_2758(PrepContext& ctx) {
    prn_command([&ctx] {
        // When prn_ready() says no, nothing is laid out. The layout's items refer to members of
        // Record2758, so the address given has to be that of such a record.
        if (prn_ready()) print_layout(kPrint2758, &ctx.rec.r2758);
    });
}
