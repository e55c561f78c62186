// The target drive: letters and their directories, capacities and the estimate, the free space,
// the numbered names, the disk change and the write-error box; hostile payer files behind a run.

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <limits>

#include "mag/drives.h"
#include "mag/filing.h"
#include "mag/filing_run.h"
#include "platform/files.h"
#include "tests/mag_fixture.h"
#include "toolkit/toolkit.h"

namespace {

// Every free-space query answers from a script of figures (the last one repeats).
std::vector<std::int64_t> g_free_figures;
std::size_t g_free_queries = 0;
std::int64_t scripted_free_space(const std::string&) {
    std::size_t i = std::min(g_free_queries++, g_free_figures.size() - 1);
    return g_free_figures[i];
}

struct ScriptedFreeSpace {
    explicit ScriptedFreeSpace(std::vector<std::int64_t> figures) {
        g_free_figures = std::move(figures);
        g_free_queries = 0;
        g_free_space_probe = scripted_free_space;
    }
    ~ScriptedFreeSpace() { g_free_space_probe = free_space; }
};

TEST(Drives, LettersNameDirectories) {
    ::unsetenv("TALVO_DRIVE_B");
    EXPECT_EQ(drive_dir('a'), "A");
    EXPECT_EQ(drive_dir('B'), "B");
    ::setenv("TALVO_DRIVE_B", "/media/stick", 1);
    EXPECT_EQ(drive_dir('b'), "/media/stick");
    ::unsetenv("TALVO_DRIVE_B");
    EXPECT_EQ(drive_dir(0), ".");
    EXPECT_EQ(drive_dir('1'), "");
    EXPECT_EQ(drive_dir('/'), "");
    EXPECT_EQ(disk_file_path(0, 1, false), "./1042TAX");
    EXPECT_EQ(disk_file_path('?', 1, false), "");
}

TEST(Drives, NumberedNames) {
    struct Case {
        int disk;
        bool numbered;
        const char* name;
    };
    const Case cases[] = {{1, false, "1042TAX"},     {1, true, "1042TAX.001"},   {2, true, "1042TAX.002"},
                          {9, true, "1042TAX.009"},  {10, true, "1042TAX.010"},  {99, true, "1042TAX.099"},
                          {100, true, "1042TAX.100"}};
    for (const Case& c : cases) EXPECT_EQ(disk_file_name(c.disk, c.numbered), c.name) << c.disk;
}

TEST(Drives, CapacityAndEstimate) {
    MagInfo m{};
    EXPECT_EQ(disk_capacity(m), 360000);
    set(m.cap_hd_x, "X");
    EXPECT_EQ(disk_capacity(m), 20000000);
    set(m.cap_144m_x, "x");
    EXPECT_EQ(disk_capacity(m), 1440000);  // 1.44M decides over HD
    m = MagInfo{};
    set(m.cap_12m_x, "X");
    EXPECT_EQ(disk_capacity(m), 1200000);

    std::vector<std::string> further(104, "PAYER");
    EXPECT_EQ(estimate_disks({}, 360000), 1);
    EXPECT_EQ(estimate_disks(further, 360000), 1);
    EXPECT_EQ(estimate_disks({"B", "C"}, 5000), 1);       // 2000 + 1500 + 1500 fills it exactly
    EXPECT_EQ(estimate_disks({"B", "C", "D"}, 5000), 2);
    Screen s;
    s.host.record_screens = true;
    s.host.type(" ");
    EXPECT_EQ(estimate_disks({"B"}, 1000), 0);
    EXPECT_NE(s.host.screens.at(0).find("A magmedia-formatted file is larger than disksize indicated."),
              std::string::npos);
}

TEST(Drives, FreeSpaceIsClampedTo32Bits) {
    TempDir dir;
    std::filesystem::create_directory(dir.path / "A");
    {
        ScriptedFreeSpace free({std::int64_t(64) << 30});
        EXPECT_EQ(free_disk_bytes('A'), std::numeric_limits<std::int32_t>::max());
    }
    {
        ScriptedFreeSpace free({-1});
        EXPECT_EQ(free_disk_bytes('A'), 0);
    }
    {
        ScriptedFreeSpace free({12345});
        EXPECT_EQ(free_disk_bytes('a'), 12345);
    }
    EXPECT_GT(free_disk_bytes('A'), 0);  // the real file system of ./A
}

// An almost full first disk: the T record changes the disk before it is written; the empty first
// file becomes 1042TAX.001 and the records go on the second disk.
TEST(Drives, FreeSpaceBelowTheMinimumChangesTheDisk) {
    MagRun r;
    ScriptedFreeSpace free({999, 1 << 20});
    write_payer(r.dir, "ACME", acme_return(1), {smith_form()});
    EXPECT_EQ(run_filing_with_keys(r.screen, r.ctx, "ACME", "A\r   "), 1);
    EXPECT_TRUE(r.shown("│ Remove disk # 1    LABEL THIS DISK WITH THE DISK #"));
    EXPECT_TRUE(r.shown("(Use IRS label or facsimile)"));
    EXPECT_TRUE(r.shown("│ Insert disk # 2 in target drive.........................."));
    EXPECT_FALSE(r.dir.exists("A/1042TAX"));
    EXPECT_EQ(r.dir.read("A/1042TAX.001"), "");
    EXPECT_EQ(r.dir.read("A/1042TAX.002"), mag_file({acme_t().at(4, "2"), smith_q(), acme_w(1)}, "Y001002"));
    EXPECT_EQ(r.ctx.last_run.disk_number, 2);
    EXPECT_EQ(r.ctx.last_run.disk_window, 0);
    EXPECT_EQ(toolkit().video.count, 0) << "every window of the run is closed";
}

// A disk for every record: far more disk changes than the window stack has room for, each one seen.
TEST(Drives, EveryDiskChangeIsSeen) {
    MagRun r;
    ScriptedFreeSpace free({0});
    write_payer(r.dir, "ACME", acme_return(25), std::vector<Record1042S>(25, smith_form()));
    // T, 25 Q, W and Y: 28 disk changes.
    EXPECT_EQ(run_filing_with_keys(r.screen, r.ctx, "ACME", "A\r " + std::string(28, ' ') + " "), 1);
    EXPECT_EQ(r.ctx.last_run.disk_number, 29);
    EXPECT_TRUE(r.shown("│ Remove disk # 28    LABEL THIS DISK WITH THE DISK #"));
    EXPECT_EQ(r.dir.read("A/1042TAX.029"), Rec().at(1, "Y001029").line());
    EXPECT_EQ(r.dir.read("A/1042TAX.002"), acme_t().at(4, "2").line());
    EXPECT_EQ(toolkit().video.count, 0);
}

TEST(Drives, ChangeFromDisk9And99) {
    for (int from : {9, 99}) {
        TempDir dir;
        std::filesystem::create_directory(dir.path / "A");
        Screen s;
        s.host.record_screens = true;
        FilingRun run;
        run.drive_letter = 'a';
        run.disk_number = from;
        s.host.type(" ");
        EXPECT_EQ(change_disk(run), 1);
        ASSERT_NE(run.output, nullptr);
        EXPECT_TRUE(dir.exists(from == 9 ? "A/1042TAX.010" : "A/1042TAX.100"));
        EXPECT_NE(s.host.screens.at(0).find("Insert disk # " + std::to_string(from + 1) + " in target drive"),
                  std::string::npos);
        EXPECT_GT(run.free_bytes, 0);
        std::fclose(run.output);
    }
}

TEST(Drives, MissingDriveDirectoryShowsTheWriteError) {
    MagRun r;
    write_payer(r.dir, "ACME", acme_return(1), {smith_form()});
    EXPECT_EQ(run_filing_with_keys(r.screen, r.ctx, "ACME", "Q\r  "), 0);
    EXPECT_TRUE(r.shown("│ A write error has occurred.  Process is aborting.  Check the"));
    EXPECT_TRUE(r.shown("│ following:  Did you give the correct drive letter?"));
    EXPECT_FALSE(std::filesystem::exists(r.dir.path / "Q"));
    EXPECT_EQ(r.screen.host.keys_left(), 0u);
    EXPECT_EQ(toolkit().video.count, 0);
}

TEST(Drives, DiskFullWhileWritingShowsTheWriteError) {
    MagRun r;
    write_payer(r.dir, "ACME", acme_return(1), {smith_form()});
    int result;
    {
        FullDisk full;
        result = run_filing_with_keys(r.screen, r.ctx, "ACME", "A\r  ");
    }
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(r.shown("A write error has occurred."));
    EXPECT_EQ(r.dir.read("A/1042TAX").size() % 500, 0u);
}

TEST(Drives, EmptyAnswerWritesInTheCurrentDirectory) {
    MagRun r;
    write_payer(r.dir, "ACME", acme_return(1), {smith_form()});
    EXPECT_EQ(run_filing_with_keys(r.screen, r.ctx, "ACME", "\r\r  "), 1);
    EXPECT_EQ(r.dir.read("1042TAX"), mag_file({acme_t(), smith_q(), acme_w(1)}, "Y001001"));
}

TEST(Drives, EscAtTheDrivePromptOrTheQuestionTouchesNothing) {
    for (const char* keys : {"\x1b", "A\x1b"}) {
        MagRun r;
        write_payer(r.dir, "ACME", acme_return(1), {smith_form()});
        EXPECT_EQ(run_filing_with_keys(r.screen, r.ctx, "ACME", keys), 0);
        EXPECT_FALSE(r.dir.exists("A/1042TAX"));
        EXPECT_EQ(toolkit().video.count, 0);
        EXPECT_EQ(r.screen.host.keys_left(), 0u);
    }
}

// Damaged payer files: each run ends with a report or writes whole records, never anything else.
TEST(Drives, HostilePayerFiles) {
    Record1042S ff;
    std::memset(&ff, 0xFF, sizeof ff);
    Record1042S no_nul;
    std::memset(&no_nul, 'A', sizeof no_nul);
    Record1042S odd = smith_form();
    set(odd.recipient_street, "\xff\xff\x01 Rue");
    struct Case {
        const char* what;
        std::string h97, j97;
        const char* report;  // nullptr: the run completes
        std::size_t records;
    };
    std::string whole = bytes_of({smith_form()});
    const Case cases[] = {
        {"short .H97", bytes_of(acme_return(1)).substr(0, 30), whole, "MISSING TRANSMITTER", 0},
        // A count above the whole forms on disk is read as those forms: the one form is filed.
        {"count beyond the forms", bytes_of(acme_return(3)), whole + whole.substr(0, 100), nullptr, 4},
        {"partial slot after the forms", bytes_of(acme_return(1)), whole + whole.substr(0, 100), nullptr, 4},
        {"negative count", bytes_of([] { Record1042 r = acme_return(1); r.form_count = -1; return r; }()),
         whole + whole + "xyz", nullptr, 5},
        {"slots of 0xFF", bytes_of(acme_return(1)), bytes_of({ff}), "INCOMPLETE INCOME CODE", 1},
        {"slots without NUL", bytes_of(acme_return(1)), bytes_of({no_nul}), "INCOMPLETE INCOME CODE", 1},
        {"odd bytes in a text", bytes_of(acme_return(1)), bytes_of({odd}), nullptr, 4},
        {"no .J97", bytes_of(acme_return(1)), "", nullptr, 0},  // no form to file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MagRun r;
        r.dir.write("ACME.H97", c.h97);
        if (!c.j97.empty()) r.dir.write("ACME.J97", c.j97);
        int result = run_filing_with_keys(r.screen, r.ctx, "ACME", c.report ? "A\r  " : "A\r  ");
        if (c.report) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(r.shown(c.report));
        }
        std::string file = r.dir.read("A/1042TAX");
        EXPECT_EQ(file.size(), c.records * 500);
        for (std::size_t i = 0; i < file.size() / 500; ++i) {
            std::string rec = file.substr(i * 500, 500);
            EXPECT_EQ(rec.find_first_of(std::string("\r\n\0", 3)), 498u) << "record " << i;
        }
        EXPECT_EQ(toolkit().video.count, 0);
        EXPECT_EQ(r.dir.read("ACME.J97"), c.j97) << "the forms are only read";
    }
}

// The files of the disks of a run, disk 1 first: 1042TAX alone, or 1042TAX.001, .002 ... as the
// disks were taken out (kept in `shelf`) and the last one still in the drive.
std::vector<std::string> disk_files(const std::filesystem::path& drive, const std::filesystem::path& shelf = {}) {
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    if (std::filesystem::exists(drive / "1042TAX")) return {read(drive / "1042TAX")};
    std::vector<std::string> disks;
    for (int n = 1;; ++n) {
        const std::string name = disk_file_name(n, true);
        if (!shelf.empty() && std::filesystem::exists(shelf / name)) disks.push_back(read(shelf / name));
        else if (std::filesystem::exists(drive / name)) disks.push_back(read(drive / name));
        else return disks;
    }
}

// The disks of a run put together are the file of one large disk: every disk whole records, T and Y
// records numbering the disk they are on, nothing lost or doubled.
void expect_disks_make(const std::vector<std::string>& disks, const std::string& one_disk) {
    std::string joined;
    for (std::size_t d = 0; d < disks.size(); ++d) {
        SCOPED_TRACE("disk " + std::to_string(d + 1));
        const std::string& file = disks[d];
        ASSERT_EQ(file.size() % 500, 0u);
        for (std::size_t at = 0; at < file.size(); at += 500) {
            std::string rec = file.substr(at, 500);
            char number[24];
            if (rec[0] == 'T') {
                std::snprintf(number, sizeof number, "%-2zu", d + 1);
                EXPECT_EQ(rec.substr(3, 2), number);
                rec.replace(3, 2, "1 ");
            } else if (rec[0] == 'Y') {
                std::snprintf(number, sizeof number, "%03zu", d + 1);
                EXPECT_EQ(rec.substr(4, 3), number);
                rec.replace(4, 3, "001");
            }
            joined += rec;
        }
    }
    EXPECT_EQ(joined, one_disk);
}

// The file one large disk holds for ACME with the given forms.
std::string one_disk_file(int forms) {
    MagRun r;
    write_payer(r.dir, "ACME", acme_return(forms), std::vector<Record1042S>(std::size_t(forms), smith_form()));
    EXPECT_EQ(r.run(), 1);
    return r.file();
}

// Disks of several sizes, as their free-space figure gives them: the run changes disks before the
// record that would not fit, however many it takes.
TEST(Drives, AReturnLargerThanADiskGoesOnAsManyDisksAsItNeeds) {
    const std::string whole = one_disk_file(20);
    struct Case {
        std::int64_t free;
        std::size_t disks;
    };
    // 1500: T alone on disk 1, then one Q a disk; the last Q, the W and the Y fill the last disk
    // exactly. 0: no room for any record, so a disk for each, after the first one, left empty.
    const Case cases[] = {{1 << 20, 1}, {8192, 2}, {5000, 3}, {1500, 21}, {0, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.free);
        MagRun r;
        ScriptedFreeSpace free({c.free});
        write_payer(r.dir, "ACME", acme_return(20), std::vector<Record1042S>(20, smith_form()));
        EXPECT_EQ(run_filing_with_keys(r.screen, r.ctx, "ACME", "A\r " + std::string(c.disks - 1, ' ') + " "), 1);
        EXPECT_FALSE(r.shown("A write error has occurred."));
        EXPECT_EQ(r.screen.host.keys_left(), 0u);
        std::vector<std::string> disks = disk_files(r.dir.path / "A");
        ASSERT_EQ(disks.size(), c.disks);
        expect_disks_make(disks, whole);
        for (const std::string& d : disks) EXPECT_LE(std::int64_t(d.size()), std::max<std::int64_t>(c.free, 500));
        if (c.free == 1500) {
            EXPECT_EQ(disks.back().size(), 1500u);
        }
        EXPECT_EQ(r.ctx.last_run.disk_number, int(c.disks));
    }
}

// The file system's figure was optimistic: a write that fails for lack of room is cut back to whole
// records and the record goes on the next disk. A write that fails otherwise, or a disk that takes
// no record at all, is a write error.
TEST(Drives, AFullDiskLeadsToTheNextDisk) {
    const std::string whole = one_disk_file(4);
    {
        MagRun r;
        ::setenv("TALVO_LPT1", "/dev/null", 1);  // the transmittal is no file under the limit
        write_payer(r.dir, "ACME", acme_return(4), std::vector<Record1042S>(4, smith_form()));
        int result;
        {
            FullDisk full(1200);  // two records a file, and part of a third
            result = run_filing_with_keys(r.screen, r.ctx, "ACME", "A\r     ");
        }
        ::unsetenv("TALVO_LPT1");
        EXPECT_EQ(result, 1);
        EXPECT_FALSE(r.shown("A write error has occurred."));
        std::vector<std::string> disks = disk_files(r.dir.path / "A");
        ASSERT_EQ(disks.size(), 4u);  // T Q, Q Q, Q W, Y
        expect_disks_make(disks, whole);
    }
    {
        // The figure is too high as well: the records the full disk did not take go to the next
        // disk, whose own figure decides when it is changed in turn.
        MagRun r;
        ::setenv("TALVO_LPT1", "/dev/null", 1);
        write_payer(r.dir, "ACME", acme_return(4), std::vector<Record1042S>(4, smith_form()));
        int result;
        {
            ScriptedFreeSpace free({3100});
            FullDisk full(1700);  // three records a file, and part of a fourth
            result = run_filing_with_keys(r.screen, r.ctx, "ACME", "A\r    ");
        }
        ::unsetenv("TALVO_LPT1");
        EXPECT_EQ(result, 1);
        EXPECT_FALSE(r.shown("A write error has occurred."));
        std::vector<std::string> disks = disk_files(r.dir.path / "A");
        ASSERT_EQ(disks.size(), 3u);  // T Q Q, Q Q W, Y
        EXPECT_EQ(disks[0].size(), 1500u);
        EXPECT_EQ(disks[1].size(), 1500u);
        expect_disks_make(disks, whole);
    }
    {
        MagRun r;
        write_payer(r.dir, "ACME", acme_return(4), std::vector<Record1042S>(4, smith_form()));
        int result;
        {
            FullDisk full(400);  // not one record
            result = run_filing_with_keys(r.screen, r.ctx, "ACME", "A\r  ");
        }
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(r.shown("A write error has occurred."));
        EXPECT_EQ(r.dir.read("A/1042TAX"), "");
    }
}

// The first disk's file cannot take its numbered name at the disk change: the write-error box, and
// no prompt to take out a disk whose file is not what the run says.
TEST(Drives, AFailedRenameAtTheDiskChangeIsAWriteError) {
    MagRun r;
    ScriptedFreeSpace free({999, 1 << 20});
    std::filesystem::create_directories(r.dir.path / "A" / "1042TAX.001" / "taken");
    write_payer(r.dir, "ACME", acme_return(1), {smith_form()});
    EXPECT_EQ(run_filing_with_keys(r.screen, r.ctx, "ACME", "A\r  "), 0);
    EXPECT_TRUE(r.shown("A write error has occurred."));
    EXPECT_FALSE(r.shown("Remove disk # 1"));
    EXPECT_EQ(toolkit().video.count, 0);
}

// The host of a user who, at every "Remove disk #", takes the disk out (its file goes to the shelf)
// and puts an empty one in.
struct SwappingHost : HeadlessHost {
    std::filesystem::path drive, shelf;
    KeyRead read_key(KeyEvent& out, bool wait) override {
        if (wait && screen_contains("Remove disk #"))
            for (const auto& e : std::filesystem::directory_iterator(drive)) {
                std::filesystem::copy_file(e.path(), shelf / e.path().filename());
                std::filesystem::remove(e.path());
            }
        return HeadlessHost::read_key(out, wait);
    }
};

// A real small file system as the drive: a 16 KiB tmpfs, its own free-space figure and its own
// ENOSPC. Mounting needs root; elsewhere the test is skipped.
TEST(Drives, ARealSmallDiskTakesTheReturnOnSeveralDisks) {
    const std::string whole = one_disk_file(60);
    TempDir dir;
    const std::filesystem::path drive = dir.path / "A", shelf = dir.path / "shelf";
    std::filesystem::create_directory(drive);
    std::filesystem::create_directory(shelf);
    if (::mount("tmpfs", drive.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here (" << std::strerror(errno) << ")";
    struct Unmount {
        std::filesystem::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{drive};
    SwappingHost host;
    host.drive = drive;
    host.shelf = shelf;
    host.record_screens = true;
    host.polls_see_keys = false;  // the disks the file system takes decide how many keys are read
    toolkit_attach(host);
    video_init();
    win_init();
    MagContext ctx;
    ctx.mag.info = valid_info();
    write_epson_config(dir);
    write_payer(dir, "ACME", acme_return(60), std::vector<Record1042S>(60, smith_form()));
    host.type("A\r " + std::string(10, ' '));
    EXPECT_EQ(run_filing(ctx, "ACME"), 1);
    bool write_error = false;
    for (const auto& s : host.screens) write_error |= s.find("A write error has occurred.") != std::string::npos;
    EXPECT_FALSE(write_error);
    std::vector<std::string> disks = disk_files(drive, shelf);
    EXPECT_GE(disks.size(), 2u);
    expect_disks_make(disks, whole);
}

}  // namespace
