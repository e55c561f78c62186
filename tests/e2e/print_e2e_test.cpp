// Printing from prep1042 as a user meets it: the real binary in a pseudo-terminal, printing through
// a spooler-like command.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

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
    EXPECT_TRUE(term.signal(SIGTERM));  // the end-of-session save still works
    int status = -1;
    ASSERT_TRUE(term.wait_exit(5000, status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path / "ACME.H97"));
}

}  // namespace
