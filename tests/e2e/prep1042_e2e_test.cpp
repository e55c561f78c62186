// prep1042 as a user meets it: the real binary in an 80 x 25 pseudo-terminal.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/work_dir.h"

namespace {

const std::string kPrep = std::string(TALVO_BIN_DIR) + "/prep1042";

// Esc, then "Y" to the exit question: the program must end with status 0.
void leave_by_exit_question(PtyTerminal& term) {
    term.send(keys::Esc);
    ASSERT_TRUE(term.wait_for_text("EXIT TO DOS<Y/N>?", 5000)) << term.screen_text();
    term.send("Y");
    int status = -1;
    ASSERT_TRUE(term.wait_exit(5000, status));
    EXPECT_EQ(status, 0);
}

TEST(Prep1042EndToEnd, BannerPromptAndExit) {
    WorkDir dir;
    PtyTerminal term;
    ASSERT_TRUE(term.start(kPrep, {}, dir.path.string())) << term.error();
    ASSERT_TRUE(term.wait_for_text("Name of file to load or create:", 10000)) << term.screen_text();
    EXPECT_TRUE(term.shows("HAVE YOU FILED YOUR APPLICATION FORM 4419?"));
    EXPECT_TRUE(term.shows("<< PRESS RETURN FOR DIRECTORY >>"));
    term.send("ACME");
    ASSERT_TRUE(term.wait_for_text("create:ACME", 5000)) << term.screen_text();
    ASSERT_NO_FATAL_FAILURE(leave_by_exit_question(term));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));  // nothing was opened, nothing written
}

TEST(Prep1042EndToEnd, ReturnTypedAndSaved) {
    WorkDir dir;
    PtyTerminal term;
    ASSERT_TRUE(term.start(kPrep, {"ACME"}, dir.path.string())) << term.error();
    ASSERT_TRUE(term.wait_for_text("No file in current directory.", 10000)) << term.screen_text();
    term.send(" ");
    ASSERT_TRUE(term.wait_for_text("ANNUAL WITHHOLDING TAX RETURN", 5000)) << term.screen_text();
    term.send("Acme Trading Co");
    term.send(keys::PgDn);
    ASSERT_TRUE(term.wait_for_text("61  Total tax liability", 5000)) << term.screen_text();
    ASSERT_NO_FATAL_FAILURE(leave_by_exit_question(term));
    std::string h97 = dir.read("ACME.H97");
    ASSERT_EQ(h97.size(), 1058u);
    EXPECT_EQ(h97.substr(24, 16), std::string("Acme Trading Co\0", 16));
}

TEST(Prep1042EndToEnd, MenuWithAltAndHangupSaves) {
    WorkDir dir;
    PtyTerminal term;
    ASSERT_TRUE(term.start(kPrep, {"ACME"}, dir.path.string())) << term.error();
    ASSERT_TRUE(term.wait_for_text("No file in current directory.", 10000));
    term.send(" ");
    ASSERT_TRUE(term.wait_for_text("ANNUAL WITHHOLDING TAX RETURN", 5000));
    term.send_alt('m');
    ASSERT_TRUE(term.wait_for_text(" eXit to dos ", 5000)) << term.screen_text();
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
    ASSERT_TRUE(term.start("/bin/sh", {"-c", "printf 'before'; \"$0\" ACME; printf '[after]'", kPrep}, dir.path.string()))
        << term.error();
    ASSERT_TRUE(term.wait_for_text("No file in current directory.", 10000)) << term.screen_text();
    term.send(" ");
    ASSERT_TRUE(term.wait_for_text("ANNUAL WITHHOLDING TAX RETURN", 5000)) << term.screen_text();
    term.send("A");
    ASSERT_TRUE(term.wait_for_text("Agent A", 5000)) << term.screen_text();
    ASSERT_TRUE(term.wait_until_quiet(100, 5000));
    int r = -1, c = -1;
    ASSERT_TRUE(term.find_text("Agent A", r, c));
    const CellAttrs field = term.attrs(r, c + 6);
    const std::int64_t before = term.bytes_received();
    const std::string more = "cme Trading";
    for (std::size_t i = 0; i < more.size(); ++i) {
        term.send(more.substr(i, 1));
        ASSERT_TRUE(term.wait_for_text("Agent A" + more.substr(0, i + 1), 5000)) << term.screen_text();
        ASSERT_TRUE(term.wait_until_quiet(20, 5000));
    }
    EXPECT_EQ(term.bytes_received() - before, std::int64_t(more.size()));
    const CellAttrs typed = term.attrs(r, c + 7 + int(more.size()) - 1);
    EXPECT_EQ(typed.fg, field.fg);
    EXPECT_EQ(typed.bg, field.bg);
    EXPECT_EQ(typed.bold, field.bold);
    EXPECT_EQ(typed.reverse, field.reverse);

    ASSERT_NO_FATAL_FAILURE(leave_by_exit_question(term));
    EXPECT_TRUE(term.shows("before[after]")) << term.screen_text();
    EXPECT_FALSE(term.shows("ANNUAL WITHHOLDING TAX RETURN"));
    EXPECT_TRUE(term.cursor_visible());
    ASSERT_TRUE(term.find_text("[after]", r, c));
    const CellAttrs after = term.attrs(r, c);
    EXPECT_EQ(after.fg, -1);
    EXPECT_EQ(after.bg, -1);
    EXPECT_FALSE(after.bold || after.reverse || after.underline);
}

}  // namespace
