// talvo-batch on folders of returns: the check report line by line, the filing run against the
// screens' run, and the command line.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "batch/talvo_batch.h"
#include "mag/magmedia.h"
#include "prep/prep1042.h"
#include "platform/files.h"
#include "toolkit/msgbox.h"
#include "text/format.h"
#include "tests/mag_fixture.h"
#include "tests/pdf_text.h"
#include "toolkit/toolkit.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string read_stream(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    std::fclose(f);
    return s;
}

Outcome batch(std::vector<const char*> args) {
    args.insert(args.begin(), "talvo-batch");
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Outcome r;
    r.status = talvo_batch_main(int(args.size()), args.data(), out, err);
    r.out = read_stream(out);
    r.err = read_stream(err);
    return r;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// A form that passes every check and every rule of the entry screen.
Record1042S good_form() {
    Record1042S f = smith_form();
    set(f.recipient_idn, "234-56-7890");
    return f;
}

// A return whose lines 62 and 63 agree with its forms.
Record1042 return_of(const std::vector<Record1042S>& forms) {
    Record1042 r = acme_return(int(forms.size()));
    format_count_into(r.line62_count, long(forms.size()));
    AmountSum gross, tax;
    for (const Record1042S& f : forms) gross.add(f.line1_gross).add(f.line2_gross), tax.add(f.line1_tax_withheld).add(f.line2_tax_withheld);
    format_total_into(r.line63a_gross, sizeof r.line63a_gross, gross);
    format_total_into(r.line63b_tax, sizeof r.line63b_tax, tax);
    return r;
}
Record1042 good_return(int n) { return return_of(std::vector<Record1042S>(std::size_t(n), good_form())); }

void write_info(const TempDir& dir, const std::string& name, const MagInfo& m) {
    dir.write(name + ".ad3", std::string(reinterpret_cast<const char*>(&m), sizeof m));
}

TEST(BatchCheck, CleanReturnsPass) {
    TempDir dir;
    write_info(dir, "ACME", valid_info());
    write_payer(dir, "ACME", good_return(2), {good_form(), good_form()});
    write_payer(dir, "BETA", good_return(1), {good_form()});
    const Outcome r = batch({"check"});
    EXPECT_EQ(r.out, "2 returns, 3 forms, 0 problems\n");
    EXPECT_EQ(r.status, 0);
}

// Filing information with a service bureau as transmitter.
MagInfo bureau_info() {
    MagInfo m = valid_info();
    set(m.service_bureau_x, "X");
    set(m.tx_agent_name, "Bureau Inc");
    set(m.tx_agent_idn, "98-7654321");
    set(m.tx_agent_street, "2 Elm St");
    set(m.tx_agent_city, "Albany");
    set(m.tx_agent_state, "NY");
    set(m.tx_agent_zip, "12207");
    return m;
}

// A folder with each fault of the filing checks once: a return of forms each broken one way, a
// return for each fault of the transmitter and of the agent, and one whose Form 1042 disagrees with
// its forms. The whole report is compared line by line.
TEST(BatchCheck, EachFaultOfTheFilingChecksOnce) {
    TempDir dir;
    using FormFault = void (*)(Record1042S&);
    const FormFault form_faults[] = {
        [](Record1042S& f) { set(f.recipient_last_name, ""); },
        [](Record1042S& f) { set(f.recipient_street, ""); },
        [](Record1042S& f) { set(f.line1_income_code, ""); },
        [](Record1042S& f) { set(f.line1_income_code, "1"); },
        [](Record1042S& f) { set(f.line1_income_code, "29"); },
        [](Record1042S& f) { set(f.recipient_code, ""); },
        [](Record1042S& f) { set(f.recipient_code, "1"); },
        [](Record1042S& f) { set(f.recipient_code, "12"); },
        [](Record1042S& f) { set(f.line1_country_code, ""); },
        [](Record1042S& f) { set(f.line1_country_code, "U"); },
        [](Record1042S& f) { set(f.line1_country_code, "US"); },
        [](Record1042S& f) { set(f.recipient_country, ""); },
        [](Record1042S& f) { set(f.agent_idn, ""); },
        [](Record1042S& f) { set(f.recipient_idn, "123"); },
        [](Record1042S& f) { set(f.line1_exemption_code, ""); },
        [](Record1042S& f) { set(f.line1_exemption_code, "7"); },
        [](Record1042S& f) { set(f.line1_tax_rate, ""); },
        [](Record1042S& f) { set(f.line1_tax_rate, "3"); },
        // Two lines filed apart (their income codes differ), the second without its rate.
        [](Record1042S& f) {
            set(f.line2_income_code, "02");
            set(f.line2_country_code, "UK");
            set(f.line2_exemption_code, "0");
        },
        [](Record1042S& f) { set(f.state_tax_withheld, "12a"); },
    };
    std::vector<Record1042S> forms;
    for (FormFault fault : form_faults) {
        forms.push_back(good_form());
        fault(forms.back());
    }
    forms.push_back(good_form());  // and one good form
    Record1042 acme = return_of(forms);
    write_payer(dir, "ACME", acme, forms);

    using InfoFault = void (*)(MagInfo&);
    const InfoFault info_faults[] = {
        [](MagInfo& m) { set(m.original_x, ""); },
        [](MagInfo& m) { set(m.tx_agent_name, ""); },
        [](MagInfo& m) { set(m.tx_agent_idn, ""); },
        [](MagInfo& m) { set(m.tx_agent_idn, "98-765432"); },
        [](MagInfo& m) { set(m.tx_agent_street, ""); },
        [](MagInfo& m) { set(m.tx_agent_city, ""); },
        [](MagInfo& m) { set(m.tx_agent_state, ""); },
        [](MagInfo& m) { set(m.tx_agent_zip, ""); },
        [](MagInfo& m) { set(m.tcc, ""); },
        [](MagInfo& m) { set(m.tcc, "12AB"); },
    };
    for (std::size_t i = 0; i < std::size(info_faults); ++i) {
        const std::string name = "TX" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1);
        MagInfo m = bureau_info();
        info_faults[i](m);
        write_info(dir, name, m);
        write_payer(dir, name, good_return(1), {good_form()});
    }

    using AgentFault = void (*)(Record1042&);
    const AgentFault agent_faults[] = {
        [](Record1042& r) { set(r.agent_name, ""); },
        [](Record1042& r) { set(r.agent_city, ""); },
        [](Record1042& r) { set(r.agent_idn, ""); },
        [](Record1042& r) { set(r.agent_idn, "12-345678"); },
    };
    for (std::size_t i = 0; i < std::size(agent_faults); ++i) {
        const std::string name = "AG" + std::to_string(i + 1);
        Record1042 r = good_return(1);
        agent_faults[i](r);
        write_payer(dir, name, r, {good_form()});
    }

    Record1042 sums = good_return(2);
    set(sums.line63b_tax, "     10.00");
    write_payer(dir, "SUMS", sums, {good_form()});  // counts 2 forms, holds 1

    const Outcome r = batch({"check"});
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> expected = {
        "ACME: form 1 (JOHN): MISSING RECIPIENT NAME",
        "ACME: form 1 (JOHN): recipient_last_name: There MUST be an entry at this field to reference the gross amount listed.",
        "ACME: form 2 (SMITH, JOHN): MISSING/INCOMPLETE RECIPIENT ADDRESS",
        "ACME: form 2 (SMITH, JOHN): recipient_street: There MUST be an entry at this field to reference the gross amount listed.",
        "ACME: form 3 (SMITH, JOHN): MISSING INCOME CODE",
        "ACME: form 3 (SMITH, JOHN): line1_income_code: There MUST be a code entered to reference the gross amount listed.",
        "ACME: form 4 (SMITH, JOHN): INCOMPLETE INCOME CODE",
        "ACME: form 5 (SMITH, JOHN): INCORRECT INCOME CODE",
        "ACME: form 5 (SMITH, JOHN): line1_income_code: Invalid Code Entered",
        "ACME: form 6 (SMITH, JOHN): MISSING RECIPIENT CODE",
        "ACME: form 6 (SMITH, JOHN): recipient_code: There MUST be a code entered to reference the gross amount listed.",
        "ACME: form 7 (SMITH, JOHN): INCOMPLETE RECIPIENT CODE",
        "ACME: form 8 (SMITH, JOHN): INCORRECT RECIPIENT CODE",
        "ACME: form 8 (SMITH, JOHN): recipient_code: Invalid Code Entered",
        "ACME: form 9 (SMITH, JOHN): MISSING COUNTRY CODE",
        "ACME: form 9 (SMITH, JOHN): line1_country_code: There MUST be a code entered to reference the gross amount listed.",
        "ACME: form 10 (SMITH, JOHN): INCOMPLETE COUNTRY CODE",
        "ACME: form 10 (SMITH, JOHN): line1_country_code: Invalid Code Entered",
        "ACME: form 11 (SMITH, JOHN): INCORRECT COUNTRY CODE",
        "ACME: form 11 (SMITH, JOHN): line1_country_code: Invalid Code Entered",
        "ACME: form 12 (SMITH, JOHN): MISSING COUNTRY NAME",
        "ACME: form 12 (SMITH, JOHN): recipient_country: There MUST be an entry at this field to reference the gross amount listed.",
        "ACME: form 13 (SMITH, JOHN): MISSING/INCORRECT AGENT IDN LISTED",
        "ACME: form 14 (SMITH, JOHN): INCOMPLETE RECIPIENT IDN",
        "ACME: form 14 (SMITH, JOHN): recipient_idn: Your entry does not fit the category of a social security number or other idn.",
        "ACME: form 15 (SMITH, JOHN): MISSING EXEMPTION CODE",
        "ACME: form 15 (SMITH, JOHN): line1_exemption_code: There MUST be a code entered to reference the gross amount listed.",
        "ACME: form 16 (SMITH, JOHN): INCORRECT EXEMPTION CODE",
        "ACME: form 16 (SMITH, JOHN): line1_exemption_code: Invalid Code Entered",
        "ACME: form 17 (SMITH, JOHN): MISSING RATE CODE",
        "ACME: form 17 (SMITH, JOHN): line1_tax_rate: There MUST be a code entered to reference the gross amount listed.",
        "ACME: form 17 (SMITH, JOHN): line1_exemption_code: Invalid Code Entered",
        "ACME: form 18 (SMITH, JOHN): INCORRECT RATE CODE",
        "ACME: form 18 (SMITH, JOHN): line1_tax_rate: Invalid Code Entered",
        "ACME: form 19 (SMITH, JOHN): MISSING TAX RATE",
        "ACME: form 19 (SMITH, JOHN): line2_exemption_code: Invalid Code Entered",
        "ACME: form 20 (SMITH, JOHN): INCORRECT AMOUNT",
        "ACME: form 20 (SMITH, JOHN): state_tax_withheld: Not a valid number.",
        "AG1: MISSING NAME AGENT",
        "AG2: MISSING OR INCOMPLETE AGENT ADDRESS",
        "AG3: MISSING AGENT IDN",
        "AG4: INCORRECT AGENT IDN",
        "SUMS: Form 1042 counts 2 Forms 1042-S; SUMS.J97 holds 1",
        "SUMS: Form 1042 line 63a is 2469.12; its Forms 1042-S give 1234.56",
        "SUMS: Form 1042 line 63b is 10.00; its Forms 1042-S give 370.37",
        "TX01: You MUST mark one of the four types (Original, Correction,etc).",
        "TX02: MISSING TRANSMITTER NAME",
        "TX03: MISSING TRANSMITTER IDN",
        "TX04: TRANSMITTER IDN, IMPROPER LENGTH",
        "TX05: MISSING TRANSMITTER STREET",
        "TX06: MISSING TRANSMITTER CITY",
        "TX07: MISSING TRANSMITTER STATE",
        "TX08: MISSING TRANSMITTER ZIP",
        "TX09: TRANSMITTER CONTROL CODE MISSING",
        "TX10: INCORRECT LENGTH TRANSMITTER CONTROL CODE",
        "16 returns, 36 forms, 55 problems",
    };
    const std::vector<std::string> got = lines_of(r.out);
    for (std::size_t i = 0; i < std::max(expected.size(), got.size()); ++i)
        EXPECT_EQ(i < got.size() ? got[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << "line " << i + 1;
}

// The table for a mail merge or a spreadsheet: the same lines, a text that a spreadsheet would run
// as a formula kept as text, written whole or not at all.
TEST(BatchCheck, CsvTableAndALockedReturn) {
    TempDir dir;
    Record1042S form = good_form();
    set(form.recipient_last_name, "=HYPERLINK");
    set(form.recipient_street, "");
    write_payer(dir, "ACME", good_return(1), {form});
    write_payer(dir, "BETA", good_return(1), {good_form()});
    ReturnLock held;
    ASSERT_TRUE(held.take("BETA"));
    const Outcome r = batch({"check", "ACME", "BETA", "--csv", "out.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "ACME: form 1 (=HYPERLINK, JOHN): MISSING/INCOMPLETE RECIPIENT ADDRESS\n"
              "ACME: form 1 (=HYPERLINK, JOHN): recipient_street: There MUST be an entry at this field to reference "
              "the gross amount listed.\n"
              "BETA: in use by another program; not read\n"
              "1 return, 1 form, 3 problems\n");
    EXPECT_EQ(dir.read("out.csv"),
              "return,form,recipient,problem\r\n"
              "ACME,1,\"'=HYPERLINK, JOHN\",MISSING/INCOMPLETE RECIPIENT ADDRESS\r\n"
              "ACME,1,\"'=HYPERLINK, JOHN\",recipient_street: There MUST be an entry at this field to reference the "
              "gross amount listed.\r\n"
              "BETA,,,in use by another program; not read\r\n");
}

// The magnetic-media file of the screens' run over the current file and its further payer.
std::string screens_file(const std::vector<std::pair<std::string, std::vector<Record1042S>>>& payers) {
    TempDir dir;
    std::filesystem::create_directory(dir.path / "A");
    write_epson_config(dir);
    MagInfo m = valid_info();
    for (std::size_t i = 1; i < payers.size(); ++i) set(m.payer_files[i - 1], payers[i].first.c_str());
    write_info(dir, payers[0].first, m);
    for (const auto& [name, forms] : payers) write_payer(dir, name, return_of(forms), forms);
    HeadlessHost host;
    host.polls_see_keys = false;
    host.alt('m').type("b").type("A\r  ").type("\x1b");
    toolkit().help_dir_override = TALVO_HELP_BUILD_DIR;
    const char* args[] = {"magmedia", payers[0].first.c_str()};
    EXPECT_EQ(magmedia_main(host, 2, args), 0);
    return dir.read("A/1042TAX");
}

TEST(BatchFile, TheScreensRunsBytesAndNothingWhenAPayerFails) {
    Record1042S two_lines = good_form();
    set(two_lines.line2_income_code, "02");
    set(two_lines.line2_gross, "    100.00");
    set(two_lines.line2_tax_withheld, "     15.00");
    set(two_lines.line2_tax_rate, "15");
    set(two_lines.line2_exemption_code, "0");
    set(two_lines.line2_country_code, "UK");
    const std::vector<std::pair<std::string, std::vector<Record1042S>>> payers = {
        {"ACME", {good_form(), two_lines}}, {"BETA", {good_form()}}, {"GAMMA", {two_lines, good_form(), good_form()}}};
    const std::string expected = screens_file(payers);
    ASSERT_FALSE(expected.empty());

    TempDir dir;
    std::filesystem::create_directory(dir.path / "out");
    write_info(dir, "ACME", valid_info());
    for (const auto& [name, forms] : payers) write_payer(dir, name, return_of(forms), forms);
    Outcome r = batch({"file", "ACME", "BETA", "GAMMA", "--drive", "out"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "3 returns, 6 forms, 0 problems\n3 payers filed to out/1042TAX\n");
    EXPECT_EQ(dir.read("out/1042TAX"), expected);
    EXPECT_EQ(dir.read("ACME.J97"), bytes_of(payers[0].second)) << "the forms are only read";

    // The transmittal of the run through the virtual printer.
    write_epson_config(dir);
    std::filesystem::create_directory(dir.path / "out2");
    r = batch({"file", "ACME", "BETA", "GAMMA", "--drive", "out2", "--transmittal", "t.pdf"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("out2/1042TAX"), expected);
    if (have_pdftotext()) {
        const std::string text = pdf_text((dir.path / "t.pdf").string());
        EXPECT_NE(text.find("Form 4804"), std::string::npos) << text;
        EXPECT_NE(text.find("Acme Trading Co"), std::string::npos) << text;
    }

    // A broken form of the last payer: its report, and no file at all.
    std::filesystem::remove(dir.path / "out/1042TAX");
    Record1042S broken = good_form();
    set(broken.recipient_country, "");
    write_payer(dir, "GAMMA", good_return(1), {broken});
    r = batch({"file", "ACME", "BETA", "GAMMA", "--drive", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("GAMMA: form 1 (SMITH, JOHN): MISSING COUNTRY NAME\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("nothing filed"), std::string::npos);
    EXPECT_FALSE(dir.exists("out/1042TAX"));
}

TEST(BatchCommandLine, WrongCommandLinesAndTheStandardOptions) {
    TempDir dir;
    struct Case {
        std::vector<const char*> args;
        int status;
        const char* out;  // a part of standard output
        const char* err;  // a part of standard error
    } cases[] = {
        {{}, 2, "", "usage: talvo-batch check"},
        {{"mend"}, 2, "", "unknown command mend"},
        {{"check", "--pdf", "x"}, 2, "", "unknown option --pdf"},
        {{"check", "--csv"}, 2, "", "--csv needs a file name"},
        {{"check", "../ETC"}, 2, "", "../ETC: not a return name"},
        {{"file", "ACME"}, 2, "", "file needs --drive DIR"},
        {{"file", "--drive", "A"}, 2, "", "file needs the payers to file"},
        {{"check", "--drive", "A"}, 2, "", "unknown option --drive"},
        {{"file", "ACME", "--drive", "A"}, 1, "", "ACME: no filing information (ACME.ad3)"},
        {{"check", "NOSUCH"}, 1, "NOSUCH: no such return here (NOSUCH.H97 is missing)\n0 returns, 0 forms, 1 problem", ""},
        {{"check"}, 0, "0 returns, 0 forms, 0 problems", ""},
        {{"--help"}, 0, "Usage: talvo-batch check [NAME...]", ""},
        {{"--version"}, 0, "talvo-batch (TALVO) ", ""},
    };
    for (const Case& c : cases) {
        const Outcome r = batch(c.args);
        std::string shown;
        for (const char* a : c.args) shown += std::string(a) + " ";
        EXPECT_EQ(r.status, c.status) << shown;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << shown << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << shown << r.err;
    }
}

// Each recipient's copies in a PDF of its own, named from the return and the recipient, and the
// index for a mail merge; a file already there is left as it is.
TEST(BatchCopies, OnePdfPerFormWithTheRecipientsCopiesAndTheIndex) {
    TempDir dir;
    write_epson_config(dir);
    std::filesystem::create_directory(dir.path / "pdf");
    Record1042S jones = good_form();
    set(jones.recipient_first_name, "Ann-Marie");
    set(jones.recipient_last_name, "O'Neil/Jones");
    set(jones.line1_gross, "    500.00");
    set(jones.line1_tax_withheld, "    150.00");
    write_payer(dir, "ACME", return_of({good_form(), jones}), {good_form(), jones});
    Outcome r = batch({"copies", "ACME", "--pdf", "pdf"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2 PDFs written to pdf, listed in pdf/index.csv\n");
    EXPECT_EQ(dir.read("pdf/index.csv"),
              "file,return,form,recipient,idn_last4,gross,tax_withheld\r\n"
              "ACME-0001-SMITH-JOHN.pdf,ACME,1,\"SMITH, JOHN\",7890,1234.56,370.37\r\n"
              "ACME-0002-O-NEIL-JONES-ANN-MARIE.pdf,ACME,2,\"O'NEIL/JONES, ANN-MARIE\",7890,500.00,150.00\r\n");
    if (have_pdftotext()) {
        const std::string text = pdf_text((dir.path / "pdf/ACME-0002-O-NEIL-JONES-ANN-MARIE.pdf").string());
        EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2) << text;
        for (const char* copy : {"Copy C", "Copy D", "Copy B", "Ann-Marie O'Neil/Jones"})
            EXPECT_NE(text.find(copy), std::string::npos) << copy << "\n" << text;
        for (const char* other : {"Copy A", "Copy E", "John Smith"}) EXPECT_EQ(text.find(other), std::string::npos) << other;
    }
    // Again: the files there are kept, and told.
    const std::string before = dir.read("pdf/ACME-0001-SMITH-JOHN.pdf");
    r = batch({"copies", "ACME", "--pdf", "pdf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ACME: form 1: pdf/ACME-0001-SMITH-JOHN.pdf exists; not overwritten"), std::string::npos)
        << r.err;
    EXPECT_EQ(dir.read("pdf/ACME-0001-SMITH-JOHN.pdf"), before);
}

// The menus' "Print this 1042 + 1042-s forms" and talvo-batch print give the printer the same
// bytes; with --pdf each return is a PDF of its own, never written over.
TEST(BatchPrint, TheMenusBytesAndAPdfPerReturn) {
    const std::vector<Record1042S> forms = {good_form(), good_form()};
    std::string menus;
    {
        TempDir dir;
        write_epson_config(dir);
        write_payer(dir, "ACME", return_of(forms), forms);
        HeadlessHost host;
        host.polls_see_keys = false;
        host.alt('m').type("p").type("p").type("\r");
        toolkit().help_dir_override = TALVO_HELP_BUILD_DIR;
        const char* argv[] = {"prep1042", "ACME"};
        EXPECT_THROW(prep1042_main(host, 2, argv), ScriptExhausted);
        menus = dir.read("LPT1.PRN");
    }
    ASSERT_NE(menus.find("Copy B"), std::string::npos);

    TempDir dir;
    write_epson_config(dir);
    write_payer(dir, "ACME", return_of(forms), forms);
    write_payer(dir, "BETA", return_of({good_form()}), {good_form()});
    Outcome r = batch({"print", "ACME"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("LPT1.PRN"), menus);

    r = batch({"print", "--pdf", "out-%n.pdf"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ACME: out-ACME.pdf\nBETA: out-BETA.pdf\n2 returns printed\n");
    if (have_pdftotext()) {
        const std::string text = pdf_text((dir.path / "out-BETA.pdf").string());
        EXPECT_NE(text.find("Copy A"), std::string::npos);
        EXPECT_NE(text.find("Explanation of Codes"), std::string::npos);
    }
    const std::string before = dir.read("out-ACME.pdf");
    r = batch({"print", "--what", "1042", "ACME", "--pdf", "out-%n.pdf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ACME: out-ACME.pdf exists; not overwritten"), std::string::npos) << r.err;
    EXPECT_EQ(dir.read("out-ACME.pdf"), before);
    EXPECT_EQ(batch({"print", "--what", "1042,w2"}).status, 2);
    EXPECT_EQ(batch({"print", "ACME", "BETA", "--pdf", "out.pdf"}).status, 2);
}

}  // namespace
