// The end-to-end harness checked against /bin/sh: what a child draws is read back as a terminal
// shows it, keys reach the child byte for byte, and no wait outlives its timeout.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/pty_terminal.h"

namespace {

constexpr int kTimeout = 10000;  // generous: the CI machine is small

bool run_sh(PtyTerminal& t, const std::string& script,
            const std::vector<std::pair<std::string, std::string>>& env = {}) {
    return t.start("/bin/sh", {"-c", script}, "/", env);
}

long elapsed_ms(std::chrono::steady_clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - since)
                                 .count());
}

TEST(PtyTerminal, ReadsBackTextBoxCharactersAndCursor) {
    PtyTerminal t;
    ASSERT_TRUE(run_sh(t, "printf '\\033[2J\\033[H┌──┐\\n│hi│   \\n└──┘\\033[10;20Hat 10,20'"));
    ASSERT_TRUE(t.wait_for_text("at 10,20", kTimeout)) << t.screen_text();
    EXPECT_EQ(t.row(0), "┌──┐");
    EXPECT_EQ(t.row(1), "│hi│");  // trailing blanks trimmed
    EXPECT_EQ(t.row(2), "└──┘");
    EXPECT_EQ(t.row(3), "");
    EXPECT_EQ(t.cells(1, 0, 7), "│hi│   ");
    EXPECT_EQ(t.cells(9, 19, 8), "at 10,20");
    int r = -1, c = -1;
    ASSERT_TRUE(t.find_text("hi│", r, c));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 1);
    EXPECT_FALSE(t.find_text("absent", r, c));
    EXPECT_EQ(t.cursor_row(), 9);
    EXPECT_EQ(t.cursor_col(), 27);
    EXPECT_TRUE(t.shows("│hi│   ")) << "blanks within a row";
    EXPECT_TRUE(t.shows("│hi│\n└──┘")) << "text across rows";
    EXPECT_FALSE(t.shows("┐\n└"));

    std::string screen = t.screen_text();
    EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25);
    int status = -1;
    ASSERT_TRUE(t.wait_exit(kTimeout, status));
    EXPECT_EQ(status, 0);
}

TEST(PtyTerminal, ReadsBackAttributesCursorVisibilityAndBell) {
    PtyTerminal t;
    ASSERT_TRUE(run_sh(t, "printf '\\033[1;31;44mA\\033[0m\\033[7mB\\033[0;93;100mC\\033[0mD\\033[?25l\\007done'"));
    ASSERT_TRUE(t.wait_for_text("ABCDdone", kTimeout)) << t.screen_text();
    struct Case {
        int col;
        int fg, bg;
        bool bold, reverse;
    };
    constexpr Case cases[] = {
        {0, 1, 4, true, false},
        {1, -1, -1, false, true},
        {2, 11, 8, false, false},
        {3, -1, -1, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("column " + std::to_string(k.col));
        CellAttrs a = t.attrs(0, k.col);
        EXPECT_EQ(a.fg, k.fg);
        EXPECT_EQ(a.bg, k.bg);
        EXPECT_EQ(a.bold, k.bold);
        EXPECT_EQ(a.reverse, k.reverse);
    }
    EXPECT_FALSE(t.cursor_visible());
    EXPECT_EQ(t.bells(), 1);
}

TEST(PtyTerminal, PassesOnExitStatus) {
    struct Case {
        const char* script;
        int status;
    };
    constexpr Case cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"kill -TERM $$", 128 + SIGTERM},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.script);
        PtyTerminal t;
        ASSERT_TRUE(run_sh(t, k.script));
        int status = -1;
        ASSERT_TRUE(t.wait_exit(kTimeout, status));
        EXPECT_EQ(status, k.status);
        EXPECT_FALSE(t.running());
        EXPECT_TRUE(t.wait_exit(0, status)) << "asking again gives the same status";
        EXPECT_EQ(status, k.status);
    }
}

TEST(PtyTerminal, ChildReadsALineAndEchoesIt) {
    PtyTerminal t;
    ASSERT_TRUE(run_sh(t, "printf 'name? '; read x; printf 'got [%s]\\n' \"$x\""));
    ASSERT_TRUE(t.wait_for_text("name? ", kTimeout));
    ASSERT_TRUE(t.send("Anna Ång\r"));
    ASSERT_TRUE(t.wait_for_text("got [Anna Ång]", kTimeout)) << t.screen_text();
    EXPECT_EQ(t.row(0), "name? Anna Ång");  // the pty's own echo
    int status = -1;
    ASSERT_TRUE(t.wait_exit(kTimeout, status));
    EXPECT_EQ(status, 0);
}

TEST(PtyTerminal, KeysReachTheChildByteForByte) {
    struct Case {
        std::string keys;
        const char* hex;
    };
    const Case cases[] = {
        {keys::PgDn, "1b 5b 36 7e"},
        {std::string(keys::F4) + "x", "1b 4f 53 78"},
        {keys::alt('M') + keys::ctrl('c') + keys::Enter, "1b 6d 03 0d"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.hex);
        PtyTerminal t;
        ASSERT_TRUE(run_sh(t, "stty raw -echo; echo ready; head -c 4 | od -An -tx1"));
        ASSERT_TRUE(t.wait_for_text("ready", kTimeout));
        ASSERT_TRUE(t.send(k.keys));
        EXPECT_TRUE(t.wait_for_text(k.hex, kTimeout)) << t.screen_text();
    }
}

TEST(PtyTerminal, AnswersTheChildsTerminalQueries) {
    PtyTerminal t;
    // A cursor position report request: the emulator answers "ESC [ 3 ; 5 R" (1-based).
    ASSERT_TRUE(run_sh(t, "stty raw -echo; printf '\\033[3;5H\\033[6n'; head -c 6 | od -An -tx1"));
    EXPECT_TRUE(t.wait_for_text("1b 5b 33 3b 35 52", kTimeout)) << t.screen_text();
}

TEST(PtyTerminal, KeepsAPauseAroundEscPrefixedKeys) {
    PtyTerminal t;
    ASSERT_TRUE(run_sh(t, "stty raw -echo; echo ready; head -c 5 >/dev/null; echo got"));
    ASSERT_TRUE(t.wait_for_text("ready", kTimeout));
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(t.send(keys::Esc));
    ASSERT_TRUE(t.send("a"));  // after a lone Esc: must not read as Alt+A
    ASSERT_TRUE(t.send(keys::Up));  // Esc-prefixed: kept apart from the key before
    EXPECT_GE(elapsed_ms(t0), 2 * 60);
    EXPECT_TRUE(t.wait_for_text("got", kTimeout));
}

TEST(PtyTerminal, SetsTerminalEnvironmentDirectoryAndSize) {
    setenv("ESCDELAY", "500", 1);
    setenv("TALVO_LPT1", "/dev/null", 1);
    PtyTerminal t;
    bool started = t.start("/bin/sh",
                           {"-c", "printf '<%s|%s|%s|%s|%s|%s|%s>' \"$TERM\" \"$LC_ALL\" \"${ESCDELAY-none}\" "
                                  "\"${TALVO_LPT1-none}\" \"$FOO\" \"$(pwd)\" \"$(stty size)\""},
                           "/tmp", {{"FOO", "bar baz"}, {"TALVO_DRIVE_A", "/x"}});
    unsetenv("ESCDELAY");
    unsetenv("TALVO_LPT1");
    ASSERT_TRUE(started) << t.error();
    EXPECT_TRUE(t.wait_for_text("<xterm-256color|C.UTF-8|none|none|bar baz|/tmp|25 80>", kTimeout))
        << t.screen_text();
}

TEST(PtyTerminal, ResizeReachesTheChild) {
    PtyTerminal t;
    ASSERT_TRUE(run_sh(t, "stty raw -echo; echo ready; head -c 1 >/dev/null; stty size"));
    ASSERT_TRUE(t.wait_for_text("ready", kTimeout));
    ASSERT_TRUE(t.resize(30, 100));
    ASSERT_TRUE(t.send("x"));
    EXPECT_TRUE(t.wait_for_text("30 100", kTimeout)) << t.screen_text();
    EXPECT_EQ(t.rows(), 30);
    EXPECT_EQ(t.cols(), 100);
}

TEST(PtyTerminal, StartFailsForMissingProgramOrDirectory) {
    struct Case {
        const char* path;
        const char* cwd;
    };
    constexpr Case cases[] = {
        {"/nonexistent/program", "/"},
        {"/bin/sh", "/nonexistent/directory"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.path) + " in " + k.cwd);
        PtyTerminal t;
        EXPECT_FALSE(t.start(k.path, {"-c", "exit 0"}, k.cwd));
        EXPECT_FALSE(t.error().empty());
        EXPECT_FALSE(t.running());
        EXPECT_FALSE(t.send("x"));
    }
}

TEST(PtyTerminal, WaitsEndAtTheirTimeoutOrWhenTheChildIsGone) {
    {
        PtyTerminal t;
        ASSERT_TRUE(run_sh(t, "printf done"));
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(t.wait_for_text("never shown", 60000));
        EXPECT_LT(elapsed_ms(t0), 5000) << "gave up when the child closed the terminal";
        EXPECT_TRUE(t.shows("done"));
    }
    {
        PtyTerminal t;
        ASSERT_TRUE(run_sh(t, "while :; do printf x; sleep 0.05; done"));
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(t.wait_until_quiet(500, 1000)) << "output every 50 ms is never quiet for 500";
        EXPECT_FALSE(t.wait_for_text("never shown", 300));
        EXPECT_LT(elapsed_ms(t0), 5000);
    }
    {
        PtyTerminal t;
        ASSERT_TRUE(run_sh(t, "printf first; sleep 3; printf second"));
        ASSERT_TRUE(t.wait_for_text("first", kTimeout));
        EXPECT_TRUE(t.wait_until_quiet(100, kTimeout));
        EXPECT_FALSE(t.shows("second"));
    }
}

TEST(PtyTerminal, DestructorEndsARunningChild) {
    pid_t pid = -1;
    {
        PtyTerminal t;
        ASSERT_TRUE(run_sh(t, "trap '' HUP TERM; sleep 30; sleep 30"));
        pid = t.pid();
        int status = -1;
        EXPECT_FALSE(t.wait_exit(200, status));
        EXPECT_TRUE(t.running());
    }
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(PtyTerminal, SignalReachesTheChild) {
    PtyTerminal t;
    ASSERT_TRUE(run_sh(t, "trap 'echo hup; exit 7' HUP; echo ready; while :; do sleep 0.05; done"));
    ASSERT_TRUE(t.wait_for_text("ready", kTimeout));
    ASSERT_TRUE(t.signal(SIGHUP));
    int status = -1;
    ASSERT_TRUE(t.wait_exit(kTimeout, status));
    EXPECT_EQ(status, 7);
    EXPECT_TRUE(t.shows("hup")) << "output after the signal was read";
    EXPECT_FALSE(t.signal(SIGHUP));
}

}  // namespace
