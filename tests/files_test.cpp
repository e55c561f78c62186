// Data files are opened only when they are regular files: a FIFO, a device or a directory under a
// data file's name is refused at once and never blocks the program.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>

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

}  // namespace
