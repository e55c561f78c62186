// The end of a session from every screen of prep1042: SIGHUP (the terminal closed) and SIGTERM
// (a shutdown) save what was typed and end the program with status 0, the terminal put back.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/e2e/pty_terminal.h"

namespace {

const std::string kPrep = std::string(TALVO_BIN_DIR) + "/prep1042";

struct Dir {
    Dir() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() / ("talvo-sig-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path);
        // A return with one Form 1042-S, so the forms screen has a form to show.
        std::string h97(1058, '\0'), j97(561, '\0');
        h97[0] = 1;
        std::memcpy(&h97[24], "SIGNAL AGENT", 12);
        std::memcpy(&j97[132], "Adams", 5);
        write("ACME.H97", h97);
        write("ACME.J97", j97);
    }
    ~Dir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path path;
};

TEST(SignalsEndToEnd, HangupAndTerminateSaveFromEveryScreen) {
    struct Screen {
        const char* name;
        std::vector<std::string> keys;  // from page 1; "ZZ" is typed on the screen reached
        const char* shown;              // what the screen shows once reached
        bool typed_on_form;             // ZZ lands in the Form 1042-S's first field
    } screens[] = {
        {"page 1", {}, "ANNUAL WITHHOLDING TAX RETURN", false},
        {"page 2", {keys::PgDn}, "61  Total tax liability", false},
        {"page 3", {keys::PgDn, keys::PgDn}, "PREPARER INFORMATION", false},
        {"Forms 1042-S screen", {keys::alt('m'), "s"}, "PGDN for next form", true},
        {"main menu", {keys::alt('m')}, " eXit to dos ", false},
        {"help viewer", {keys::alt('h')}, "<ESC> to Exit", false},
        {"exit question", {keys::Esc}, "EXIT TO DOS<Y/N>?", false},
    };
    for (int sig : {SIGHUP, SIGTERM}) {
        for (const Screen& s : screens) {
            SCOPED_TRACE(std::string(s.name) + (sig == SIGHUP ? " SIGHUP" : " SIGTERM"));
            Dir dir;
            PtyTerminal term;
            ASSERT_TRUE(term.start(kPrep, {"ACME"}, dir.path.string())) << term.error();
            ASSERT_TRUE(term.wait_for_text("ANNUAL WITHHOLDING TAX RETURN", 10000)) << term.screen_text();
            // On page 1 the agent's name is changed first: the save must keep it.
            term.send(keys::End);
            term.send("X");
            ASSERT_TRUE(term.wait_for_text("SIGNAL AGENTX", 5000)) << term.screen_text();
            for (const auto& k : s.keys) term.send(k);
            ASSERT_TRUE(term.wait_for_text(s.shown, 5000)) << term.screen_text();
            if (s.typed_on_form) {
                term.send("06");
                ASSERT_TRUE(term.wait_for_text("1   06", 5000)) << term.screen_text();
            }
            ASSERT_TRUE(term.signal(sig));
            int status = -1;
            ASSERT_TRUE(term.wait_exit(5000, status)) << term.screen_text();
            EXPECT_EQ(status, 0);
            std::string h97 = dir.read("ACME.H97");
            ASSERT_EQ(h97.size(), 1058u);
            EXPECT_EQ(h97.substr(24, 14), std::string("SIGNAL AGENTX\0", 14));
            std::string j97 = dir.read("ACME.J97");
            ASSERT_EQ(j97.size() % 561, 0u);
            if (s.typed_on_form) EXPECT_EQ(j97.substr(4, 3), std::string("06\0", 3));
        }
    }
}

}  // namespace
