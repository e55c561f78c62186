// The prior-year conversion: .H96 and .J96 files take the current year's extensions, byte for
// byte, after the user's confirmation; a rename that fails leaves both files as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "prep/convert.h"
#include "prep/prep1042.h"
#include "prep/convert.h"
#include "returns/records.h"
#include "prep/return_file.h"
#include "tests/test_support.h"
#include "toolkit/toolkit.h"
#include "prep/prep_context.h"

namespace {

using Files = std::map<std::string, std::string>;  // name -> content; "<dir>" for a directory

// Reads the top level only and marks directories instead of entering them. The map sorts by name,
// so comparing two listings does not depend on the order in which the system returns the entries.
Files listing(const TempDir& dir) {
    Files out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        out[e.path().filename().string()] = e.is_directory() ? "<dir>" : dir.read(e.path().filename().string());
    return out;
}

// Builds the starting state of a case. The file put inside a directory keeps it non-empty, so that
// it cannot simply be replaced, and lets a test check afterwards that its content survived.
void make(const TempDir& dir, const Files& files) {
    for (const auto& [name, content] : files) {
        if (content == "<dir>") {
            std::filesystem::create_directory(dir.path / name);
            dir.write(name + "/inside", "kept");
        } else {
            dir.write(name, content);
        }
    }
}

// Looks for the text within one recorded screen at a time. The host has to be recording before the
// keys are consumed, so callers set record_screens first.
bool shown(const HeadlessHost& host, std::string_view text) {
    for (const auto& s : host.screens)
        if (s.find(text) != std::string::npos) return true;
    return false;
}

// Each row gives the whole directory before and after, so a file that should have gone, or one
// that should not have appeared, fails the comparison just as wrong content does.
TEST(Convert, RenamesThePriorYearFilesOfTheDirectory) {
    struct Case {
        const char* name;
        Files before, after;
    } cases[] = {
        {"both files of a return, same bytes",
         {{"ACME.H96", std::string("h\0\x96", 3)}, {"ACME.J96", "j96 forms"}},
         {{"ACME.H97", std::string("h\0\x96", 3)}, {"ACME.J97", "j96 forms"}}},
        {"an existing current-year file is replaced",
         {{"ACME.H96", "prior"}, {"ACME.H97", "current"}, {"ACME.J97", "current forms"}},
         {{"ACME.H97", "prior"}, {"ACME.J97", "current forms"}}},
        {"several returns at once",
         {{"ACME.H96", "a"}, {"BETA.H96", "b"}, {"BETA.J96", "bj"}},
         {{"ACME.H97", "a"}, {"BETA.H97", "b"}, {"BETA.J97", "bj"}}},
        {"Form 4419 and 2758 files keep their names",
         {{"ACME.X96", "4419"}, {"ACME.K96", "2758"}},
         {{"ACME.X96", "4419"}, {"ACME.K96", "2758"}}},
        {"a lower-case name converts", {{"acme.h96", "lower"}}, {{"acme.H97", "lower"}}},
        {"and replaces the current-year file spelt otherwise",
         {{"acme.h96", "prior"}, {"ACME.H97", "current"}},
         {{"ACME.H97", "prior"}}},
        {"a non-empty directory in the way: the rename fails, the rest goes on",
         {{"ACME.H96", "prior"}, {"ACME.H97", "<dir>"}, {"ACME.J96", "forms"}},
         {{"ACME.H96", "prior"}, {"ACME.H97", "<dir>"}, {"ACME.J97", "forms"}}},
        {"nothing to convert", {{"ACME.H97", "current"}}, {{"ACME.H97", "current"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The conversion is given no path, so each case needs a fresh directory of its own to work
        // in.
        TempDir dir;
        make(dir, c.before);
        Screen s;
        s.host.type("Y");  // fills the one-character answer
        convert_prior_year("");
        // Nothing is shown after the question, not even for the failed rename.
        EXPECT_EQ(s.host.key_waits, 1);
        EXPECT_EQ(toolkit().video.count, 0);
        EXPECT_EQ(listing(dir), c.after);
        // Testing count first keeps at() from throwing in the cases that expect no ACME.H97.
        if (c.after.count("ACME.H97") && c.after.at("ACME.H97") == "<dir>") {
            EXPECT_EQ(dir.read("ACME.H97/inside"), "kept");
        }
    }
}

// The prior-year file is spelt in lower case and the return is opened in upper case: the pattern
// *.H96 has to match acme.h96, and the load has to find the resulting acme.H97.
TEST(Convert, TheConvertedReturnIsFoundUnderItsName) {
    PrepContext ctx;
    TempDir dir;
    Record1042 r{};
    r.form_count = 2;
    dir.write("acme.h96", std::string(reinterpret_cast<const char*>(&r), sizeof r));
    // Two zeroed forms, in step with the form_count of 2 set above.
    dir.write("ACME.J97", std::string(2 * sizeof(Record1042S), '\0'));  // its two forms
    convert_files("*.H96", ".H97");
    EXPECT_TRUE(record1042_load(ctx, "ACME", false));
    // A record left at its defaults would hold 0, so the 2 shows that the converted file was
    // really read.
    EXPECT_EQ(ctx.rec.r1042.form_count, 2);
}

// Only Y in either case goes ahead. Escape, Enter and an unrelated letter all count as no, and
// then both files keep their old names.
TEST(Convert, OnlyYesConverts) {
    struct Case {
        const char* keys;
        bool converted;
    } cases[] = {
        {"Y", true}, {"y", true}, {"N", false}, {"n", false}, {"\x1b", false}, {"\r", false}, {"J", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        TempDir dir;
        dir.write("ACME.H96", "prior");
        dir.write("ACME.J96", "forms");
        Screen s;
        s.host.record_screens = true;
        s.host.type(c.keys);
        convert_prior_year("");
        // The single key must have been taken by the question itself, without a second key to
        // confirm it.
        EXPECT_EQ(s.host.keys_left(), 0u);
        EXPECT_TRUE(shown(s.host, "All prior-year files in current directory will be updated"));
        EXPECT_TRUE(shown(s.host, "to current-year format.  Be sure you have backup copies"));
        EXPECT_TRUE(shown(s.host, "of these files before conversion.  PROCEED <Y/N>?"));
        Files expected = c.converted ? Files{{"ACME.H97", "prior"}, {"ACME.J97", "forms"}}
                                     : Files{{"ACME.H96", "prior"}, {"ACME.J96", "forms"}};
        EXPECT_EQ(listing(dir), expected);
    }
}

// Covers a plain rename, a source that does not exist and a target that is a non-empty directory.
// After a failure the source still has its content, and no empty target has been created.
TEST(Convert, ConvertOneTellsSuccess) {
    TempDir dir;
    dir.write("ACME.H96", "prior");
    std::filesystem::create_directory(dir.path / "BUSY.H97");
    dir.write("BUSY.H97/inside", "kept");
    dir.write("BUSY.H96", "prior");
    EXPECT_TRUE(convert_one("ACME.H96", "ACME.H97"));
    EXPECT_FALSE(convert_one("GONE.H96", "GONE.H97"));
    EXPECT_FALSE(convert_one("BUSY.H96", "BUSY.H97"));
    EXPECT_EQ(dir.read("ACME.H97"), "prior");
    EXPECT_EQ(dir.read("BUSY.H96"), "prior");
    EXPECT_FALSE(dir.exists("GONE.H97"));
}

// Goes through the whole program, opened on a different return, so the conversion reaches files
// that do not belong to the loaded one.
TEST(Convert, FromTheMainMenu) {
    PrepContext ctx;
    for (const char* hot_key : {"I", "i", "-"}) {
        SCOPED_TRACE(hot_key);
        TempDir dir;
        ctx.rec = PrepRecords{};
        Record1042 other{};
        dir.write("OTHER.H97", std::string(reinterpret_cast<const char*>(&other), sizeof other));
        dir.write("ACME.H96", "prior");
        dir.write("ACME.J96", "forms");
        HeadlessHost host;
        // The order of the keys matters: Alt+M and the hot key choose the entry, Y answers the
        // conversion question, and Escape followed by Y ends the program.
        host.alt('m').type(hot_key).type("Y").type("\x1bY");
        const char* argv[] = {"prep1042", "OTHER"};
        EXPECT_EQ(prep1042_main(host, 2, argv), 0);
        // A key left over would mean that the sequence had gone to some other screen.
        EXPECT_EQ(host.keys_left(), 0u);
        EXPECT_EQ(dir.read("ACME.H97"), "prior");
        EXPECT_EQ(dir.read("ACME.J97"), "forms");
        EXPECT_FALSE(dir.exists("ACME.H96"));
        EXPECT_FALSE(dir.exists("ACME.J96"));
    }
}

}  // namespace
