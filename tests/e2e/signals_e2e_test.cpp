// A hang-up or terminate from every screen of both programs: SIGHUP (the terminal closed) and
// SIGTERM (a shutdown) save what was typed and end the program with status 0.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/work_dir.h"

namespace {

const std::string kPrep = std::string(TALVO_BIN_DIR) + "/prep1042";
const std::string kMag = std::string(TALVO_BIN_DIR) + "/magmedia";

// A return with one Form 1042-S, so the forms screen has a form to show.
void write_return(const WorkDir& dir) {
    std::string h97(1058, '\0'), j97(561, '\0');
    h97[0] = 1;
    std::memcpy(&h97[24], "SIGNAL AGENT", 12);
    std::memcpy(&j97[132], "Adams", 5);
    dir.write("ACME.H97", h97);
    dir.write("ACME.J97", j97);
}

TEST(SignalsEndToEnd, HangupAndTerminateSaveFromEveryScreen) {
    struct Screen {
        const char* name;
        const std::string* program;
        std::vector<std::string> keys;  // from the first page, after prep1042's agent name is changed
        const char* shown;              // what the screen shows once reached
        const char* typed;              // then typed there (may be empty)
        const char* echo;               // and seen
        const char* file;               // the file that must hold it
        std::size_t size, offset;       // the file's size, and where the typed text lies
    } screens[] = {
        {"page 1", &kPrep, {}, "ANNUAL WITHHOLDING TAX RETURN", "", "", "ACME.H97", 1058, 0},
        {"page 2", &kPrep, {keys::PgDn}, "61  Total tax liability", "", "", "ACME.H97", 1058, 0},
        {"page 3", &kPrep, {keys::PgDn, keys::PgDn}, "PREPARER INFORMATION", "", "", "ACME.H97", 1058, 0},
        {"Forms 1042-S screen", &kPrep, {keys::alt('m'), "s"}, "PGDN for next form", "06", "1   06", "ACME.J97", 561, 4},
        {"main menu", &kPrep, {keys::alt('m')}, " eXit to dos ", "", "", "ACME.H97", 1058, 0},
        {"help viewer", &kPrep, {keys::alt('h')}, "<ESC> to Exit", "", "", "ACME.H97", 1058, 0},
        {"exit question", &kPrep, {keys::Esc}, "EXIT TO DOS<Y/N>?", "", "", "ACME.H97", 1058, 0},
        {"calculator", &kPrep, {keys::alt('c')}, "printed record", "", "", "ACME.H97", 1058, 0},
        {"Form 4419", &kPrep, {keys::alt('m'), "g"}, "Form 4419", "ZZ", "ZZ", "ACME.X97", 388, 0},
        {"Form 2758", &kPrep, {keys::alt('m'), "r"}, "Form 2758", "ZZ", "ZZ", "ACME.K97", 463, 0},
        {"magmedia page 2", &kMag, {keys::PgDn}, "Payer Name Control", "AC", "label : AC", "ACME.ad3", 1340, 0},
        {"magmedia page 4", &kMag, {keys::PgDn, keys::PgDn, keys::PgDn}, "LAST PAGE", "", "", "ACME.ad3", 1340, 0},
        {"magmedia menu", &kMag, {keys::alt('m')}, "Begin mag file process", "", "", "ACME.ad3", 1340, 0},
    };
    for (int sig : {SIGHUP, SIGTERM}) {
        for (const Screen& s : screens) {
            SCOPED_TRACE(std::string(s.name) + (sig == SIGHUP ? " SIGHUP" : " SIGTERM"));
            WorkDir dir;
            write_return(dir);
            PtyTerminal term;
            const bool prep = s.program == &kPrep;
            ASSERT_TRUE(term.start(*s.program, {"ACME"}, dir.path.string())) << term.error();
            if (prep) {
                // The agent's name is changed first: the save must keep it.
                ASSERT_TRUE(term.wait_for_text("ANNUAL WITHHOLDING TAX RETURN", 10000)) << term.screen_text();
                term.send(keys::End);
                term.send("X");
                ASSERT_TRUE(term.wait_for_text("SIGNAL AGENTX", 5000)) << term.screen_text();
            } else {
                ASSERT_TRUE(term.wait_for_text("FILE:         ACME", 10000)) << term.screen_text();
            }
            for (const auto& k : s.keys) term.send(k);
            ASSERT_TRUE(term.wait_for_text(s.shown, 5000)) << term.screen_text();
            if (*s.typed) {
                term.send(s.typed);
                ASSERT_TRUE(term.wait_for_text(s.echo, 5000)) << term.screen_text();
            }
            ASSERT_TRUE(term.signal(sig));
            int status = -1;
            ASSERT_TRUE(term.wait_exit(5000, status)) << term.screen_text();
            EXPECT_EQ(status, 0);
            if (prep) {
                std::string h97 = dir.read("ACME.H97");
                ASSERT_EQ(h97.size(), 1058u);
                EXPECT_EQ(h97.substr(24, 14), std::string("SIGNAL AGENTX\0", 14));
                EXPECT_EQ(dir.read("ACME.J97").size() % 561, 0u);
            }
            std::string file = dir.read(s.file);
            ASSERT_EQ(file.size() % s.size, 0u);
            ASSERT_GE(file.size(), s.size);
            if (*s.typed) {
                EXPECT_EQ(file.substr(s.offset, std::strlen(s.typed) + 1), std::string(s.typed) + '\0');
            }
        }
    }
}

}  // namespace
