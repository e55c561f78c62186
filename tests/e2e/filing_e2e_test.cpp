// The filing run as a user meets it: build/magmedia in an 80 x 25 pseudo-terminal, from the filer
// menu to the magnetic-media file on a drive mapped to a folder and the printed transmittal.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "mag/maginfo.h"
#include "returns/records.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/work_dir.h"

namespace {

const std::string kMagmedia = std::string(TALVO_BIN_DIR) + "/magmedia";

template <std::size_t N>
void put(char (&slot)[N], const char* text) {
    std::memset(slot, 0, N);
    std::memcpy(slot, text, std::min(std::strlen(text), N - 1));
}

// Writes a record as the file's whole content.
template <typename T>
void write_record(const WorkDir& dir, const std::string& name, const T& record) {
    std::ofstream(dir.path / name, std::ios::binary).write(reinterpret_cast<const char*>(&record), sizeof record);
}

// A return of one payer and one form with its filing information and printer, in dir.
void write_acme(const WorkDir& dir) {
    std::filesystem::create_directory(dir.path / "stick");
    Record1042 r{};
    r.form_count = 1;
    put(r.agent_name, "Acme Trading Co");
    put(r.agent_street, "1 Main St");
    put(r.agent_city, "Boston");
    put(r.agent_state, "MA");
    put(r.agent_zip, "02110");
    put(r.agent_idn, "12-3456789");
    write_record(dir, "ACME.H97", r);
    Record1042S f{};
    put(f.recipient_last_name, "Smith");
    put(f.recipient_first_name, "John");
    put(f.recipient_street, "12 High St");
    put(f.recipient_city, "London");
    put(f.recipient_country, "United Kingdom");
    put(f.recipient_code, "01");
    put(f.line1_income_code, "01");
    put(f.line1_country_code, "UK");
    put(f.line1_exemption_code, "0");
    put(f.line1_tax_rate, "30");
    put(f.total_gross, "   1234.56");
    put(f.agent_idn, "12-3456789");
    write_record(dir, "ACME.J97", f);
    MagInfo m{};
    put(m.original_x, "X");
    put(m.tcc, "12ABC");
    write_record(dir, "ACME.ad3", m);
    const unsigned short epson[4] = {0, 1, 0, 0};  // wdprnt: an Epson FX on LPT1
    write_record(dir, "wdprnt", epson);
}

// From the first page through the filing run onto drive B (the folder "stick") to the printer
// prompt of the transmittal.
void run_to_printer_prompt(PtyTerminal& term, const WorkDir& dir) {
    ASSERT_TRUE(term.start(kMagmedia, {"ACME"}, dir.path.string(), {{"TALVO_DRIVE_B", (dir.path / "stick").string()}}))
        << term.error();
    ASSERT_TRUE(term.wait_for_text("MAGNETIC MEDIA FILING PROCEDURE - 1042S", 10000)) << term.screen_text();
    term.send_alt('m');
    ASSERT_TRUE(term.wait_for_text("Begin mag file process", 5000)) << term.screen_text();
    term.send("b");
    ASSERT_TRUE(term.wait_for_text("Enter drive letter of disk to copy to:", 5000)) << term.screen_text();
    term.send("b");
    ASSERT_TRUE(term.wait_for_text("Depending on disk irregularities, 1 + formatted disks", 5000)) << term.screen_text();
    term.send(keys::Enter);
    ASSERT_TRUE(term.wait_for_text("Insert disk # 1 in target drive", 5000)) << term.screen_text();
    term.send(" ");
    ASSERT_TRUE(term.wait_for_text("Please turn on printer for transmittal form 4804", 5000)) << term.screen_text();
}

TEST(FilingEndToEnd, RunToAMappedDriveAndThePrinter) {
    WorkDir dir;
    write_acme(dir);
    PtyTerminal term;
    run_to_printer_prompt(term, dir);
    if (HasFatalFailure()) return;
    term.send(" ");
    ASSERT_TRUE(term.wait_until_quiet(300, 5000));
    ASSERT_TRUE(term.wait_for_text("MAGNETIC MEDIA FILING PROCEDURE - 1042S", 5000)) << term.screen_text();
    EXPECT_FALSE(term.shows("Please turn on printer"));
    term.send(keys::Esc);
    int status = -1;
    ASSERT_TRUE(term.wait_exit(5000, status));
    EXPECT_EQ(status, 0);

    std::string file = dir.read("stick/1042TAX");
    ASSERT_EQ(file.size(), 4u * 500);
    EXPECT_EQ(file.substr(0, 14), "T971 123456789");
    EXPECT_EQ(file.substr(500 + 138, 10), "SMITH,JOHN");
    EXPECT_EQ(file.substr(1500, 7), "Y001001");
    EXPECT_NE(dir.read("LPT1.PRN").find(" Form 4804  TRANSMITTAL OF INFORMATION RETURNS"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "B"));
}

// A hang-up or terminate at the printer prompt, after the file was written (the writer and what
// it started are still there), ends the program with status 0 and leaves the whole file.
TEST(FilingEndToEnd, HangupAndTerminateAtThePrinterPromptEndTheProgram) {
    for (int sig : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(sig == SIGHUP ? "SIGHUP" : "SIGTERM");
        WorkDir dir;
        write_acme(dir);
        PtyTerminal term;
        run_to_printer_prompt(term, dir);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(term.signal(sig));
        int status = -1;
        ASSERT_TRUE(term.wait_exit(5000, status)) << term.screen_text();
        EXPECT_EQ(status, 0);
        EXPECT_EQ(dir.read("stick/1042TAX").size(), 4u * 500);
    }
}

}  // namespace
