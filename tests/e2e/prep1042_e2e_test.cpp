// prep1042 as a user meets it: the real binary in an 80 x 25 pseudo-terminal; with it talvo-csv,
// whose imported forms prep1042 shows and counts.

#include <gtest/gtest.h>

#include <csignal>

#include <filesystem>
#include <fstream>

#include "tests/e2e/prep_steps.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/work_dir.h"

namespace {

const std::string kPrep = std::string(TALVO_BIN_DIR) + "/prep1042";
const std::string kCsv = std::string(TALVO_BIN_DIR) + "/talvo-csv";

TEST(Prep1042EndToEnd, BannerPromptAndExit) {
    WorkDir dir;
    PtyTerminal term;
    ASSERT_TRUE(term.start(kPrep, {}, dir.path.string())) << term.error();
    ASSERT_TRUE(term.wait_for_text("Name of file to load or create:", 10000)) << term.screen_text();
    EXPECT_TRUE(term.shows("HAVE YOU FILED YOUR APPLICATION FORM 4419?"));
    EXPECT_TRUE(term.shows("<< PRESS RETURN FOR DIRECTORY >>"));
    term.send("ACME");
    // The name is typed without Enter, so the prompt is still open when the helper sends Esc.
    ASSERT_TRUE(term.wait_for_text("create:ACME", 5000)) << term.screen_text();
    ASSERT_NO_FATAL_FAILURE(leave_by_exit_question(term));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));  // nothing was opened, nothing written
}

TEST(Prep1042EndToEnd, ReturnTypedAndSaved) {
    WorkDir dir;
    PtyTerminal term;
    ASSERT_TRUE(term.start(kPrep, {"ACME"}, dir.path.string())) << term.error();
    ASSERT_NO_FATAL_FAILURE(begin_new_return(term));
    term.send("Acme Trading Co");
    term.send(keys::PgDn);
    ASSERT_TRUE(term.wait_for_text("61  Total tax liability", 5000)) << term.screen_text();
    ASSERT_NO_FATAL_FAILURE(leave_by_exit_question(term));
    std::string h97 = dir.read("ACME.H97");
    ASSERT_EQ(h97.size(), 1058u);
    // The name takes 15 bytes from offset 24, and the sixteenth must be its closing NUL. Without
    // the explicit length the expected string would end before that NUL.
    EXPECT_EQ(h97.substr(24, 16), std::string("Acme Trading Co\0", 16));
}

TEST(Prep1042EndToEnd, MenuWithAltAndHangupSaves) {
    WorkDir dir;
    PtyTerminal term;
    ASSERT_TRUE(term.start(kPrep, {"ACME"}, dir.path.string())) << term.error();
    ASSERT_NO_FATAL_FAILURE(begin_new_return(term));
    term.send_alt('m');
    ASSERT_TRUE(term.wait_for_text(" eXit to dos ", 5000)) << term.screen_text();
    // Esc closes the menu first, so that the letters go into the agent field and not to the menu.
    // Seeing them beside the label proves it before the signal is sent.
    term.send(keys::Esc);
    term.send("HANGUP");
    ASSERT_TRUE(term.wait_for_text("Withholding Agent HANGUP", 5000)) << term.screen_text();
    ASSERT_TRUE(term.signal(SIGHUP));
    int status = -1;
    ASSERT_TRUE(term.wait_exit(5000, status));
    EXPECT_EQ(status, 0);
    std::string h97 = dir.read("ACME.H97");
    ASSERT_EQ(h97.size(), 1058u);
    EXPECT_EQ(h97.substr(24, 7), std::string("HANGUP\0", 7));
}

// The terminal host keeps what the terminal shows: a typed character goes out as that character
// alone (no cursor move, no attribute change), in the field's colours; at exit the user's screen
// comes back with the cursor shown and the attributes reset.
TEST(Prep1042EndToEnd, TypingSendsTheCharacterOnlyAndExitRestoresTheTerminal) {
    WorkDir dir;
    PtyTerminal term;
    // The shell takes the first argument after the script as $0, so the path of prep1042 needs no
    // quoting inside the script. The two printf calls mark the user's screen before and after the
    // program, and the shell keeps the terminal in use once prep1042 has ended.
    ASSERT_TRUE(term.start("/bin/sh", {"-c", "printf 'before'; \"$0\" ACME; printf '[after]'", kPrep}, dir.path.string()))
        << term.error();
    ASSERT_NO_FATAL_FAILURE(begin_new_return(term));
    term.send("A");
    ASSERT_TRUE(term.wait_for_text("Agent A", 5000)) << term.screen_text();
    // The first drawing must have arrived in full before the byte count is taken, or its late
    // bytes would be counted as answers to the typing.
    ASSERT_TRUE(term.wait_until_quiet(100, 5000));
    int r = -1, c = -1;
    ASSERT_TRUE(term.find_text("Agent A", r, c));
    // "Agent " is six characters long, so c + 6 is the cell of the typed A, whose attributes stand
    // for the field's.
    const CellAttrs field = term.attrs(r, c + 6);
    const std::int64_t before = term.bytes_received();
    const std::string more = "cme Trading";
    // Keys go one at a time, each waiting for its echo and a short quiet. A burst could be drawn
    // in one go and hide a cursor move or attribute change that each single key costs.
    for (std::size_t i = 0; i < more.size(); ++i) {
        term.send(more.substr(i, 1));
        ASSERT_TRUE(term.wait_for_text("Agent A" + more.substr(0, i + 1), 5000)) << term.screen_text();
        ASSERT_TRUE(term.wait_until_quiet(20, 5000));
    }
    // Eleven ASCII characters were typed, so exactly eleven bytes may come back. One escape
    // sequence would already break the equality.
    EXPECT_EQ(term.bytes_received() - before, std::int64_t(more.size()));
    // The last typed character: c + 7 is the first cell after the A, and with eleven more
    // characters the final g is at c + 17.
    const CellAttrs typed = term.attrs(r, c + 7 + int(more.size()) - 1);
    EXPECT_EQ(typed.fg, field.fg);
    EXPECT_EQ(typed.bg, field.bg);
    EXPECT_EQ(typed.bold, field.bold);
    EXPECT_EQ(typed.reverse, field.reverse);

    // The child is the shell here, so the helper's wait for the exit lasts until the script has
    // printed its closing mark.
    ASSERT_NO_FATAL_FAILURE(leave_by_exit_question(term));
    // The two marks must touch: the cursor has to return to where it stood before the program
    // started, with nothing left between them.
    EXPECT_TRUE(term.shows("before[after]")) << term.screen_text();
    EXPECT_FALSE(term.shows("ANNUAL WITHHOLDING TAX RETURN"));
    EXPECT_TRUE(term.cursor_visible());
    ASSERT_TRUE(term.find_text("[after]", r, c));
    // The shell wrote these cells after prep1042 ended, so they show the attributes the program
    // left behind.
    const CellAttrs after = term.attrs(r, c);
    EXPECT_EQ(after.fg, -1);
    EXPECT_EQ(after.bg, -1);
    EXPECT_FALSE(after.bold || after.reverse || after.underline);
}

// A Form 1042 with its agent: name at 24, street at 60, city at 96, IDN at 117, ZIP at 129, state at 139.
std::string acme_h97() {
    // Each replace removes as many bytes as it puts in, which keeps the record at 1058 bytes and
    // every later offset in place. The name, for example, fills 24 to 38 and the NUL at 39 ends
    // it.
    std::string r(1058, '\0');
    r.replace(24, 15, "Acme Trading Co");
    r.replace(60, 9, "1 Main St");
    r.replace(96, 11, "Springfield");
    r.replace(117, 10, "36-1234567");
    r.replace(129, 5, "62704");
    r.replace(139, 2, "IL");
    return r;
}

// A return open in prep1042 keeps every other program off it, and a prep1042 killed with SIGKILL
// keeps none off.
TEST(LockEndToEnd, ASecondProgramIsToldUntilTheHolderIsGone) {
    WorkDir dir;
    dir.write("ACME.H97", acme_h97());
    dir.write("in.csv", "recipient_last_name\r\nSmith\r\n");
    PtyTerminal holder;
    ASSERT_TRUE(holder.start(kPrep, {"ACME"}, dir.path.string())) << holder.error();
    ASSERT_TRUE(holder.wait_for_text("Withholding Agent Acme Trading Co", 10000)) << holder.screen_text();
    {
        PtyTerminal second;
        ASSERT_TRUE(second.start(kPrep, {"ACME"}, dir.path.string())) << second.error();
        ASSERT_TRUE(second.wait_for_text("ACME is open in another program", 10000)) << second.screen_text();
        // After the key, prep1042 goes back to asking for a name, whereas magmedia below ends with
        // status 3.
        second.send(" ");
        ASSERT_TRUE(second.wait_for_text("Name of file to load or create:", 5000)) << second.screen_text();
    }
    {
        PtyTerminal mag;
        ASSERT_TRUE(mag.start(std::string(TALVO_BIN_DIR) + "/magmedia", {"ACME"}, dir.path.string())) << mag.error();
        ASSERT_TRUE(mag.wait_for_text("ACME is open in another program", 10000)) << mag.screen_text();
        mag.send(" ");
        int status = -1;
        ASSERT_TRUE(mag.wait_exit(5000, status));
        EXPECT_EQ(status, 3);
    }
    // Runs one import to its end and checks its exit status and message. The first call must be
    // refused while the holder runs, and the second must succeed on the same in.csv.
    const auto import = [&](int expected, const char* told) {
        PtyTerminal csv;
        ASSERT_TRUE(csv.start(kCsv, {"import", "ACME", "in.csv"}, dir.path.string())) << csv.error();
        int status = -1;
        ASSERT_TRUE(csv.wait_exit(10000, status));
        EXPECT_EQ(status, expected) << csv.screen_text();
        EXPECT_TRUE(csv.shows(told)) << csv.screen_text();
    };
    ASSERT_NO_FATAL_FAILURE(import(1, "talvo-csv: ACME is open in another program; nothing imported"));
    // SIGKILL cannot be caught, so the holder gets no chance to clean up. Waiting for its end
    // makes sure the next import does not meet a process that is still dying.
    ASSERT_TRUE(holder.signal(SIGKILL));
    int status = -1;
    ASSERT_TRUE(holder.wait_exit(5000, status));
    // The total of 1 also shows that the refused import added nothing, since otherwise ACME would
    // now hold 2.
    ASSERT_NO_FATAL_FAILURE(import(0, "imported 1 form; ACME now holds 1"));
}

TEST(CsvEndToEnd, ImportedFormsShowInPrep1042AndAreCounted) {
    WorkDir dir;
    dir.write("ACME.H97", acme_h97());
    // The rows cover plain text, letters outside ASCII, and quoted fields with a comma and doubled
    // quotes. The literal is split before "e 1" because a hex escape takes every hex digit that
    // follows, so \x9F would swallow the e.
    dir.write("in.csv",
              "recipient_last_name,line1_income_code,line1_gross,line1_tax_rate,line1_exemption_code,"
              "line1_tax_withheld,line1_country_code,recipient_code,recipient_idn,recipient_street,"
              "recipient_city,recipient_country\r\n"
              "Smith,6,1000,30,0,300,UK,1,234-56-7890,10 High St,London,United Kingdom\r\n"
              "M\xC3\xBCller,12,2500.5,15,0,375.08,GM,1,345-67-8901,Hauptstra\xC3\x9F" "e 1,Berlin,Germany\r\n"
              "\"Dupont, SA\",10,750,0,1,0,FR,10,12-3456789,\"1 Rue \"\"Neuve\"\"\",Paris,France\r\n");
    {
        // The import must have ended before prep1042 opens ACME, as only one program at a time may
        // have the return open.
        PtyTerminal term;
        ASSERT_TRUE(term.start(kCsv, {"import", "ACME", "in.csv"}, dir.path.string())) << term.error();
        int status = -1;
        ASSERT_TRUE(term.wait_exit(10000, status));
        EXPECT_EQ(status, 0) << term.screen_text();
        EXPECT_TRUE(term.shows("imported 3 forms; ACME now holds 3")) << term.screen_text();
    }
    PtyTerminal term;
    ASSERT_TRUE(term.start(kPrep, {"ACME"}, dir.path.string())) << term.error();
    ASSERT_TRUE(term.wait_for_text("Withholding Agent Acme Trading Co", 10000)) << term.screen_text();
    term.send_alt('m');
    ASSERT_TRUE(term.wait_for_text(" start 1042-S ", 5000)) << term.screen_text();
    term.send("s");
    // Each page is waited for by its last line, drawn after the status and the recipient.
    ASSERT_TRUE(term.wait_for_text("Street address   10 High St", 5000)) << term.screen_text();
    ASSERT_TRUE(term.wait_for_text("14 Name of state", 5000)) << term.screen_text();
    EXPECT_TRUE(term.shows("Form #─1───of 3")) << term.screen_text();
    EXPECT_TRUE(term.shows("(first)   Smith   "));
    // Drawn from the CSV values 6, 1000, 30, 0, 300 and UK: the code is padded to 06 and amounts
    // get two decimals. The second 1000.00 has no column in the CSV.
    EXPECT_TRUE(term.shows("1   06       1000.00 __________    1000.00   30    0         300.00  UK"));
    EXPECT_TRUE(term.shows("9  Withholding Agent Acme Trading Co"));
    term.send(keys::PgDn);
    ASSERT_TRUE(term.wait_for_text("Street address   Hauptstra\xC3\x9F" "e 1", 5000)) << term.screen_text();
    ASSERT_TRUE(term.wait_for_text("14 Name of state", 5000)) << term.screen_text();
    EXPECT_TRUE(term.shows("Form #─2───of 3")) << term.screen_text();
    EXPECT_TRUE(term.shows("(first)   M\xC3\xBCller   "));
    term.send(keys::PgDn);
    ASSERT_TRUE(term.wait_for_text("Street address   1 Rue \"Neuve\"", 5000)) << term.screen_text();
    ASSERT_TRUE(term.wait_for_text("14 Name of state", 5000)) << term.screen_text();
    EXPECT_TRUE(term.shows("Form #─3───of 3")) << term.screen_text();
    EXPECT_TRUE(term.shows("(first)   Dupont, SA   "));
    // Zeros from the file are shown as values, not blanks: rate 0 becomes 00 and tax 0 becomes
    // 0.00.
    EXPECT_TRUE(term.shows("1   10        750.00 __________     750.00   00    1           0.00  FR"));
    term.send(keys::Esc);
    ASSERT_TRUE(term.wait_for_text("FORM: 1042  ", 5000)) << term.screen_text();
    term.send(keys::PgDn);
    ASSERT_TRUE(term.wait_for_text("(1042-S PREPARED:          3)", 5000)) << term.screen_text();
    ASSERT_NO_FATAL_FAILURE(leave_by_exit_question(term));
}

// Form 4419 from the main menu: typed, the calculator opened over it and closed, saved with
// the form menu, then a SIGTERM while typing on Form 2758 saves that form too.
TEST(Prep1042EndToEnd, Form4419SavedAndForm2758SavedOnSigterm) {
    WorkDir dir;
    PtyTerminal term;
    ASSERT_TRUE(term.start(kPrep, {"ACME"}, dir.path.string())) << term.error();
    ASSERT_NO_FATAL_FAILURE(begin_new_return(term));
    term.send_alt('m');
    ASSERT_TRUE(term.wait_for_text(" apply to file maGnetically ", 5000)) << term.screen_text();
    term.send("g");
    ASSERT_TRUE(term.wait_for_text("RETURNS MAGNETICALLY/ELECTRONICALLY", 5000)) << term.screen_text();
    term.send("ACME TRANSMITTER\r");
    term.send_alt('c');
    ASSERT_TRUE(term.wait_for_text("your calculations to default printer <Y>?", 5000)) << term.screen_text();
    // Enter alone passes the printing question without a Y, and the calculator opens.
    term.send("\r");
    ASSERT_TRUE(term.wait_for_text("<F4 toggle>", 5000)) << term.screen_text();
    term.send("12.5\r+");
    ASSERT_TRUE(term.wait_for_text("TOTAL       12.50", 5000)) << term.screen_text();
    term.send(keys::Esc);
    ASSERT_TRUE(term.wait_for_text("FORM: 4419", 5000)) << term.screen_text();
    term.send_alt('m');
    ASSERT_TRUE(term.wait_for_text(" Save form 4419 ", 5000)) << term.screen_text();
    // Form 4419 is saved from its own menu before Esc leaves it, unlike Form 2758 below, where no
    // save is asked for.
    term.send("s");
    term.send(keys::Esc);
    ASSERT_TRUE(term.wait_for_text("FORM: 1042", 5000)) << term.screen_text();
    term.send_alt('m');
    ASSERT_TRUE(term.wait_for_text(" file Request for extension ", 5000)) << term.screen_text();
    term.send("r");
    ASSERT_TRUE(term.wait_for_text("Application for Extension of Time to File", 5000)) << term.screen_text();
    term.send("EXTENDED");
    ASSERT_TRUE(term.wait_for_text("Name    EXTENDED", 5000)) << term.screen_text();
    // EXTENDED is on the screen but its field has not been left, so the signal has to save text
    // still being typed.
    ASSERT_TRUE(term.signal(SIGTERM));
    int status = -1;
    ASSERT_TRUE(term.wait_exit(5000, status));
    EXPECT_EQ(status, 0);
    const std::string x97 = dir.read("ACME.X97");
    ASSERT_EQ(x97.size(), 388u);
    // The name has 16 characters and the seventeenth byte is its NUL, so the calculator's keys
    // must not have leaked into the field.
    EXPECT_EQ(x97.substr(0, 17), std::string("ACME TRANSMITTER\0", 17));
    const std::string k97 = dir.read("ACME.K97");
    ASSERT_EQ(k97.size(), 463u);
    EXPECT_EQ(k97.substr(0, 9), std::string("EXTENDED\0", 9));
    // The return itself must be on disk at its full size too, although nothing was typed on its
    // own page.
    EXPECT_EQ(dir.read("ACME.H97").size(), 1058u);
}

}  // namespace
