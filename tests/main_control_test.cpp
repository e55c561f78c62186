// The main control of prep1042 run whole on the headless host: pages, menus, loading, deleting,
// the switch to the filer, Ctrl-C/Break and a hang-up.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "prep/prep1042.h"
#include "returns/records.h"
#include "platform/files.h"
#include "returns/current_return.h"
#include "tests/test_support.h"
#include "toolkit/msgbox.h"
#include "toolkit/toolkit.h"
#include "prep/prep_context.h"

namespace {

// With the caller's context, a test can look at the open return in memory after the run, even one
// that ended by an exception. The program's own name is put in front, so args holds only what a
// user would type after it.
int run(PrepContext& ctx, HeadlessHost& host, std::vector<const char*> args) {
    toolkit().help_dir_override = TALVO_HELP_BUILD_DIR;
    args.insert(args.begin(), "prep1042");
    return prep1042_main(ctx, host, int(args.size()), args.data());
}

// For tests that judge a run by its files and screens alone.
int run(HeadlessHost& host, std::vector<const char*> args) {
    toolkit().help_dir_override = TALVO_HELP_BUILD_DIR;
    args.insert(args.begin(), "prep1042");
    return prep1042_main(host, int(args.size()), args.data());
}

// The size is expected to be that of one record, but the copy takes the smaller of the two, so a
// short file gives a failed expectation and a record with zeros at its end.
Record1042 read_return(const TempDir& dir, const char* file) {
    Record1042 r{};
    std::string bytes = dir.read(file);
    EXPECT_EQ(bytes.size(), sizeof r);
    std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
    return r;
}

// The bytes of a return that holds nothing but the agent's name. Its form count is 0, so it can
// stand on disk without a file of forms.
std::string with_agent(const char* name) {
    Record1042 r{};
    std::strcpy(r.agent_name, name);
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// Looks through all the recorded screens, so closed boxes and menus are found too. Without
// record_screens there is nothing to search.
bool shown(const HeadlessHost& host, const char* text) {
    for (const auto& s : host.screens)
        if (s.find(text) != std::string::npos) return true;
    return false;
}

// A question mark means that none of the pages is showing, for example because a help screen
// covers it.
const char* page_of(const std::string& screen) {
    if (screen.find("ANNUAL WITHHOLDING TAX RETURN") != std::string::npos) return "page 1";
    if (screen.find("61  Total tax liability") != std::string::npos) return "page 2";
    if (screen.find("PREPARER INFORMATION") != std::string::npos) return "page 3";
    return "?";
}

TEST(MainControl, NewReturnTypedOnPageOneIsSavedWithEscY) {
    TempDir dir;
    HeadlessHost host;
    host.record_screens = true;
    host.type(" ");  // "No file in current directory."
    // Enter stores a field and moves to the next. Esc then asks how to leave, and Y saves.
    host.type("Acme Trading Co\r").type("12-3456789\r").type("1 Main St\r").type("\x1bY");
    EXPECT_EQ(run(host, {"ACME"}), 0);
    EXPECT_TRUE(shown(host, "      No file in current directory.       "));
    Record1042 r = read_return(dir, "ACME.H97");
    EXPECT_STREQ(r.agent_name, "Acme Trading Co");
    EXPECT_STREQ(r.agent_idn, "12-3456789");
    EXPECT_STREQ(r.agent_street, "1 Main St");
    EXPECT_EQ(r.form_count, 0);
}

TEST(MainControl, PageKeys) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> scans;
        const char* page;
        int cursor_row, cursor_col;  // where the cursor waits after the keys
    } cases[] = {
        {"PgDn goes to page 2 at its first field", {kScanPgDn}, "page 2", 2, 15},
        {"PgDn from page 3 wraps to page 1 at its first field", {kScanPgDn, kScanPgDn, kScanPgDn}, "page 1", 5, 21},
        {"PgUp on page 1 stays and re-enters at the last field", {kScanPgUp}, "page 1", 22, 67},
        // Leaving April's first liability recomputes the totals: March's shows 0.00, the cursor
        // waits after it.
        {"PgUp from page 2 is page 1 at its last field", {kScanPgDn, kScanPgUp}, "page 1", 22, 77},
        {"Up on the first field of page 2 goes back", {kScanPgDn, kScanUp}, "page 1", 22, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // With the return on disk, the box about a missing file does not come up, so the first
        // scripted key already goes to page 1.
        dir.write("ACME.H97", with_agent("ACME"));
        HeadlessHost host;
        host.record_screens = true;
        for (auto k : c.scans) host.key(k);
        // The run stops at the wait after the last key, and the last screen and cursor belong to
        // that wait.
        EXPECT_THROW(run(host, {"ACME"}), ScriptExhausted);
        EXPECT_STREQ(page_of(host.screens.back()), c.page);
        EXPECT_EQ(host.cursors.back().row, c.cursor_row);
        EXPECT_EQ(host.cursors.back().col, c.cursor_col);
    }
}

TEST(MainControl, MenuChoices) {
    struct Case {
        const char* name;
        const char* keys;  // after Alt+M
        const char* screen_text;
        bool exits;
        bool saved;
    } cases[] = {
        {"eXit asks and leaves without saving", "xY", "EXIT WITHOUT SAVING<Y/N>?", true, false},
        {"eXit answered no resumes", "xn", "EXIT WITHOUT SAVING<Y/N>?", false, false},
        {"Close in the labels menu asks the exit question", "pecY", "EXIT WITHOUT SAVING<Y/N>?", true, false},
        {"Quit in the help menu shows the Form 1042 help", "hq\x1b", "General Help Form 1042   <ESC> to Exit", false,
         false},
        {"calculator help", "hu\x1b", "Calculator Help  <ESC> to Exit", false, false},
        {"Close menu does nothing", "c", " Close menu ", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        HeadlessHost host;
        host.record_screens = true;
        // The space closes the box about the missing file; only then does Alt+M reach the page.
        host.type(" ").alt('m').type(c.keys);
        if (c.exits) {
            EXPECT_EQ(run(host, {"ACME"}), 0);
        } else {
            EXPECT_THROW(run(host, {"ACME"}), ScriptExhausted);
            EXPECT_STREQ(page_of(host.screens.back()), "page 1");
        }
        EXPECT_TRUE(shown(host, c.screen_text));
        // The return is new, so the file exists only if something saved it. None of these choices
        // may do that, not even the ones that leave the program.
        EXPECT_EQ(dir.exists("ACME.H97"), c.saved);
    }
}

TEST(MainControl, HelpKeyShowsTheFormHelpAndResumesOnTheSameField) {
    TempDir dir;
    dir.write("ACME.H97", with_agent("ACME"));
    HeadlessHost host;
    host.record_screens = true;
    // Down goes from the agent's name to the IDN field, so a return to the page's first field
    // would be noticed. Esc closes the help.
    host.key(kScanDown).key(kScanAltH).type("\x1b");
    EXPECT_THROW(run(host, {"ACME"}), ScriptExhausted);
    EXPECT_TRUE(shown(host, "General Help Form 1042   <ESC> to Exit"));
    EXPECT_EQ(host.cursors.back().row, 5);  // back on the IDN field
    EXPECT_EQ(host.cursors.back().col, 62);
}

TEST(MainControl, LoadFileSavesFirstAndEscReloadsThePreviousFile) {
    PrepContext ctx;
    TempDir dir;
    dir.write("ACME.H97", with_agent("OLD"));
    HeadlessHost host;
    host.record_screens = true;
    // The name is changed but not saved by the user. Choosing Load file writes it to ACME.H97
    // before asking for a name, and Esc at that prompt brings the same return back from disk.
    host.type("NEW\r").alt('m').type("l").type("\x1b");
    EXPECT_THROW(run(ctx, host, {"ACME"}), ScriptExhausted);
    EXPECT_TRUE(shown(host, "Name of file to load:"));
    EXPECT_STREQ(read_return(dir, "ACME.H97").agent_name, "NEW");
    // The page must show NEW: had the reload come without the save before it, OLD would be back.
    EXPECT_NE(host.screens.back().find("Withholding Agent NEW"), std::string::npos);
    EXPECT_STREQ(ctx.current.file_name, "ACME");
}

TEST(MainControl, LoadFileOpensAnotherReturnAndEmptiesTheOldOne) {
    PrepContext ctx;
    TempDir dir;
    dir.write("ACME.H97", with_agent("ACME AGENT"));
    HeadlessHost host;
    host.record_screens = true;
    // Enter without a name opens the directory, Esc leaves it and the first space closes the box
    // that says so. OTHER is then typed at the prompt, and the last space closes the box about its
    // missing file.
    host.alt('m').type("l").type("\r").type("\x1b").type(" ").type("OTHER\r").type(" ");
    EXPECT_THROW(run(ctx, host, {"ACME"}), ScriptExhausted);
    EXPECT_TRUE(shown(host, "No Files Available or ESC pressed"));  // Esc in the directory
    EXPECT_STREQ(ctx.current.file_name, "OTHER");
    // OTHER has no file, so nothing read from disk replaces the old figures. They have to be
    // cleared, or ACME's agent would be saved under OTHER's name.
    EXPECT_STREQ(ctx.rec.r1042.agent_name, "");
    EXPECT_NE(host.screens.back().find("FILE:        OTHER"), std::string::npos);
}

TEST(MainControl, AReturnOpenInAnotherProgramIsToldAndTheNameAskedAgain) {
    PrepContext ctx;
    TempDir dir;
    dir.write("ACME.H97", with_agent("ACME AGENT"));
    const std::string acme = dir.read("ACME.H97");
    ReturnLock other;  // another program has ACME open
    ASSERT_TRUE(other.take("ACME"));
    HeadlessHost host;
    host.record_screens = true;
    host.type(" ")                                  // the box at the start
        .type("OTHER\r").type(" ")                  // the name prompt: a new return
        .alt('m').type("l").type("acme\r").type(" ") // Load file: ACME again, told again
        .type("\x1b")                               // Esc at the load prompt: back on OTHER
        .type("\x1b").type("Y");
    EXPECT_EQ(run(ctx, host, {"ACME"}), 0);
    EXPECT_TRUE(shown(host, "ACME is open in another program"));
    // The name is told as it was typed, in lower case, and the lock on ACME still refuses it: the
    // two spellings are one return.
    EXPECT_TRUE(shown(host, "acme is open in another program"));
    EXPECT_TRUE(shown(host, "Name of file to load or create:"));
    EXPECT_TRUE(dir.exists("OTHER.H97"));
    // The refused attempts have left ACME as it was, byte for byte, although OTHER was saved in
    // the same run.
    EXPECT_EQ(dir.read("ACME.H97"), acme);

    // Once the other program has ended, ACME opens.
    other.release();
    HeadlessHost again;
    again.type("\x1b").type("Y");
    EXPECT_EQ(run(ctx, again, {"ACME"}), 0);
    EXPECT_FALSE(again.screen_contains("open in another program"));
    EXPECT_STREQ(read_return(dir, "ACME.H97").agent_name, "ACME AGENT");
    // And prep1042 holds it while it runs.
    HeadlessHost holding;
    // The script is empty, so the run is cut off at its first wait with the return open.
    EXPECT_THROW(run(ctx, holding, {"ACME"}), ScriptExhausted);
    EXPECT_FALSE(other.take("ACME"));
    // The lock lives in the context, which outlasts both the run and the temporary directory, so
    // it is released by hand.
    ctx.current.lock.release();
}

TEST(MainControl, DeleteAnsweredNoKeepsTheEditsAndTheFile) {
    PrepContext ctx;
    TempDir dir;
    dir.write("ACME.H97", with_agent("OLD"));
    HeadlessHost host;
    host.record_screens = true;
    // CHANGED is entered but never saved; n then refuses the deletion.
    host.type("CHANGED\r").alt('m').type("d").type("n");
    EXPECT_THROW(run(ctx, host, {"ACME"}), ScriptExhausted);
    EXPECT_TRUE(shown(host, "DELETE ENTIRE FILE<Y/N>?"));
    EXPECT_STREQ(ctx.rec.r1042.agent_name, "CHANGED");
    EXPECT_NE(host.screens.back().find("Withholding Agent CHANGED"), std::string::npos);
    // The edit lives on in memory only: answering no neither deletes the file nor saves it.
    EXPECT_STREQ(read_return(dir, "ACME.H97").agent_name, "OLD");
}

TEST(MainControl, DeleteRemovesEveryFileOfTheReturnThenEscAndNoAsksForANameAgain) {
    PrepContext ctx;
    TempDir dir;
    dir.write("ACME.H97", with_agent("OLD"));  // a return without forms, but with the other files
    // The lower-case name must go with the rest, as the files of a return are matched in any case.
    // ACMEX only begins with the same letters and must stay.
    for (const char* f : {"ACME.J97", "ACME.X97", "acme.k97", "ACME.ad3", "ACMEX.X97"}) dir.write(f, "OLD");
    HeadlessHost host;
    host.record_screens = true;
    // Y deletes the return and a new name is asked for. Esc there asks whether to leave, n leads
    // back to the prompt, NEXT is opened, and the space closes the box about its missing file.
    host.alt('m').type("d").type("Y").type("\x1bn").type("NEXT\r").type(" ");
    EXPECT_THROW(run(ctx, host, {"ACME"}), ScriptExhausted);
    for (const char* f : {"ACME.H97", "ACME.J97", "ACME.X97", "acme.k97", "ACME.ad3"}) EXPECT_FALSE(dir.exists(f)) << f;
    EXPECT_TRUE(dir.exists("ACMEX.X97"));  // another return's file
    EXPECT_STREQ(ctx.current.file_name, "NEXT");
    EXPECT_NE(host.screens.back().find("FILE:         NEXT"), std::string::npos);
}

TEST(MainControl, SwitchToTheFilerSavesAndLeavesTheHandOverFile) {
    // Whatever stands under the hand-over file's name (a link to another file, a FIFO nobody
    // reads) is replaced by the new file: never written through, never waited on.
    for (const char* planted : {"", "link", "fifo"}) {
        SCOPED_TRACE(planted);
        TempDir dir;
        dir.write("victim", "theirs");
        if (std::string(planted) == "link") {
            ASSERT_EQ(::symlink("victim", "mag3.tmp"), 0);
        } else if (std::string(planted) == "fifo") {
            // Opening a FIFO for writing normally blocks until someone reads it, so a program that
            // simply opened the old name would hang here.
            ASSERT_EQ(::mkfifo("mag3.tmp", 0666), 0);
        }
        HeadlessHost host;
        host.type(" ").type("AGENT\r").alt('m').type("f");
        EXPECT_EQ(run(host, {"ACME"}), 0);
        struct stat st;
        // lstat looks at the name itself. stat would follow a link left in place and report the
        // regular file behind it, and the check would pass wrongly.
        ASSERT_EQ(::lstat("mag3.tmp", &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        std::string handover = dir.read("mag3.tmp");
        ASSERT_EQ(handover.size(), 13u);
        // The length 5 takes in the NUL after the name; a plain literal would leave it out of the
        // comparison.
        EXPECT_EQ(handover.substr(0, 5), std::string("ACME\0", 5));
        // Writing through the link would have put the hand-over into this file.
        EXPECT_EQ(dir.read("victim"), "theirs");
        EXPECT_STREQ(read_return(dir, "ACME.H97").agent_name, "AGENT");
        EXPECT_TRUE(host.screen_contains("...............SWITCHING"));
    }
}

TEST(MainControl, CtrlBreakAndHangUp) {
    struct Case {
        const char* name;
        bool at_prompt;
        bool terminate;
        bool saved;
        bool calculator = false;  // the calculator is open over the page
    } cases[] = {
        {"Ctrl-C while editing saves after a key", false, false, true},
        {"terminal closed while editing saves without a key", false, true, true},
        {"Ctrl-C in the calculator saves the page beneath", false, false, true, true},
        {"terminal closed in the calculator saves the page beneath", false, true, true, true},
        {"Ctrl-C at the start-up prompt writes nothing", true, false, false},
        {"terminal closed at the prompt writes nothing", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        HeadlessHost host;
        host.record_screens = true;
        if (!c.at_prompt) {
            host.type(" ").type("TYPED");
            // Enter answers the precision question and 12 is left standing in the calculator. The
            // end must pass through it and still save the field of the page beneath.
            if (c.calculator) host.alt('c').type("\r12");
        } else {
            // A half-typed name at the start-up prompt: no return is open yet, so there is nothing
            // to save and no file AC may appear.
            host.type("AC");
        }
        if (c.terminate) {
            host.terminate();
        } else {
            // Ctrl-C shows its box and waits for a key, which the space gives. After a hang-up
            // nobody can answer, so no key is scripted and a wait would throw.
            host.ctrl_c().type(" ");
        }
        EXPECT_EQ(run(host, c.at_prompt ? std::vector<const char*>{} : std::vector<const char*>{"ACME"}), 0);
        EXPECT_EQ(shown(host, "You pressed an emergency escape sequence."), !c.terminate);
        EXPECT_EQ(dir.exists("ACME.H97"), c.saved);
        // The field being typed when the terminal hung up is saved too.
        if (c.saved) {
            EXPECT_STREQ(read_return(dir, "ACME.H97").agent_name, "TYPED");
        }
        // Shows that the key after Ctrl-C was really taken by the box; without that wait the space
        // would be left over.
        EXPECT_EQ(host.keys_left(), 0u);
    }
}

TEST(MainControl, ComputedTotalsTooWideForAnAmountAreNeverWipedByTheCursor) {
    TempDir dir;
    dir.write("ACME.H97", with_agent("ACME"));
    HeadlessHost host;
    host.key(kScanPgDn).key(kScanPgDn);              // page 3
    for (int i = 0; i < 6; ++i) host.type("\r");    // to line 64
    host.type("9999999\r").type("1\r");           // line 65; the cursor is on line 66
    host.type(" ");                                 // "Line 66 exceeds 9,999,999.99."
    // Going over the total and back would edit it like any field if the cursor could change it;
    // the marker must still be there when the return is saved.
    host.type("\r").key(kScanUp).key(kScanDown);    // over line 66 and back onto it
    host.type("\x1bY");
    host.record_screens = true;
    EXPECT_EQ(run(host, {"ACME"}), 0);
    Record1042 r = read_return(dir, "ACME.H97");
    // A total too large for its field is told and never stored as a figure.
    EXPECT_STREQ(r.line66_payments, "*OVERFLOW*");
    // No liability is entered, so the overpayment equals the payments and is too large as well. It
    // must carry the marker and not a figure worked out from a cut-off amount.
    EXPECT_STREQ(r.line68_overpayment, "*OVERFLOW*");
    bool told = false;
    // The box is closed long before the run ends, so all its screens are searched.
    for (const auto& screen : host.screens) told |= screen.find("Line 66 exceeds 9,999,999.99.") != std::string::npos;
    EXPECT_TRUE(told);
}

// Every total follows its inputs whatever field was typed last and however the page is left; the
// calculator's result pastes into an amount the user types, never into a computed total.
TEST(MainControl, TotalsFollowEveryInputAndAltPPastesOnlyWhereTyped) {
    TempDir dir;
    dir.write("ACME.H97", with_agent("ACME"));
    HeadlessHost host;
    // The amount is left with PgDn and not with Enter. It must still be formatted and added up,
    // because leaving the page also leaves the field.
    host.key(kScanPgDn).type("12.5").key(kScanPgDn);  // April's first period, left with PgDn
    for (int i = 0; i < 6; ++i) host.type("\r");      // to line 64
    host.alt('c').type("\r").type("1234567.8\r+").type("\x1b");  // the calculator: 1234567.80
    host.alt('p').type("\r");                        // line 64 takes it, then on to line 65
    host.type("10\r").alt('p');                      // on line 66: nothing happens
    host.key(kScanPgUp).type("\x1bY");
    host.record_screens = true;
    EXPECT_EQ(run(host, {"ACME"}), 0);
    EXPECT_EQ(host.keys_left(), 0u);
    // A wrong paste would be overwritten by the next recomputation and not show in the saved file,
    // so each screen is checked. The right total, 1234577.80, does not contain the calculator's
    // figure.
    for (const auto& screen : host.screens) {
        const std::size_t at = screen.find("66  Total payments");
        if (at == std::string::npos) continue;
        const std::string line66 = screen.substr(at, screen.find('\n', at) - at);
        EXPECT_EQ(line66.find("1234567.80"), std::string::npos) << line66;
    }
    Record1042 r = read_return(dir, "ACME.H97");
    // Amounts are stored right-aligned in ten characters, so 12.5 becomes 12.50 behind five
    // blanks. Month index 3 is April, counted from 0.
    EXPECT_STREQ(r.liability[0][3], "     12.50");
    EXPECT_STREQ(r.month_total[3], "     12.50");
    EXPECT_STREQ(r.line61_total, "     12.50");
    EXPECT_STREQ(r.line64_deposits, "1234567.80");
    EXPECT_STREQ(r.line66_payments, "1234577.80");
    EXPECT_STREQ(r.line67_balance_due, "");
    // 1234577.80 paid less 12.50 of liability leaves 1234565.30. With more paid than owed, the
    // balance due above stays empty; only one of the two lines is filled.
    EXPECT_STREQ(r.line68_overpayment, "1234565.30");
}

TEST(MainControl, AConversionOfTheOpenReturnIsReadAgain) {
    TempDir dir;
    Record1042 prior{};
    std::strcpy(prior.agent_name, "CONVERTED");
    prior.form_count = 3;
    dir.write("ACME.H96", std::string(reinterpret_cast<const char*>(&prior), sizeof prior));
    // Three blank forms, as many as the prior return's form count says.
    dir.write("ACME.J96", std::string(3 * sizeof(Record1042S), '\0'));
    HeadlessHost host;
    host.record_screens = true;
    host.type(" ");                      // "No file in current directory.": a new return
    // The conversion writes ACME.H97 while an empty ACME is open. If the pages were not read
    // again, the save at the end would put the empty return over the converted one.
    host.alt('m').type("i").type("Y");  // convert prior-year files
    host.type("\x1bY");
    EXPECT_EQ(run(host, {"ACME"}), 0);
    Record1042 r = read_return(dir, "ACME.H97");
    EXPECT_STREQ(r.agent_name, "CONVERTED");
    EXPECT_EQ(r.form_count, 3);
    EXPECT_TRUE(shown(host, "Withholding Agent CONVERTED"));
}

TEST(MainControl, AFailedSaveKeepsTheUserOnTheReturn) {
    PrepContext ctx;
    // The ways off the return that save it first; a failure has to stop each of them.
    struct Case {
        const char* name;
        const char* menu_keys;  // after Alt+M; none: Esc and Y
    } cases[] = {
        {"Esc and Y", nullptr},
        {"Load file", "l"},
        {"Format for mag media filing", "f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("ACME.H97", with_agent("OLD"));
        HeadlessHost host;
        host.record_screens = true;
        host.type("TYPED\r");
        if (c.menu_keys) host.alt('m').type(c.menu_keys);
        else host.type("\x1bY");
        host.type(" ");  // closes the disk-space box
        {
            FullDisk full;
            // After the box is closed the program waits on the page again, where the script ends.
            // Had it gone on in spite of the failure, it would have left normally or stopped at
            // the load prompt.
            EXPECT_THROW(run(ctx, host, {"ACME"}), ScriptExhausted);
        }
        EXPECT_TRUE(shown(host, "Insufficient disk space.  Data may be lost."));
        // The failed save must not damage the file on disk: the earlier return can still be read
        // whole.
        EXPECT_STREQ(read_return(dir, "ACME.H97").agent_name, "OLD");
        // Still on the return, with what was typed, and nothing else opened.
        EXPECT_STREQ(ctx.rec.r1042.agent_name, "TYPED");
        EXPECT_STREQ(ctx.current.file_name, "ACME");
        EXPECT_STREQ(page_of(host.screens.back()), "page 1");
        EXPECT_NE(host.screens.back().find("Withholding Agent TYPED"), std::string::npos);
        // The hand-over may not be left before the return is saved, or the filer would work on the
        // old figures.
        EXPECT_FALSE(dir.exists("mag3.tmp"));
    }
}

TEST(MainControl, AnEmergencyEndFormatsTheFieldBeingTyped) {
    TempDir dir;
    dir.write("ACME.H97", with_agent("ACME"));
    HeadlessHost host;
    host.key(kScanPgDn).key(kScanPgDn);
    for (int i = 0; i < 6; ++i) host.type("\r");
    // The terminal goes while the amount is still in the editor. It is saved as leaving the field
    // would store it, two decimals and right-aligned in ten characters, not as the raw 1234.5.
    host.type("1234.5").terminate();  // line 64, not left
    EXPECT_EQ(run(host, {"ACME"}), 0);
    EXPECT_STREQ(read_return(dir, "ACME.H97").line64_deposits, "   1234.50");
}

TEST(MainControl, AFifoUnderTheReturnsNameIsRefusedAtOnce) {
    TempDir dir;
    // No one writes to the FIFO, so reading it in the ordinary way would wait for ever.
    ASSERT_EQ(mkfifo("ACME.H97", 0644), 0);
    HeadlessHost host;
    host.record_screens = true;
    // Closes the box: the FIFO counts as a missing file, and an empty page 1 follows.
    host.type(" ");
    EXPECT_THROW(run(host, {"ACME"}), ScriptExhausted);
    EXPECT_TRUE(shown(host, "      No file in current directory.       "));
    EXPECT_STREQ(page_of(host.screens.back()), "page 1");
}

}  // namespace
