// Faults during saves. A save killed at any moment (SIGKILL: power lost, the process killed) never
// leaves a return file of the wrong size or with parts of two saves: a child saves in a loop and is
// killed at random times, hundreds of saves in all, and after each kill the file is one whole save.
// A full disk at every save of prep1042 gives the "DISK SPACE" box and keeps the files whole.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <random>

#include "prep/prep1042.h"
#include "returns/records.h"
#include "returns/compute.h"
#include "prep/return_file.h"
#include "tests/storm.h"
#include "tests/test_support.h"
#include "toolkit/msgbox.h"
#include "toolkit/toolkit.h"
#include "prep/prep_context.h"

namespace {

constexpr int kKills = 60;

// A counter the killed children share with the test.
struct Shared {
    std::atomic<long> saves{0};
};

Shared* shared_counter() {
    void* p = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : new (p) Shared;
}

// Runs `save(round)` in a child until it is killed after a random pause; `check` judges the files.
template <class Save, class Check>
long kill_during_saves(Save save, Check check) {
    Shared* shared = shared_counter();
    if (!shared) return -1;
    std::mt19937 rng(15);
    for (int round = 0; round < kKills; ++round) {
        pid_t pid = fork();
        if (pid == 0) {
            Screen screen;
            for (long n = 0;; ++n) {
                save(n);
                shared->saves.fetch_add(1);
            }
        }
        usleep(useconds_t(500 + rng() % 8000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        check();
    }
    long saves = shared->saves.load();
    munmap(shared, sizeof(Shared));
    return saves;
}

Record1042 return_of(char c) {
    Record1042 r = filled_record<Record1042>(c);
    r.form_count = 0;
    return r;
}

Record1042S form_of(char c) { return filled_record<Record1042S>(c); }

// The test's directory: on a memory file system when there is one, where a save costs microseconds
// and so hundreds of saves are cut at every stage; else under the temporary directory.
struct KillDir : TempDir {
    KillDir() {
        std::error_code ec;
        if (!std::filesystem::is_directory("/dev/shm", ec)) return;
        disk = path;
        shm = std::filesystem::path("/dev/shm") / path.filename();
        std::filesystem::create_directories(shm, ec);
        if (!ec) std::filesystem::current_path(shm, ec);
        if (!ec) path = shm;
    }
    ~KillDir() {
        std::error_code ec;
        std::filesystem::current_path(old, ec);
        if (!shm.empty()) std::filesystem::remove_all(shm, ec);
        if (!disk.empty()) path = disk;  // the base removes the directory it made
    }
    std::filesystem::path shm, disk;
};

template <class R>
std::string bytes_of(const R& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

TEST(KilledSaves, TheReturnFileIsAlwaysOneWholeSave) {
    PrepContext ctx;
    KillDir dir;
    // A save writes the record with its totals recomputed from its lines.
    const auto saved = [](char c) {
        Record1042 r = return_of(c);
        form1042_recompute(r);
        return bytes_of(r);
    };
    const std::string a = saved('a'), b = saved('b');
    dir.write("ACME.H97", a);
    long saves = kill_during_saves(
        [&ctx](long n) {
            ctx.rec.r1042 = return_of(n % 2 ? 'b' : 'a');
            record1042_save(ctx, "ACME");
        },
        [&] {
            std::string now = dir.read("ACME.H97");
            ASSERT_TRUE(now == a || now == b) << now.size() << " bytes";
        });
    EXPECT_GE(saves, 200);
    std::printf("%ld saves of the return, %d kills\n", saves, kKills);
    // The temporary files of the killed saves go with the next save.
    Screen screen;
    ctx.rec.r1042 = return_of('c');
    ASSERT_TRUE(record1042_save(ctx, "ACME"));
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        EXPECT_EQ(e.path().filename().string().find(".ACME.H97.tmp"), std::string::npos) << e.path();
}

TEST(KilledSaves, FormsKeepWholeSlots) {
    PrepContext ctx;
    KillDir dir;
    dir.write("ACME.H97", bytes_of(return_of('a')));
    const std::string a = bytes_of(form_of('a')), b = bytes_of(form_of('b'));
    dir.write("ACME.J97", a + a + a);
    long saves = kill_during_saves(
        [&ctx](long n) {
            if (n == 0) s1042_open(ctx, "ACME");
            s1042_write_from(ctx, int(n % 3) + 1, form_of((n / 3) % 2 ? 'b' : 'a'));
        },
        [&] {
            std::string now = dir.read("ACME.J97");
            ASSERT_EQ(now.size(), 3 * a.size());
            for (int k = 0; k < 3; ++k) {
                std::string slot = now.substr(std::size_t(k) * a.size(), a.size());
                EXPECT_TRUE(slot == a || slot == b) << "slot " << k + 1;
            }
        });
    EXPECT_GE(saves, 200);
    std::printf("%ld writes of forms, %d kills\n", saves, kKills);
}

TEST(FullDiskSaves, EverySaveOfPrep1042KeepsWholeFiles) {
    PrepContext ctx;
    struct Case {
        const char* name;
        std::vector<const char*> keys;  // each followed by a key for the box it may bring
        int forms = 1;                  // Forms 1042-S on file at the start
    } cases[] = {
        {"the first form of a return", {"\x1b" "ms", "06", "\x1b" "\x51", "\x1b"}, 0},
        {"exit", {"TYPED\r", "\x1bY"}},
        {"load another return", {"TYPED\r", "\x1b" "ml"}},
        {"format for mag media", {"\x1b" "mf"}},
        {"start 1042-S, page through, leave", {"\x1b" "ms", "06", "\x1b" "\x51", "\x1b"}},
        {"add a form", {"\x1b" "ms", "06", "\x1b" "ma", "15", "\x1b"}},
        {"delete a form", {"\x1b" "ms", "\x1b" "md", "\x1b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Record1042 r{};
        r.form_count = std::int16_t(c.forms);
        std::strcpy(r.agent_name, "OLD AGENT");
        Record1042S f{};
        std::strcpy(f.recipient_last_name, "Adams");
        const std::string h97 = bytes_of(r), j97 = bytes_of(f);
        dir.write("ACME.H97", h97);
        if (c.forms) dir.write("ACME.J97", j97);
        HeadlessHost host;
        host.record_screens = true;
        for (const char* k : c.keys) {
            // "\x1b" then a letter stands for Alt+letter; "\x1b\x51" for PgDn.
            std::string keys = k;
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (keys[i] == '\x1b' && i + 1 < keys.size() && keys[i + 1] == '\x51') host.key(kScanPgDn), ++i;
                else if (keys[i] == '\x1b' && i + 1 < keys.size() && keys[i + 1] != 'Y') host.alt(keys[++i]);
                else host.type(std::string(1, keys[i]));
            }
            host.key(kScanHome);
        }
        host.terminate();
        int status;
        {
            FullDisk full;
            toolkit().help_dir_override = TALVO_HELP_BUILD_DIR;
            const char* args[] = {"prep1042", "ACME"};
            status = prep1042_main(host, 2, args);
        }
        s1042_close(ctx);
        EXPECT_EQ(status, 0);
        bool told = false;
        for (const auto& s : host.screens) told = told || s.find("Insufficient disk space.  Data may be lost.") != std::string::npos;
        EXPECT_TRUE(told) << [&] { std::string all; for (auto& s : host.screens) all += s.substr(0, 82 * 12) + "\n"; return all; }();
        std::string now = dir.read("ACME.H97");
        EXPECT_TRUE(now == h97) << now.size() << " bytes, first change at " << std::mismatch(now.begin(), now.end(), h97.begin(), h97.end()).first - now.begin() << "\n" << host.screens.back();
        EXPECT_EQ(dir.read("ACME.J97").size() % sizeof(Record1042S), 0u);
        EXPECT_FALSE(dir.exists("mag3.tmp"));
        EXPECT_TRUE(size_faults({{"*.H97", sizeof(Record1042)}, {"*.J97", sizeof(Record1042S), true}}).empty());
    }
}

}  // namespace
