// The launcher with stand-in programs (small shell scripts): the order of the runs, the name handed
// over, refused hand-over files and the exit statuses passed through.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "launcher/launcher.h"
#include "tests/test_support.h"

namespace {

// prep1042's stand-in logs its argument and, on its n-th run, leaves the hand-over file "handN"
// (or the FIFO when "fifoN" exists) and exits with the status in "exitN". magmedia's logs its
// argument and exits with the status in "magexit".
const char kFakePrep[] =
    "#!/bin/sh\n"
    "echo \"prep $*\" >> log\n"
    "n=$(( $(cat count 2>/dev/null || echo 0) + 1 )); echo $n > count\n"
    "[ -f hand$n ] && cp hand$n mag3.tmp\n"
    "[ -f fifo$n ] && mkfifo mag3.tmp\n"
    "[ -f kill$n ] && kill -TERM $$\n"
    "[ -f term$n ] && { trap 'echo forwarded >> log' TERM; kill -TERM $PPID; sleep 0.3; }\n"
    "exit $(cat exit$n 2>/dev/null || echo 0)\n";
const char kFakeMag[] =
    "#!/bin/sh\n"
    "echo \"mag $*\" >> log\n"
    "exit $(cat magexit 2>/dev/null || echo 0)\n";

struct Launch {
    TempDir dir;
    LauncherPrograms programs;
    Launch() {
        dir.write("fake-prep", kFakePrep);
        dir.write("fake-mag", kFakeMag);
        ::chmod("fake-prep", 0755);
        ::chmod("fake-mag", 0755);
        programs = {(dir.path / "fake-prep").string(), (dir.path / "fake-mag").string()};
    }
    // prep1042's 13-byte name buffer, as it writes it.
    void hand_over(int run, const std::string& name) { dir.write("hand" + std::to_string(run), name + std::string(13 - std::min<std::size_t>(name.size(), 13), '\0')); }
    std::string log() const { return dir.read("log"); }
};

TEST(Launcher, AStaleHandOverFileIsRemovedFirst) {
    Launch l;
    l.dir.write("mag3.tmp", std::string("ACME\0", 5));  // from an earlier run
    EXPECT_EQ(launcher_run(l.programs, nullptr), 0);
    EXPECT_EQ(l.log(), "prep -- 1\n");
    EXPECT_FALSE(l.dir.exists("mag3.tmp"));
}

TEST(Launcher, SwitchesAndComesBack) {
    Launch l;
    l.hand_over(1, "ACME");
    l.hand_over(2, "acme.x");
    EXPECT_EQ(launcher_run(l.programs, "ACME"), 0);
    EXPECT_EQ(l.log(), "prep -- ACME\nmag -- ACME\nprep -- ACME\nmag -- acme.x\nprep -- acme.x\n");
    EXPECT_FALSE(l.dir.exists("mag3.tmp"));
}

TEST(Launcher, RefusesAHandOverFileThatHoldsNoBaseName) {
    const std::string refused[] = {"../x", "/etc/passwd", std::string(200, 'n'), "", "A B", "a/b",
                                   std::string("ACME\xFF", 5), "TOOLONGNAME.TXT"};
    for (const std::string& content : refused) {
        SCOPED_TRACE(content);
        Launch l;
        l.dir.write("hand1", content);  // as it stands: no padding
        EXPECT_EQ(launcher_run(l.programs, nullptr), 1);
        EXPECT_EQ(l.log(), "prep -- 1\n");  // nothing started
        EXPECT_FALSE(l.dir.exists("mag3.tmp"));
    }
    Launch fifo;
    fifo.dir.write("fifo1", "");
    EXPECT_EQ(launcher_run(fifo.programs, nullptr), 1);  // read without waiting on the FIFO
    EXPECT_EQ(fifo.log(), "prep -- 1\n");
    EXPECT_FALSE(fifo.dir.exists("mag3.tmp"));
}

TEST(Launcher, ARequestToEndReachesTheProgramAndStartsNoOther) {
    Launch l;
    l.dir.write("term1", "");  // prep1042 asks the launcher to end, then switches as it was doing
    l.hand_over(1, "ACME");
    EXPECT_EQ(launcher_run(l.programs, nullptr), 0);
    EXPECT_EQ(l.log(), "prep -- 1\nforwarded\n");
    EXPECT_FALSE(l.dir.exists("mag3.tmp"));
}

TEST(Launcher, PassesExitStatusesThrough) {
    {
        Launch l;
        l.dir.write("exit1", "3");
        EXPECT_EQ(launcher_run(l.programs, nullptr), 3);
    }
    {
        Launch l;  // a failing prep1042 does not switch, even with a hand-over file
        l.hand_over(1, "ACME");
        l.dir.write("exit1", "4");
        EXPECT_EQ(launcher_run(l.programs, nullptr), 4);
        EXPECT_EQ(l.log(), "prep -- 1\n");
        EXPECT_FALSE(l.dir.exists("mag3.tmp"));
    }
    {
        Launch l;  // a failing magmedia ends the launcher with its status
        l.hand_over(1, "ACME");
        l.dir.write("magexit", "5");
        EXPECT_EQ(launcher_run(l.programs, nullptr), 5);
        EXPECT_EQ(l.log(), "prep -- 1\nmag -- ACME\n");
    }
    {
        Launch l;  // the return was open in another program: magmedia said so, prep1042 asks for a name
        l.hand_over(1, "ACME");
        l.dir.write("magexit", "3");
        EXPECT_EQ(launcher_run(l.programs, nullptr), 0);
        EXPECT_EQ(l.log(), "prep -- 1\nmag -- ACME\nprep -- 1\n");
    }
    {
        Launch l;
        l.dir.write("kill1", "");
        EXPECT_EQ(launcher_run(l.programs, nullptr), 128 + 15);
    }
    {
        Launch l;
        LauncherPrograms missing{(l.dir.path / "none").string(), l.programs.magmedia};
        EXPECT_EQ(launcher_run(missing, nullptr), 1);
    }
}

}  // namespace
