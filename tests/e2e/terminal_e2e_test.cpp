// The programs as terminal programs: the 80 x 24 window, a window made too small, job control,
// terminals that cannot run them, and the command line.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/e2e/prep_steps.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/work_dir.h"

namespace {

const std::string kPrep = std::string(TALVO_BIN_DIR) + "/prep1042";
const std::string kMag = std::string(TALVO_BIN_DIR) + "/magmedia";
const std::string kTalvo = std::string(TALVO_BIN_DIR) + "/talvo";
const std::string kSh = "/bin/sh";

// Enter until the cursor is in the field whose label is `label` (at most `tries` fields on).
bool enter_until_field(PtyTerminal& term, const std::string& label, int tries) {
    for (int i = 0; i < tries; ++i) {
        int r = -1, c = -1;
        if (term.find_text(label, r, c) && term.cursor_row() == r && term.cursor_col() > c) return true;
        term.send(keys::Enter);
        if (!term.wait_until_quiet(30, 5000)) return false;
    }
    return false;
}

// At 80 x 24 the page in use is whole: the status line shows, the last row of the Forms 1042-S
// page is reached and typed in, menus and message boxes show with their top edge, and the return
// is saved.
TEST(TerminalEndToEnd, ReturnTypedAndSavedAt80x24) {
    WorkDir dir;
    PtyTerminal term(24, 80);
    ASSERT_TRUE(term.start(kPrep, {"ACME"}, dir.path.string())) << term.error();
    ASSERT_NO_FATAL_FAILURE(begin_new_return(term));
    term.send("SMALL SCREEN CO");
    ASSERT_TRUE(term.wait_for_text("Withholding Agent SMALL SCREEN CO", 5000)) << term.screen_text();
    EXPECT_NE(term.row(23).find("FORM: 1042  FILE:         ACME"), std::string::npos) << term.screen_text();

    term.send_alt('m');
    ASSERT_TRUE(term.wait_for_text(" start 1042-S ", 5000)) << term.screen_text();
    EXPECT_EQ(term.cells(0, 0, 3), "┌──") << term.screen_text();  // the menu's top edge
    term.send("s");
    ASSERT_TRUE(term.wait_for_text("14 Name of state", 5000)) << term.screen_text();
    EXPECT_NE(term.row(23).find("FORM: 1042-S"), std::string::npos) << term.screen_text();
    // A message box that begins on the top row shows whole.
    term.send("99");
    ASSERT_TRUE(term.wait_for_text("Invalid Code Entered", 5000)) << term.screen_text();
    int r = -1, c = -1;
    ASSERT_TRUE(term.find_text("Invalid Code Entered", r, c));
    EXPECT_EQ(r, 1) << term.screen_text();
    EXPECT_NE(term.row(0).find("┌────"), std::string::npos) << term.screen_text();
    term.send(" ");
    term.send("06");
    ASSERT_TRUE(term.wait_for_text("1   06", 5000)) << term.screen_text();

    ASSERT_TRUE(enter_until_field(term, "14 Name of state", 60)) << term.screen_text();
    term.send("NEW YORK");
    ASSERT_TRUE(term.wait_for_text("14 Name of state NEW YORK", 5000)) << term.screen_text();
    EXPECT_EQ(term.row(22).rfind("║14 Name of state NEW YORK", 0), 0u) << term.screen_text();
    EXPECT_NE(term.row(23).find("FILE:         ACME"), std::string::npos) << term.screen_text();
    term.send(keys::Esc);
    ASSERT_TRUE(term.wait_for_text("FORM: 1042  ", 5000)) << term.screen_text();
    ASSERT_NO_FATAL_FAILURE(leave_by_exit_question(term));
    EXPECT_EQ(dir.read("ACME.H97").substr(24, 16), std::string("SMALL SCREEN CO\0", 16));
    EXPECT_NE(dir.read("ACME.J97").find("NEW YORK"), std::string::npos);
}

// While the window is too small the notice shows and keys are dropped; Esc gives up, saving.
TEST(TerminalEndToEnd, KeysAreDroppedWhileTheWindowIsTooSmall) {
    WorkDir dir;
    PtyTerminal term;
    ASSERT_TRUE(term.start(kPrep, {"ACME"}, dir.path.string())) << term.error();
    ASSERT_NO_FATAL_FAILURE(begin_new_return(term));
    term.send("AGENT");
    ASSERT_TRUE(term.wait_for_text("Withholding Agent AGENT", 5000)) << term.screen_text();
    ASSERT_TRUE(term.resize(20, 80));
    ASSERT_TRUE(term.wait_for_text("The terminal is too small", 5000)) << term.screen_text();
    term.send("x");
    term.send(keys::Down);
    ASSERT_TRUE(term.wait_until_quiet(100, 5000));
    ASSERT_TRUE(term.resize(24, 80));
    ASSERT_TRUE(term.wait_for_text("Withholding Agent AGENT", 5000)) << term.screen_text();
    ASSERT_TRUE(term.wait_until_quiet(100, 5000));
    EXPECT_FALSE(term.shows("AGENTx")) << term.screen_text();
    term.send("S");
    ASSERT_TRUE(term.wait_for_text("Withholding Agent AGENTS", 5000)) << term.screen_text();  // still in the field
    ASSERT_TRUE(term.resize(24, 60));
    ASSERT_TRUE(term.wait_for_text("The terminal is too small", 5000)) << term.screen_text();
    term.send(keys::Esc);
    int status = -1;
    ASSERT_TRUE(term.wait_exit(5000, status)) << term.screen_text();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.read("ACME.H97").substr(24, 7), std::string("AGENTS\0", 7));
}

// The child of `shell` that runs in the terminal's foreground (the program it started).
pid_t foreground_child(pid_t shell) {
    std::ifstream in("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children");
    pid_t child = -1;
    in >> child;
    return child;
}

// Under a shell with job control: Ctrl-Z, and SIGTSTP sent to the program, give the terminal back
// to the shell; fg continues it, and it draws its screen again at the window's new size and takes
// keys at once.
TEST(TerminalEndToEnd, CtrlZAndSigtstpStopAndFgRedraws) {
    WorkDir dir;
    PtyTerminal term(24, 80);
    ASSERT_TRUE(term.start("/bin/bash", {"--norc", "--noprofile", "-i"}, dir.path.string(), {{"PS1", "$ "}}))
        << term.error();
    ASSERT_TRUE(term.wait_for_text("$ ", 5000)) << term.screen_text();
    term.send(kTalvo + " ACME\r");
    ASSERT_NO_FATAL_FAILURE(begin_new_return(term));
    for (bool by_key : {true, false}) {
        SCOPED_TRACE(by_key ? "Ctrl-Z" : "SIGTSTP");
        if (by_key) {
            term.send(keys::ctrl('z'));
        } else {
            pid_t talvo = foreground_child(term.pid());
            ASSERT_GT(talvo, 0);
            pid_t prep = foreground_child(talvo);
            ASSERT_GT(prep, 0);
            ASSERT_EQ(kill(prep, SIGTSTP), 0);
        }
        ASSERT_TRUE(term.wait_for_text("Stopped", 5000)) << term.screen_text();
        EXPECT_FALSE(term.shows("ANNUAL WITHHOLDING TAX RETURN")) << term.screen_text();
        ASSERT_TRUE(term.resize(by_key ? 25 : 24, 80));  // honoured on return
        term.send("clear; fg\r");
        ASSERT_TRUE(term.wait_for_text("ANNUAL WITHHOLDING TAX RETURN", 5000)) << term.screen_text();
        ASSERT_TRUE(term.wait_until_quiet(100, 5000));
        EXPECT_NE(term.row(by_key ? 24 : 23).find("FILE:         ACME"), std::string::npos) << term.screen_text();
        EXPECT_EQ(term.row(0).find("╓──"), by_key ? 0u : std::string::npos) << term.screen_text();
        term.send(by_key ? "Z" : "Y");  // read at once, without Enter
        ASSERT_TRUE(term.wait_for_text(by_key ? "Withholding Agent Z" : "Withholding Agent ZY", 5000))
            << term.screen_text();
    }
    term.send(keys::Esc);
    ASSERT_TRUE(term.wait_for_text("EXIT TO DOS<Y/N>?", 5000)) << term.screen_text();
    term.send("Y");
    ASSERT_TRUE(term.wait_for_text("$ ", 5000)) << term.screen_text();
    term.send("echo status=$?; exit\r");
    EXPECT_TRUE(term.wait_for_text("status=0", 5000)) << term.screen_text();
    EXPECT_EQ(dir.read("ACME.H97").substr(24, 3), std::string("ZY\0", 3));
}

TEST(TerminalEndToEnd, TerminalsThatCannotRunTheProgramsAreRefused) {
    WorkDir dir;
    for (const char* term_name : {"dumb", "no-such-terminal"}) {
        SCOPED_TRACE(term_name);
        PtyTerminal term;
        ASSERT_TRUE(term.start(kPrep, {"ACME"}, dir.path.string(), {{"TERM", term_name}})) << term.error();
        int status = -1;
        ASSERT_TRUE(term.wait_exit(5000, status)) << term.screen_text();
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(term.shows("prep1042: The terminal")) << term.screen_text();
        EXPECT_FALSE(term.shows("ANNUAL")) << term.screen_text();
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

// NO_COLOR: the monochrome look, as on a terminal without colours.
TEST(TerminalEndToEnd, NoColorGivesTheMonochromeLook) {
    for (bool no_color : {false, true}) {
        WorkDir dir;
        PtyTerminal term;
        std::vector<std::pair<std::string, std::string>> env;
        if (no_color) env.push_back({"NO_COLOR", "1"});
        ASSERT_TRUE(term.start(kPrep, {"ACME"}, dir.path.string(), env)) << term.error();
        ASSERT_NO_FATAL_FAILURE(begin_new_return(term));
        ASSERT_TRUE(term.wait_until_quiet(100, 5000));
        bool coloured = false;
        for (int r = 0; r < term.rows(); ++r)
            for (int c = 0; c < term.cols(); ++c) coloured = coloured || term.attrs(r, c).bg >= 0 || term.attrs(r, c).fg >= 0;
        EXPECT_EQ(coloured, !no_color) << "NO_COLOR " << no_color;
        ASSERT_NO_FATAL_FAILURE(leave_by_exit_question(term));
    }
}

// Options, extra arguments and names with a folder are told at once, without touching a file;
// a return's own file name opens that return.
TEST(CommandLineEndToEnd, OptionsAndNames) {
    struct Case {
        const std::string* program;
        std::vector<std::string> args;
        int status;
        const char* shows;
    } cases[] = {
        {&kPrep, {"-h"}, 0, "Usage: prep1042 [NAME]"},
        {&kPrep, {"--help"}, 0, "up to 12 characters"},
        {&kMag, {"-V"}, 0, "magmedia (TALVO) "},
        {&kTalvo, {"--version"}, 0, "talvo (TALVO) "},
        {&kPrep, {"--bogus"}, 2, "prep1042: unknown option --bogus (see prep1042 --help)"},
        {&kTalvo, {"-V", "x"}, 0, "talvo (TALVO) "},
        {&kTalvo, {"-x"}, 2, "talvo: unknown option -x (see talvo --help)"},
        {&kMag, {"ACME", "-h"}, 0, "Usage: magmedia NAME"},
        {&kMag, {"--", "-h", "B"}, 2, "magmedia: too many arguments: B (see magmedia --help)"},
        {&kPrep, {"A", "B"}, 2, "prep1042: too many arguments: B (see prep1042 --help)"},
        {&kTalvo, {"sub/ACME"}, 2, "start the program in the return's folder (cd sub && talvo ACME)"},
        {&kPrep, {"/tmp/ACME.H97"}, 2, "(cd /tmp && prep1042 ACME.H97)"},
        // The launcher says itself that it needs a terminal.
        {&kSh, {"-c", kTalvo + " ACME </dev/null"}, 1, "talvo: this program needs a terminal"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(*k.program + " " + (k.args.empty() ? "" : k.args[0]));
        WorkDir dir;
        PtyTerminal term(25, 200);
        ASSERT_TRUE(term.start(*k.program, k.args, dir.path.string())) << term.error();
        int status = -1;
        ASSERT_TRUE(term.wait_exit(5000, status)) << term.screen_text();
        EXPECT_EQ(status, k.status);
        EXPECT_TRUE(term.shows(k.shows)) << term.screen_text();
        EXPECT_TRUE(std::filesystem::is_empty(dir.path));
    }

    // NAME.H97 or name.j97, as shell completion gives them, open the return NAME; after -- a name
    // may begin with "-".
    for (const char* arg : {"ACME.H97", "ACME.j97", "--"}) {
        SCOPED_TRACE(arg);
        WorkDir dir;
        std::string h97(1058, '\0');
        h97[0] = 1;
        std::memcpy(&h97[24], "COMPLETED AGENT", 15);
        bool dash = std::strcmp(arg, "--") == 0;
        dir.write(dash ? "-ACME.H97" : "ACME.H97", h97);
        PtyTerminal term;
        std::vector<std::string> args{arg};
        if (dash) args.push_back("-ACME");
        ASSERT_TRUE(term.start(kPrep, args, dir.path.string())) << term.error();
        ASSERT_TRUE(term.wait_for_text("Withholding Agent COMPLETED AGENT", 10000)) << term.screen_text();
        ASSERT_NO_FATAL_FAILURE(leave_by_exit_question(term));
        EXPECT_FALSE(std::filesystem::exists(dir.path / (std::string(arg) + ".H97")));
    }
}

}  // namespace
