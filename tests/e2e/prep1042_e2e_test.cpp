// prep1042 as a user meets it: the real binary in an 80 x 25 pseudo-terminal.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/work_dir.h"

namespace {

const std::string kPrep = std::string(TALVO_BIN_DIR) + "/prep1042";

TEST(Prep1042EndToEnd, BannerPromptAndExit) {
    WorkDir dir;
    PtyTerminal term;
    ASSERT_TRUE(term.start(kPrep, {}, dir.path.string())) << term.error();
    ASSERT_TRUE(term.wait_for_text("Name of file to load or create:", 10000)) << term.screen_text();
    EXPECT_TRUE(term.shows("HAVE YOU FILED YOUR APPLICATION FORM 4419?"));
    EXPECT_TRUE(term.shows("<< PRESS RETURN FOR DIRECTORY >>"));
    term.send("ACME");
    ASSERT_TRUE(term.wait_for_text("create:ACME", 5000)) << term.screen_text();
    term.send(keys::Esc);
    ASSERT_TRUE(term.wait_for_text("EXIT TO DOS<Y/N>?", 5000)) << term.screen_text();
    term.send("Y");
    int status = -1;
    ASSERT_TRUE(term.wait_exit(5000, status));
    EXPECT_EQ(status, 0);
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
    term.send(keys::Esc);
    ASSERT_TRUE(term.wait_for_text("EXIT TO DOS<Y/N>?", 5000)) << term.screen_text();
    term.send("Y");
    int status = -1;
    ASSERT_TRUE(term.wait_exit(5000, status));
    EXPECT_EQ(status, 0);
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

}  // namespace
