#include "prep/form4419.h"

#include <array>
#include <string>
#include <vector>

#include "forms/page.h"
#include "prep/commands.h"
#include "returns/records.h"
#include "toolkit/msgbox.h"

namespace {

std::string blanks(int n) { return std::string(std::size_t(n), ' '); }

std::vector<FieldDef> page1() {
    Record4419& r = g_rec.r4419;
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
        .label(6, 20, "4418.  Attach a list of the names and EINs of the payers for whom you")
        .label(6, 21, "will be submitting files.");
    return b.finish();
}

std::vector<FieldDef> page2() {
    Record4419& r = g_rec.r4419;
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

std::vector<FieldDef> page3() {
    Record4419& r = g_rec.r4419;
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

const MenuItem kMenu4419[] = {
    {" Save form 4419                  ", nullptr, kAuxSave},
    {" Load form 4419                  ", nullptr, kAuxLoad},
    {" Print form 4419                 ", nullptr, kAuxPrint},
    {" close Menu                      ", nullptr, kAuxCloseMenu},
    {"", nullptr, 0},
};

}  // namespace

const FieldDef* const* form4419_pages() {
    static const std::array<std::vector<FieldDef>, 3> pages = {page1(), page2(), page3()};
    static const FieldDef* const tables[3] = {pages[0].data(), pages[1].data(), pages[2].data()};
    return tables;
}

const AuxForm kForm4419{"4419",        ".X97",    reinterpret_cast<char*>(&g_rec.r4419), sizeof(Record4419),
                        form4419_pages, kMenu4419, help_f4419,                           print_4419};

void form_4419() { aux_form_run(kForm4419); }
void clear_4419() { aux_clear(kForm4419); }
bool save_4419() { return aux_save(kForm4419); }
bool load_4419() { return aux_load(kForm4419); }

void form4419_screen() { form_4419(); }
void print_4419() {}
