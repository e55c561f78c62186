/*
 * Gives tests their surroundings by changing state of the whole process: the working directory,
 * the file size limit and the host the toolkit is attached to. TempDir and FullDisk save the old
 * state when built and restore it when destroyed, so they must end in the reverse order of their
 * creation.
 */
#include "tests/test_support.h"
#include "toolkit/toolkit.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

TempDir::TempDir() {
    old = std::filesystem::current_path();
    std::random_device rd;
    path = std::filesystem::temp_directory_path() / ("talvo-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path);
    std::filesystem::current_path(path);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Leaves the directory before removing it. The error codes keep both calls from throwing out
    // of the destructor.
    std::filesystem::current_path(old, ec);
    std::filesystem::remove_all(path, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path / name, std::ios::binary) << bytes;
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(path / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(path / name); }

Screen::Screen(int mode) : host(mode) {
    toolkit_attach(host);
    video_init();
    video_shadow_query();
    win_init();
}

FullDisk::FullDisk(unsigned long long max_bytes) {
    rlimit now{};
    getrlimit(RLIMIT_FSIZE, &now);
    saved_cur = now.rlim_cur, saved_max = now.rlim_max;
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
    // Lowers just the soft limit: an ordinary process cannot raise its hard limit again, and the
    // destructor could not restore it.
    now.rlim_cur = rlim_t(max_bytes);
    setrlimit(RLIMIT_FSIZE, &now);
}

FullDisk::~FullDisk() {
    rlimit back{rlim_t(saved_cur), rlim_t(saved_max)};
    setrlimit(RLIMIT_FSIZE, &back);
}

void expect_golden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(TALVO_SOURCE_DIR) + "/tests/golden/" + name;
    if (std::getenv("TALVO_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    // ASSERT returns from this function alone; the calling test goes on.
    ASSERT_TRUE(in) << "missing golden file " << name;
    std::string expected((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(actual, expected) << name;
}
