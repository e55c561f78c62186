// The launcher as a user meets it: build/talvo in an 80 x 25 pseudo-terminal, switching from
// prep1042 to magmedia and back on the same return.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/work_dir.h"

namespace {

// Runs the built programs as child processes in a pseudo-terminal, types at them, and compares
// both the screen and the bytes left on disk. Each test makes its own WorkDir and PtyTerminal.
// Waiting for a text on the screen keeps the next keys and checks from running ahead of the
// program, and a failed wait for text stops the test with the screen in its message.
const std::string kTalvo = std::string(TALVO_BIN_DIR) + "/talvo";
const std::string kMag = std::string(TALVO_BIN_DIR) + "/magmedia";

TEST(LauncherEndToEnd, FilerAndBackOnTheSameFile) {
    WorkDir dir;
    PtyTerminal term;
    ASSERT_TRUE(term.start(kTalvo, {}, dir.path.string())) << term.error();
    ASSERT_TRUE(term.wait_for_text("Name of file to load or create:", 10000)) << term.screen_text();
    term.send("ACME\r");
    ASSERT_TRUE(term.wait_for_text("No file in current directory.", 5000)) << term.screen_text();
    term.send(" ");
    ASSERT_TRUE(term.wait_for_text("ANNUAL WITHHOLDING TAX RETURN", 5000)) << term.screen_text();
    term.send_alt('m');
    ASSERT_TRUE(term.wait_for_text(" Format for mag media filing ", 5000)) << term.screen_text();
    term.send("f");

    // No name is typed for magmedia, so ACME on its screen must have come with the switch from
    // prep1042.
    ASSERT_TRUE(term.wait_for_text("MAGNETIC MEDIA FILING PROCEDURE - 1042S", 10000)) << term.screen_text();
    ASSERT_TRUE(term.wait_for_text("FILE:         ACME", 5000)) << term.screen_text();
    term.send("X");  // Original
    term.send(keys::Esc);

    ASSERT_TRUE(term.wait_for_text("ANNUAL WITHHOLDING TAX RETURN", 10000)) << term.screen_text();
    ASSERT_TRUE(term.wait_for_text("FILE:         ACME", 5000)) << term.screen_text();
    // Texts that must be absent are checked only after the waits above, once the page is drawn.
    EXPECT_FALSE(term.shows("HAVE YOU FILED YOUR APPLICATION FORM 4419?"));  // no banner
    EXPECT_FALSE(term.shows("Name of file to load or create:"));
    std::string ad3 = dir.read("ACME.ad3");
    ASSERT_EQ(ad3.size(), 1340u);
    // The X typed in magmedia sits at offset 1324 with a NUL at 1325. The explicit length 2 keeps
    // that NUL in the expected string.
    EXPECT_EQ(ad3.substr(1324, 2), std::string("X\0", 2));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "mag3.tmp"));

    term.send_alt('m');
    ASSERT_TRUE(term.wait_for_text(" eXit to dos ", 5000)) << term.screen_text();
    term.send("x");
    ASSERT_TRUE(term.wait_for_text("EXIT WITHOUT SAVING<Y/N>?", 5000)) << term.screen_text();
    term.send("Y");
    int status = -1;
    ASSERT_TRUE(term.wait_exit(5000, status));
    EXPECT_EQ(status, 0);
}

TEST(MagmediaEndToEnd, HangupSavesTheFieldBeingTyped) {
    WorkDir dir;
    PtyTerminal term;
    ASSERT_TRUE(term.start(kMag, {"ACME"}, dir.path.string())) << term.error();
    ASSERT_TRUE(term.wait_for_text("FILE:         ACME", 10000)) << term.screen_text();
    term.send(keys::PgDn);
    ASSERT_TRUE(term.wait_for_text("Payer Name Control from 1099 package label", 5000)) << term.screen_text();
    term.send("AC");
    ASSERT_TRUE(term.wait_for_text("label : AC", 5000)) << term.screen_text();
    // The echoed AC shows that both keys were read before the signal. No key ends the field, so
    // the text must be saved half-typed.
    ASSERT_TRUE(term.signal(SIGHUP));
    int status = -1;
    ASSERT_TRUE(term.wait_exit(5000, status));
    EXPECT_EQ(status, 0);
    std::string ad3 = dir.read("ACME.ad3");
    ASSERT_EQ(ad3.size(), 1340u);
    EXPECT_EQ(ad3.substr(0, 3), std::string("AC\0", 3));
}

}  // namespace
