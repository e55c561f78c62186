// The programs as installed by `cmake --install`: run from a directory without help files, so the
// help that opens is the installed one. Run by tests/scripts/install-test, which installs into a
// temporary prefix and names it in TALVO_INSTALLED_PREFIX; skipped otherwise.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "tests/e2e/prep_steps.h"
#include "tests/e2e/pty_terminal.h"

namespace {

TEST(InstalledPrograms, Prep1042OpensItsInstalledHelp) {
    const char* prefix = std::getenv("TALVO_INSTALLED_PREFIX");
    if (!prefix) GTEST_SKIP() << "run by tests/scripts/install-test";
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("talvo-installed-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    PtyTerminal term;
    ASSERT_TRUE(term.start(std::string(prefix) + "/bin/prep1042", {"ACME"}, dir.string())) << term.error();
    ASSERT_NO_FATAL_FAILURE(begin_new_return(term));
    term.send_alt('h');
    EXPECT_TRUE(term.wait_for_text("FORM 1042 - GENERAL HELP", 5000)) << term.screen_text();
    term.send(keys::Esc);
    ASSERT_TRUE(term.signal(SIGTERM));
    int status = -1;
    EXPECT_TRUE(term.wait_exit(5000, status));
    EXPECT_EQ(status, 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
