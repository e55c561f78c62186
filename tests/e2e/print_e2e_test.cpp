// Printing from prep1042 as a user meets it: the real binary in a pseudo-terminal, printing through
// a spooler-like command.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/e2e/prep_steps.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/work_dir.h"

namespace {

const std::string kPrep = std::string(TALVO_BIN_DIR) + "/prep1042";

// A work directory with a LaserJet on LPT1 chosen.
struct PrintDir : WorkDir {
    PrintDir() { std::ofstream(path / "wdprnt", std::ios::binary).write("\0\0\0\0\1\0\0\0", 8); }
    // Waits (bounded) until the file holds text.
    bool wait_for(const std::string& name, const std::string& text) const {
        for (int i = 0; i < 100; ++i) {
            if (read(name).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
};

// From Form 1042's page: prints the return and its Forms 1042-S, from the first record.
void print_whole_return(PtyTerminal& term) {
    term.send_alt('m');
    ASSERT_TRUE(term.wait_for_text("Printer functions", 5000)) << term.screen_text();
    term.send("p");
    ASSERT_TRUE(term.wait_for_text("Print this 1042 + 1042-s forms", 5000)) << term.screen_text();
    term.send("p");
    ASSERT_TRUE(term.wait_for_text("Enter number of first record to print:", 10000)) << term.screen_text();
    term.send(keys::Enter);
}

// Opens a new return ACME and brings up the printer menu.
void open_printer_menu(PtyTerminal& term) {
    ASSERT_NO_FATAL_FAILURE(begin_new_return(term));
    term.send("Acme Trading Co");
    term.send_alt('m');
    ASSERT_TRUE(term.wait_for_text("Printer functions", 5000)) << term.screen_text();
    term.send("p");
    ASSERT_TRUE(term.wait_for_text("print This form 1042", 5000)) << term.screen_text();
}

TEST(PrintEndToEnd, EachPrintCommandIsOneSpoolerJobDeliveredAtOnce) {
    PrintDir dir;
    PtyTerminal term;
    ASSERT_TRUE(term.start(kPrep, {"ACME"}, dir.path.string(), {{"TALVO_LPT1", "|cat >>spooled.prn"}}))
        << term.error();
    open_printer_menu(term);
    term.send("t");
    // The job reaches the command when the command ends, while the program keeps running.
    ASSERT_TRUE(dir.wait_for("spooled.prn", "PREPARER INFORMATION"));
    std::string job = dir.read("spooled.prn");
    EXPECT_EQ(job.substr(0, 6), "\r\x1b(s3B");
    EXPECT_NE(job.find("\x1b&d3DAcme Trading Co"), std::string::npos);
    EXPECT_EQ(job.back(), '\f');
    ASSERT_TRUE(term.wait_for_text("ANNUAL WITHHOLDING TAX RETURN", 5000));
    EXPECT_TRUE(term.running());
    ASSERT_NO_FATAL_FAILURE(leave_by_exit_question(term));
    EXPECT_EQ(dir.read("spooled.prn"), job);  // nothing more at the end
}

TEST(PrintEndToEnd, ACommandThatDiesIsReportedNeverKillsTheProgram) {
    PrintDir dir;
    PtyTerminal term;
    // The command reads one byte and is killed: the rest of the job may meet a broken pipe, and
    // the job has failed either way.
    ASSERT_TRUE(term.start(kPrep, {"ACME"}, dir.path.string(),
                           {{"TALVO_LPT1", "|head -c 1 >/dev/null; kill -9 $$"}}))
        << term.error();
    open_printer_menu(term);
    term.send("t");
    // Told at the end of the print that failed, not one print later.
    ASSERT_TRUE(term.wait_for_text("Printer not responding. Check printer", 5000)) << term.screen_text();
    EXPECT_TRUE(term.running());
    ASSERT_TRUE(term.wait_until_quiet(100, 5000));
    EXPECT_TRUE(term.shows("<< Press ESCAPE to abort print >>")) << term.screen_text();
    term.send(keys::Esc);
    ASSERT_TRUE(term.wait_until_quiet(200, 5000));
    EXPECT_FALSE(term.shows("Printer not responding"));
    EXPECT_TRUE(term.running());
    EXPECT_TRUE(term.signal(SIGTERM));  // the save on terminate still works
    int status = -1;
    ASSERT_TRUE(term.wait_exit(5000, status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path / "ACME.H97"));
}

// An Esc typed together with the key that starts a print stops the print, and goes no further
// (it does not reach the form as a request to leave).
TEST(PrintEndToEnd, AnEscTypedWithThePrintKeyStopsIt) {
    PrintDir dir;
    PtyTerminal term;
    ASSERT_TRUE(term.start(kPrep, {"ACME"}, dir.path.string(), {{"TALVO_LPT1", "|cat >>spooled.prn"}}))
        << term.error();
    open_printer_menu(term);
    term.send(std::string("t") + keys::Esc);  // one write: the two keys come together
    ASSERT_TRUE(term.wait_until_quiet(500, 5000));
    EXPECT_FALSE(term.shows("EXIT TO DOS<Y/N>?")) << term.screen_text();
    EXPECT_TRUE(term.shows("ANNUAL WITHHOLDING TAX RETURN")) << term.screen_text();
    EXPECT_EQ(dir.read("spooled.prn").find("PREPARER INFORMATION"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(leave_by_exit_question(term));
}

// Keys typed in the middle of a long print to a file are seen between its strings: Space pauses it
// until a key, and Esc stops it before its last form, back on the form and no further.
TEST(PrintEndToEnd, SpaceAndEscInTheMiddleOfALongPrintPauseAndStopIt) {
    PrintDir dir;
    constexpr int kForms = 9999;
    std::string h97(1058, '\0'), j97;
    h97[0] = char(kForms & 0xFF);
    h97[1] = char(kForms >> 8);
    for (int k = 0; k < kForms; ++k) {
        std::string form(561, '\0');
        form.replace(132, 5, k + 1 == kForms ? "Zorns" : "Adams");
        j97 += form;
    }
    dir.write("ACME.H97", h97);
    dir.write("ACME.J97", j97);
    const std::string out = (dir.path / "forms.prn").string();
    PtyTerminal term;
    ASSERT_TRUE(term.start(kPrep, {"ACME"}, dir.path.string(), {{"TALVO_LPT1", out}})) << term.error();
    ASSERT_TRUE(term.wait_for_text("ANNUAL WITHHOLDING TAX RETURN", 10000)) << term.screen_text();
    ASSERT_NO_FATAL_FAILURE(print_whole_return(term));
    ASSERT_TRUE(term.wait_for_text("Printing form # ", 10000)) << term.screen_text();
    term.send(" ");
    // Paused: the progress stands still short of the last form.
    ASSERT_TRUE(term.wait_until_quiet(300, 20000));
    EXPECT_TRUE(term.shows("Press SPACEBAR to pause")) << term.screen_text();
    EXPECT_FALSE(term.shows("Printing form # 9999 of 9999")) << term.screen_text();
    EXPECT_EQ(dir.read("forms.prn").find("Zorns"), std::string::npos);
    // Any key goes on; Esc after it stops the print.
    term.send("x");
    term.send(keys::Esc);
    ASSERT_TRUE(term.wait_until_quiet(300, 20000));
    EXPECT_FALSE(term.shows("Printing form #")) << term.screen_text();
    EXPECT_FALSE(term.shows("EXIT TO DOS<Y/N>?")) << term.screen_text();
    EXPECT_TRUE(term.shows("ANNUAL WITHHOLDING TAX RETURN")) << term.screen_text();
    const std::string printed = dir.read("forms.prn");
    EXPECT_NE(printed.find("Adams"), std::string::npos);
    EXPECT_EQ(printed.find("Zorns"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(leave_by_exit_question(term));
}

// A print command that never reads: Esc stops the print at once and goes no further, the command
// is ended with it, and SIGTERM in the middle of such a print ends the program within a second.
TEST(PrintEndToEnd, ACommandThatNeverReadsNeverHoldsTheProgram) {
    using Clock = std::chrono::steady_clock;
    PrintDir dir;
    std::string h97(1058, '\0'), j97;
    h97[0] = 60;  // 60 forms 1042-S: several times what a pipe holds
    for (int k = 0; k < 60; ++k) {
        std::string form(561, '\0');
        form.replace(132, 5, "Adams");
        j97 += form;
    }
    dir.write("ACME.H97", h97);
    dir.write("ACME.J97", j97);
    const auto command_pid = [&] {
        for (int i = 0; i < 200 && dir.read("cmd.pid").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return pid_t(std::atol(dir.read("cmd.pid").c_str()));
    };
    // A command left running by a test that failed on the way is ended with the test.
    struct Reaper {
        std::vector<pid_t> pids;
        ~Reaper() {
            for (pid_t p : pids) ::kill(p, SIGKILL);
        }
    } reaper;
    const auto gone_within = [](pid_t pid, int ms) {
        for (auto until = Clock::now() + std::chrono::milliseconds(ms); Clock::now() < until;) {
            if (::kill(pid, 0) != 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    PtyTerminal term;
    ASSERT_TRUE(term.start(kPrep, {"ACME"}, dir.path.string(),
                           {{"TALVO_LPT1", "|echo $$ >cmd.pid; exec sleep 1000"}}))
        << term.error();
    ASSERT_TRUE(term.wait_for_text("ANNUAL WITHHOLDING TAX RETURN", 10000)) << term.screen_text();
    const auto print_return = [&] {
        std::filesystem::remove(dir.path / "cmd.pid");
        ASSERT_NO_FATAL_FAILURE(print_whole_return(term));
    };
    ASSERT_NO_FATAL_FAILURE(print_return());
    pid_t pid = command_pid();
    ASSERT_GT(pid, 0);
    reaper.pids.push_back(pid);
    ASSERT_TRUE(term.wait_until_quiet(300, 3000));  // the pipe is full by now
    term.send(keys::Esc);
    EXPECT_TRUE(gone_within(pid, 1000));
    ASSERT_TRUE(term.wait_until_quiet(300, 3000));
    EXPECT_FALSE(term.shows("EXIT TO DOS<Y/N>?")) << term.screen_text();
    EXPECT_TRUE(term.shows("ANNUAL WITHHOLDING TAX RETURN")) << term.screen_text();

    ASSERT_NO_FATAL_FAILURE(print_return());
    pid = command_pid();
    ASSERT_GT(pid, 0);
    reaper.pids.push_back(pid);
    ASSERT_TRUE(term.wait_until_quiet(300, 3000));
    const auto start = Clock::now();
    ASSERT_TRUE(term.signal(SIGTERM));
    int status = -1;
    ASSERT_TRUE(term.wait_exit(3000, status));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(gone_within(pid, 500));
}

}  // namespace
