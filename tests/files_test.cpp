// Data files are opened only when they are regular files: a FIFO, a device or a directory under a
// data file's name is refused at once and never blocks the program.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "tests/test_support.h"

namespace {

TEST(Files, OnlyRegularFilesOpen) {
    struct Case {
        const char* name;
        const char* mode;
        bool opens;
    } cases[] = {
        {"REG.H97", "rb", true},  {"REG.H97", "r+b", true}, {"FIFO.H97", "rb", false},
        {"FIFO.J97", "r+b", false}, {"FIFO.J97", "w+b", false}, {"FIFO.J97", "ab", false},
        {"DIR.H97", "rb", false}, {"/dev/null", "rb", false}, {"MISSING.H97", "rb", false},
        {"NEW.J97", "w+b", true},
    };
    TempDir dir;
    dir.write("REG.H97", "data");
    ASSERT_EQ(mkfifo("FIFO.H97", 0644), 0);
    ASSERT_EQ(mkfifo("FIFO.J97", 0644), 0);
    std::filesystem::create_directory("DIR.H97");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.mode);
        UniqueFile f(fopen_regular(c.name, c.mode));
        EXPECT_EQ(f != nullptr, c.opens);
    }
    char buf[8];
    EXPECT_EQ(read_file_prefix("REG.H97", buf, sizeof buf), 4);
    EXPECT_EQ(read_file_prefix("FIFO.H97", buf, sizeof buf), -1);
    EXPECT_EQ(regular_file_size("REG.H97"), 4);
    EXPECT_EQ(regular_file_size("FIFO.H97"), -1);
    EXPECT_EQ(regular_file_size("DIR.H97"), -1);
}

TEST(ReturnLock, OneProgramAtATimeAndNoneAfterItsHolderIsGone) {
    TempDir dir;
    ReturnLock first, second;
    ASSERT_TRUE(first.take("ACME"));
    EXPECT_TRUE(first.take("ACME"));    // taken again by its holder
    EXPECT_FALSE(second.take("acme"));  // names without regard to case
    EXPECT_TRUE(second.take("OTHER"));
    EXPECT_FALSE(second.take("ACME"));
    first.release();
    EXPECT_TRUE(second.take("ACME"));
    EXPECT_TRUE(first.take("OTHER"));  // second gave OTHER up for ACME

    // A holder killed with SIGKILL leaves nothing that blocks.
    second.release();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20);  // never outlives a test that failed on the way
        ReturnLock held;
        char ok = held.take("ACME") ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(ok, 'y');
    EXPECT_FALSE(second.take("ACME"));
    ::kill(child, SIGKILL);
    int status;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(second.take("ACME"));
}

TEST(ReturnLock, ALinkOrFifoUnderTheLockFileIsNeverOpened) {
    TempDir dir;
    dir.write("victim", "theirs");
    ASSERT_EQ(::symlink("victim", "ACME.LCK"), 0);
    ASSERT_EQ(::mkfifo("FIFO.LCK", 0666), 0);
    ReturnLock a, b;
    EXPECT_TRUE(a.take("ACME"));  // opened unlocked, as before locks
    EXPECT_TRUE(b.take("FIFO"));
    EXPECT_EQ(dir.read("victim"), "theirs");
}

bool is_link(const char* name) {
    struct stat st;
    return ::lstat(name, &st) == 0 && S_ISLNK(st.st_mode);
}

mode_t type_of(const char* name) {
    struct stat st;
    return ::lstat(name, &st) == 0 ? st.st_mode & S_IFMT : 0;
}

TEST(AtomicWrite, TemporaryNamesCannotBeRedirected) {
    // Links planted under the names the temporary file could have (the process id after the
    // file's name) point at a file of someone else's: the save never writes through them.
    TempDir dir;
    dir.write("victim", "theirs");
    dir.write("ACME.H97", "old");
    const std::string pid = std::to_string(::getpid());
    for (const char* file : {"ACME.H97", "wdprnt"})
        ASSERT_EQ(::symlink("victim", ("." + std::string(file) + ".tmp" + pid).c_str()), 0);
    ASSERT_TRUE(write_file_atomic("ACME.H97", "new", 3));
    ASSERT_TRUE(write_file_atomic("wdprnt", "type", 4));
    EXPECT_EQ(dir.read("victim"), "theirs");
    EXPECT_EQ(type_of("ACME.H97"), S_IFREG);
    EXPECT_EQ(dir.read("ACME.H97"), "new");
    EXPECT_EQ(dir.read("wdprnt"), "type");
    EXPECT_TRUE(is_link((".ACME.H97.tmp" + pid).c_str()));  // planted things are left alone
    // Only the files and what was planted are left: no temporary file.
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path)) ++entries;
    EXPECT_EQ(entries, 5);
}

TEST(AtomicWrite, TemporaryFilesOfKilledSavesGoButNotThoseBeingWritten) {
    TempDir dir;
    dir.write(".ACME.H97.tmpAbC123", "left by a killed save");
    dir.write(".ACME.H97.tmp4242", "left by a killed save of an older version");
    dir.write(".ACME.H97.tmpBusy00", "being written");
    int busy = ::open(".ACME.H97.tmpBusy00", O_RDWR | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(busy, F_OFD_SETLK, &fl), 0);
    ASSERT_TRUE(write_file_atomic("ACME.H97", "new", 3));
    EXPECT_FALSE(dir.exists(".ACME.H97.tmpAbC123"));
    EXPECT_FALSE(dir.exists(".ACME.H97.tmp4242"));
    EXPECT_TRUE(dir.exists(".ACME.H97.tmpBusy00"));
    ::close(busy);
}

// Within a deferred sweep, leftovers of killed saves of every name in the folders written to go
// once, when the scope ends; those being written stay, and so does what was planted.
TEST(AtomicWrite, ADeferredSweepRemovesLeftoversOnceAtItsEnd) {
    TempDir dir;
    dir.write(".A.pdf.tmpAbC123", "left by a killed save");
    dir.write(".OTHER.H97.tmpXyZ789", "left by a killed save of another file");
    dir.write("victim", "theirs");
    ASSERT_EQ(::symlink("victim", ".B.pdf.tmpPlant1"), 0);
    {
        DeferredTemporarySweep sweep;
        for (const char* name : {"A.pdf", "B.pdf"}) ASSERT_TRUE(write_file_atomic(name, "pdf", 3, WriteTarget::Output));
        EXPECT_TRUE(dir.exists(".A.pdf.tmpAbC123"));  // not yet: the folder is read once, at the end
    }
    EXPECT_FALSE(dir.exists(".A.pdf.tmpAbC123"));
    EXPECT_FALSE(dir.exists(".OTHER.H97.tmpXyZ789"));
    EXPECT_TRUE(is_link(".B.pdf.tmpPlant1"));
    EXPECT_EQ(dir.read("victim"), "theirs");
    EXPECT_EQ(dir.read("B.pdf"), "pdf");
}

// New files written many at a time: none has its name before its commit, a file that appeared
// under a name meanwhile is never written over, every file that waited is told in order, and
// what was never committed leaves nothing behind.
TEST(DurableNewFiles, NamesOnlyAtCommitNeverOverAFileAndNothingLeftUncommitted) {
    TempDir dir;
    std::vector<std::pair<std::string, int>> told;
    {
        DurableNewFiles files([&](const std::string& name, int error) { told.emplace_back(name, error); }, 2);
        ASSERT_TRUE(files.add("a.pdf", "A", 1));
        ASSERT_TRUE(files.add("b.pdf", "B", 1));
        EXPECT_TRUE(files.holds("a.pdf"));
        EXPECT_FALSE(dir.exists("a.pdf"));
        dir.write("b.pdf", "someone else's");
        ASSERT_TRUE(files.add("c.pdf", "C", 1));  // a third: the two waiting are committed first
        EXPECT_EQ(dir.read("a.pdf"), "A");
        EXPECT_EQ(dir.read("b.pdf"), "someone else's");
        EXPECT_FALSE(dir.exists("c.pdf"));
        files.commit();
        EXPECT_EQ(dir.read("c.pdf"), "C");
        EXPECT_TRUE(files.add("/dev/null", "x", 1));  // a device is written at once
        EXPECT_FALSE(files.holds("/dev/null"));
        ASSERT_TRUE(files.add("d.pdf", "D", 1));
    }
    const std::vector<std::pair<std::string, int>> expected = {{"a.pdf", 0}, {"b.pdf", EEXIST}, {"c.pdf", 0}};
    EXPECT_EQ(told, expected);
    EXPECT_FALSE(dir.exists("d.pdf"));
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path)) ++entries;
    EXPECT_EQ(entries, 3);  // a.pdf, b.pdf, c.pdf: no temporary file
}

// Out of descriptors, the files waiting are committed to make room: none is lost.
TEST(DurableNewFiles, OutOfDescriptorsCommitsThoseWaiting) {
    TempDir dir;
    int open_now = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++open_now;
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = rlim_t(open_now + 4);  // room for a few waiting files only
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    int told = 0;
    {
        DurableNewFiles files([&](const std::string&, int error) { told += error == 0; });
        for (int i = 0; i < 12; ++i) EXPECT_TRUE(files.add("f" + std::to_string(i), "x", 1)) << i;
        files.commit();
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(told, 12);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(dir.read("f" + std::to_string(i)), "x");
}

TEST(AtomicWrite, LinksFifosAndDevicesUnderTheName) {
    TempDir dir;
    std::filesystem::create_directory("real");
    std::string bytes;
    {
        SCOPED_TRACE("a data file that is the user's own link is saved at its target");
        dir.write("real/ACME.H97", "old");
        ASSERT_EQ(::symlink("real/ACME.H97", "ACME.H97"), 0);
        ASSERT_TRUE(write_file_atomic("ACME.H97", "new", 3));
        EXPECT_TRUE(is_link("ACME.H97"));
        EXPECT_EQ(dir.read("real/ACME.H97"), "new");
    }
    {
        SCOPED_TRACE("a data file that is another user's link is refused");
        dir.write("real/mine", "mine");
        ASSERT_EQ(::symlink("real/mine", "OTHER.H97"), 0);
        ASSERT_EQ(::lchown("OTHER.H97", ::geteuid() + 1000, ::getegid()), 0);
        errno = 0;
        EXPECT_FALSE(write_file_atomic("OTHER.H97", "new", 3));
        EXPECT_EQ(errno, EPERM);
        EXPECT_FALSE(data_file_link_ok("OTHER.H97"));
        EXPECT_EQ(UniqueFile(fopen_regular("OTHER.H97", "r+b")), nullptr);
        char buf[8];
        EXPECT_EQ(read_file_prefix("OTHER.H97", buf, sizeof buf), -1);  // nor read through
        EXPECT_TRUE(is_link("OTHER.H97"));
        EXPECT_EQ(dir.read("real/mine"), "mine");
        // A file that no one links to is the user's to write.
        EXPECT_TRUE(data_file_link_ok("NEW.H97"));
    }
    {
        SCOPED_TRACE("an output that is a link is written at its target, whoever owns the link");
        ASSERT_EQ(::symlink("real/out.pdf", "out.pdf"), 0);
        ASSERT_EQ(::lchown("out.pdf", ::geteuid() + 1000, ::getegid()), 0);
        ASSERT_TRUE(write_file_atomic("out.pdf", "pdf", 3, WriteTarget::Output));
        EXPECT_TRUE(is_link("out.pdf"));
        EXPECT_EQ(dir.read("real/out.pdf"), "pdf");
    }
    {
        SCOPED_TRACE("an output that is a FIFO is written to its reader, or refused at once without one");
        ASSERT_EQ(::mkfifo("fifo", 0600), 0);
        EXPECT_FALSE(write_file_atomic("fifo", "x", 1, WriteTarget::Output));
        int reader = ::open("fifo", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        ASSERT_TRUE(write_file_atomic("fifo", "through", 7, WriteTarget::Output));
        char buf[16];
        EXPECT_EQ(::read(reader, buf, sizeof buf), 7);
        ::close(reader);
        EXPECT_EQ(type_of("fifo"), S_IFIFO);
    }
    {
        SCOPED_TRACE("an output that is a device, or a link to one, is written to the device");
        ASSERT_EQ(::symlink("/dev/null", "devlink"), 0);
        EXPECT_TRUE(write_file_atomic("devlink", "x", 1, WriteTarget::Output));
        EXPECT_TRUE(write_file_atomic("/dev/null", "x", 1, WriteTarget::Output));
        EXPECT_EQ(type_of("/dev/null"), S_IFCHR);
        EXPECT_TRUE(is_link("devlink"));
    }
    {
        SCOPED_TRACE("\"-\" is standard output");
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::fflush(stdout);
        int saved = ::dup(STDOUT_FILENO);
        ::dup2(fds[1], STDOUT_FILENO);
        bool ok = write_file_atomic("-", "to stdout", 9, WriteTarget::Output);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        ::close(fds[1]);
        EXPECT_TRUE(ok);
        char buf[16];
        EXPECT_EQ(::read(fds[0], buf, sizeof buf), 9);
        ::close(fds[0]);
        EXPECT_FALSE(dir.exists("-"));
    }
    {
        SCOPED_TRACE("a file of the program's own replaces whatever stands under its name");
        dir.write("victim", "theirs");
        ASSERT_EQ(::symlink("victim", "mag3.tmp"), 0);
        ASSERT_TRUE(write_file_atomic("mag3.tmp", "ACME", 5, WriteTarget::Replace));
        EXPECT_EQ(type_of("mag3.tmp"), S_IFREG);
        EXPECT_EQ(dir.read("victim"), "theirs");
        ::unlink("mag3.tmp");
        ASSERT_EQ(::mkfifo("mag3.tmp", 0600), 0);
        ASSERT_TRUE(write_file_atomic("mag3.tmp", "ACME", 5, WriteTarget::Replace));
        EXPECT_EQ(type_of("mag3.tmp"), S_IFREG);
    }
}

}  // namespace
