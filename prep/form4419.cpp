// Form 4419: its three pages over Record4419, its menu and its printed layout.

#include "prep/form4419.h"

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

namespace {

// For labels that fill the space between two boxes of a row. n must not be negative, as the cast
// would make it a huge length and std::string would throw.
std::string blanks(int n) { return std::string(std::size_t(n), ' '); }

// The inputs are added item by item, not row by row: item 1 comes with rows 7 to 9 before the
// contact of item 2, which starts again at row 8. The boxes of item 5 share a column: from column
// 2 the question's 67 characters put its bracket at 69, where the No box on row 18 is placed
// directly.
std::vector<FieldDef> page1(Record4419& r) {
    PageBuilder b;
    b.label(3, 2, "Form 4419          APPLICATION FOR FILING INFORMATION", true)
        .label(22, 3, "RETURNS MAGNETICALLY/ELECTRONICALLY", true)
        .label(3, 6, "1. Name and address of transmitter         2. Person to contact about this")
        .input(5, 7, "", r.transmitter_name, 40)
        .label(49, 7, "request")
        .input(5, 8, "", r.transmitter_street, 40)
        .input(5, 9, "", r.transmitter_city, 24)
        .input(30, 9, "", r.transmitter_state, 2)
        .input(33, 9, "", r.transmitter_zip, 5)
        .input(39, 9, "-", r.transmitter_zip4, 4)
        .input(49, 8, "Name: ", r.contact_name, 23)
        .input(49, 9, "Title:", r.contact_title, 23)
        .input(47, 10, "Telephone number:(", r.phone_area, 3)
        .input(68, 10, ")", r.phone_number, 7)
        .label(2, 13, " 3. Employer Identification Number          4. Tax year you wish to begin")
        .input(5, 14, "", r.ein, 11)
        .input(49, 14, "filing on magnetic media ", r.tax_year, 4)
        .input(2, 17, " 5. Are you a service bureau developing and/or transmitting files? [", r.item5_yes_x, 1)
        .label(73, 17, "]Yes")
        .input(69, 18, "[", r.item5_no_x, 1)
        .label(73, 18, "]No")
        .label(6, 19, "If you are acting as transmitter for a group of payers, submit one Form")
        .label(6, 20, "4419.  Attach a list of the names and EINs of the payers for whom you")
        .label(6, 21, "will be submitting files.");
    return b.finish();
}

// A label that runs between two boxes closes the first and opens the second, so its length decides
// where the second bracket stands. "] Form 1042S" has 12 characters and takes 30 blanks, "] Form
// 8596" has 11 and takes 31; from column 12 both brackets come to column 54, four before the
// closing ones at 58. Row 21 is chained the same way: its label at 46 has 12 characters before the
// bracket, which stands at 58, right above that of 36-Track.
std::vector<FieldDef> page2(Record4419& r) {
    PageBuilder b;
    b.label(3, 2, "6. Will you be using your TCC only for transmitting requests for extension")
        .input(6, 3, "of time to file?  [", r.item6_yes_x, 1)
        .input(28, 3, "] Yes   [", r.item6_no_x, 1)
        .label(40, 3, "] No")
        .label(3, 4, "7.                    Type of Return to Be Reported", true)
        .label(20, 5, "(Check all forms that you wish to file)")
        .input(8, 6, "[", r.form1098_x, 1)
        .label(12, 6, "] Forms 1098, 1099 series, 5498, and W2G")
        .input(8, 7, "[", r.form1042s_x, 1)
        .input(12, 7, b.keep("] Form 1042S" + blanks(30) + "["), r.form8027_x, 1)
        .label(58, 7, "] Form 8027")
        .input(8, 8, "[", r.form8596_x, 1)
        .input(12, 8, b.keep("] Form 8596" + blanks(31) + "["), r.formw4_x, 1)
        .label(58, 8, "] Form W-4")
        .label(3, 14, b.keep(std::string(76, '=')))
        .label(3, 16, "8.                           Type of Filing", true)
        .label(18, 18, "Magnetic Tape/Cartridge Parameters")
        .label(4, 19, "Type of Media            Density (tape only)        Recording Mode")
        .input(6, 21, "[", r.tape9_x, 1)
        .input(10, 21, "] 9-track Tape  [", r.bpi1600_x, 1)
        .input(30, 21, "]1600 BPI   [", r.bpi6250_x, 1)
        .input(46, 21, "]6250 BPI   [", r.track18_x, 1)
        .label(62, 21, "] 18-Track")
        .input(6, 22, "[", r.cartridge_x, 1)
        .label(10, 22, "] Cartridge")
        .input(58, 22, "[", r.track36_x, 1)
        .label(62, 22, "] 36-Track");
    return b.finish();
}

// The 5 1/4 inch row has two boxes for the recording mode, while the 3 1/2 inch row has only a
// fixed text and so no member for it in the record. The boxes of item 10 line up at column 29: the
// first has 23 characters of text before its bracket, starting at column 6, and the second is
// placed there directly.
std::vector<FieldDef> page3(Record4419& r) {
    PageBuilder b;
    b.label(3, 2, "9.                            Diskette Parameters", true)
        .label(5, 4, "Type of Media        Hardware     Software/Operating System  Recording Mode")
        .input(5, 5, "5 1/4\" Diskette ", r.hardware_5in, 15)
        .input(38, 5, "", r.software_5in, 25)
        .input(66, 5, "[", r.ascii_x, 1)
        .label(70, 5, "] ASCII")
        .input(66, 6, "[", r.ebcdic_x, 1)
        .label(70, 6, "] EBCDIC")
        .input(5, 7, "3 1/2\" Diskette ", r.hardware_3in, 15)
        .input(38, 7, "", r.software_3in, 25)
        .label(66, 7, "ASCII only")
        .label(3, 8, b.keep(std::string(76, '=')))
        .label(3, 10, "10.                          Electronic Filing", true)
        .input(6, 11, "Check appropriate box: [", r.irp_bbs_x, 1)
        .label(33, 11, "] Information Returns Program BBS (IRP-BBS)")
        .input(29, 12, "[", r.protocols3780_x, 1)
        .label(33, 12, "] 3780 protocols")
        .label(3, 13, b.keep(std::string(78, '=')))
        .label(2, 18, "11. Person Responsible For Preparation of Tax Reports", true)
        .input(6, 19, "Name", r.responsible_name, 32)
        .input(44, 19, "Title", r.responsible_title, 30);
    return b.finish();
}

// aux_form.h fixes the codes; only the texts belong to this form. The list ends at the entry with
// code 0, so a new entry goes above it and needs a code that the shared code knows.
const MenuItem kMenu4419[] = {
    {" Save form 4419                  ", nullptr, kAuxSave},
    {" Load form 4419                  ", nullptr, kAuxLoad},
    {" Print form 4419                 ", nullptr, kAuxPrint},
    {" close Menu                      ", nullptr, kAuxCloseMenu},
    {"", nullptr, 0},
};

// The printed form: 43 lines and 11 blank lines, then a form feed.
#define F(member, width) PL_FIELD(Record4419, member, width)
// A code inside a line, after text, is a pl_code; those at the start of a line are pl_send. A
// bold_on lasts past the end of its line, so the next plain line has to send bold_off first.
// Blanks are counted to hold the columns: the first bar of the heading stands after 48 characters
// on its five lines, 12 + 36 on the second and third. The second column of item 7 has its bracket
// after 62: 7 + 41 + 14 on the first line, 11 + 42 + 9 on the W-4 line.
constexpr PrintItem kPrint4419[] = {
    pl_send(pc::bold_on), pl_text(" Form 4419  APPLICATION FOR FILING INFORMATION  |IRS Use Only |OMB No 1545-0387"), pl_end(),
    pl_send(pc::bold_off), pl_text(" (Revised   "), pl_code(pc::bold_on), pl_text("RETURNS MAGNETICALLY/ELECTRONICALLY |"),
    pl_blanks(13), pl_text("|"), pl_end(),
    pl_send(pc::bold_off), pl_text("   Feb 1997)"), pl_code(pc::bold_on), pl_blanks(36), pl_text("|"), pl_blanks(13), pl_text("|"), pl_end(),
    pl_send(pc::bold_off), pl_blanks(48), pl_text("|"), pl_blanks(13), pl_text("|"), pl_end(),
    pl_blanks(48), pl_text("|"), pl_blanks(13), pl_text("|"), pl_end(),
    pl_text(" "), pl_run(78, '='), pl_end(),
    pl_text(" 1. Name and address of transmitter"), pl_blanks(11), pl_text("2. Person to contact about this"), pl_end(),
    pl_text("    "), F(transmitter_name, 40), pl_text("     request"), pl_end(),
    pl_text("    "), F(transmitter_street, 40), pl_text("     Name:  "), F(contact_name, 23), pl_end(),
    pl_text("    "), F(transmitter_city, 24), pl_text(","), F(transmitter_state, 2), pl_text(" "), F(transmitter_zip, 5),
    pl_text("-"), F(transmitter_zip4, 4), pl_text("       Title: "), F(contact_title, 23), pl_end(),
    pl_blanks(49), pl_text("Telephone number: ("), F(phone_area, 3), pl_text(")"), F(phone_number, 7), pl_end(),
    pl_text(" 3. Employer Identification Number"), pl_blanks(12), pl_text("4. Tax year you wish to begin"), pl_end(),
    pl_text("    "), F(ein, 11), pl_blanks(34), pl_text("filing on magnetic media  "), F(tax_year, 4), pl_end(),
    pl_send(pc::crlf), pl_send(pc::crlf), pl_text(" 5. Are you a service bureau developing and/or transmitting files? ["),
    F(item5_yes_x, 1), pl_text("]Yes ["), F(item5_no_x, 1), pl_text("]No"), pl_end(),
    pl_text("    If you are acting as transmitter for a group of payers, submit one Form"), pl_end(),
    pl_text("    4419.  Attach a list of the names and EINs of the payers for whom you"), pl_end(),
    pl_text("    will be submitting files."), pl_end(),
    pl_text(" 6. Will you be using your TCC only for transmitting requests for extension"), pl_end(),
    pl_text("    of time to file?  ["), F(item6_yes_x, 1), pl_text("]Yes  ["), F(item6_no_x, 1), pl_text("]No"), pl_end(),
    pl_send(pc::crlf), pl_text(" 7."), pl_blanks(18), pl_code(pc::bold_on), pl_text("Type of Return to Be Reported"), pl_end(),
    pl_send(pc::bold_off), pl_blanks(17), pl_text("(Check all forms that you wish to file)"), pl_end(),
    pl_send(pc::crlf), pl_send(pc::cond_on), pl_text("     ["), F(form1098_x, 1), pl_text("]  Forms 1098, 1099 series, 5498 and W-2G"),
    pl_blanks(14), pl_text("["), F(form1042s_x, 1), pl_text("]  Form 1042S (Tape, 3-1/2 or 5-1/4 inch diskette or IRP-BBS"), pl_end(),
    pl_blanks(10), pl_text("(Tape, tape cartridge, 5-1/4\" or 3-1/2\" diskette    ["), F(form8027_x, 1),
    pl_text("]  Form 8027  (Tape, 3-1/2 or 5-1/4 inch diskette)"), pl_end(),
    pl_blanks(11), pl_text("or electronic filing via Information Reporting     ["), F(form8596_x, 1),
    pl_text("]  Form 8596  (Tape, 3-1/2 or 5-1/4 inch diskette)"), pl_end(),
    pl_blanks(11), pl_text("Program Bulletin Board System (IRP-BBS) or"), pl_blanks(9), pl_text("["), F(formw4_x, 1),
    pl_text("]  Form W-4   (Tape, 3-1/2 or 5-1/4 inch diskette)"), pl_end(),
    pl_blanks(11), pl_text("mainframe to mainframe.)"), pl_end(),
    pl_send(pc::crlf), pl_send(pc::cond_off), pl_send(pc::bold_on), pl_blanks(30), pl_text("Type of Filing"), pl_end(),
    pl_text(" 8."), pl_blanks(14), pl_text("Magnetic Tape/Cartridge Parameters"), pl_end(),
    pl_send(pc::bold_off), pl_text("   Type of Media"), pl_blanks(13), pl_text("Density (tape only)    Track (cartridge only)"), pl_end(),
    pl_text("   ["), F(tape9_x, 1), pl_text("] Tape(9-track only)    ["), F(bpi1600_x, 1), pl_text("] 1600 BPI"), pl_blanks(12),
    pl_text("["), F(track18_x, 1), pl_text("] 18-Track"), pl_end(),
    pl_text("   ["), F(cartridge_x, 1), pl_text("] Cartridge"), pl_blanks(13), pl_text("["), F(bpi6250_x, 1), pl_text("] 6250 BPI"),
    pl_blanks(12), pl_text("["), F(track36_x, 1), pl_text("] 36-Track"), pl_end(),
    pl_send(pc::crlf), pl_text(" 9."), pl_blanks(24), pl_code(pc::bold_on), pl_text("Diskette Parameters"), pl_end(),
    pl_send(pc::crlf), pl_send(pc::bold_off), pl_text("   Type of Media"), pl_blanks(8),
    pl_text("Hardware     Software/Operating System  Recording Mode"), pl_end(),
    pl_text("   5 1/4\" Diskette  "), F(hardware_5in, 15), pl_text(" "), F(software_5in, 25), pl_text(" ["), F(ascii_x, 1),
    pl_text("] ASCII"), pl_end(),
    pl_blanks(62), pl_text("["), F(ebcdic_x, 1), pl_text("] EBCDIC"), pl_end(),
    pl_text("   3 1/2\" Diskette  "), F(hardware_3in, 15), pl_text(" "), F(software_3in, 25), pl_text(" ASCII only"), pl_end(),
    pl_send(pc::crlf), pl_text("10."), pl_blanks(26), pl_code(pc::bold_on), pl_text("Electronic Filing"), pl_end(),
    pl_send(pc::bold_off), pl_text("    Check appropriate box: ["), F(irp_bbs_x, 1), pl_text("] Information Returns Program BBS (IRP-BBS)"), pl_end(),
    pl_blanks(27), pl_text("["), F(protocols3780_x, 1), pl_text("] 3780 protocols"), pl_end(),
    pl_text("11. "), pl_code(pc::bold_on), pl_text("Person Responsible For Preparation of Tax Reports"), pl_end(),
    pl_send(pc::crlf), pl_send(pc::bold_off), pl_text("    Name "), F(responsible_name, 32), pl_text(" Title "), F(responsible_title, 30), pl_end(),
    pl_send(pc::crlf), pl_text("    Signature"), pl_blanks(30), pl_text("Date"), pl_end(),
    pl_text("    "), pl_run(37, '_'), pl_text("  "), pl_run(35, '_'), pl_end(),
    pl_send(pc::crlf), pl_send(pc::ff),
};
#undef F

}  // namespace

// Builds the form on first use and hands out the same object after that. AuxState::open points at
// the form on screen, so it must not be a temporary; ctx holds it and has to outlive the use of
// the reference. Building the form does not change the contents of the record.
const AuxForm& form4419(PrepContext& ctx) {
    if (!ctx.form4419) {
        Record4419& r = ctx.rec.r4419;
        // Address and size describe the raw bytes written to the .X97 file, so adding or moving a
        // member of Record4419 changes how files already saved are read. The help and print
        // functions go in as pointers, which lets the shared code call this form's own.
        ctx.form4419.emplace(AuxForm{"4419", ".X97", reinterpret_cast<char*>(&r), sizeof r,
                                   {page1(r), page2(r), page3(r)}, kMenu4419, help_f4419, print_4419});
    }
    return *ctx.form4419;
}

// Reads the .X97 file into ctx.rec.r4419 without the form's screen. A short file leaves the
// remaining fields empty; if the file cannot be opened, the record keeps its earlier contents, so
// false must not be taken for an empty form.
bool load_4419(PrepContext& ctx) { return aux_load(ctx, form4419(ctx)); }

// Both forms run through the same loop; what differs comes from the AuxForm passed in. The loop
// starts with an empty record, replacing whatever ctx.rec.r4419 held.
void form4419_screen(PrepContext& ctx) { aux_form_run(ctx, form4419(ctx)); }

// The form's own menu reaches this through AuxForm::print. ctx is captured by reference and must
// still exist when prn_command runs the lambda.
void print_4419(PrepContext& ctx) {
    prn_command([&ctx] {
        // The printer is asked inside the command; when it is not ready, nothing is printed and no
        // result goes back to the caller. kPrint4419 and the record belong together, since the
        // items refer to members of Record4419.
        if (prn_ready()) print_layout(kPrint4419, &ctx.rec.r4419);
    });
}
