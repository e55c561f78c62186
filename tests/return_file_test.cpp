// The Form 1042 file: load, save (whole or not at all), delete, and the base-name rule.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "returns/compute.h"
#include "platform/return_name.h"
#include "toolkit/file_label.h"
#include "prep/return_file.h"
#include "returns/current_return.h"
#include "tests/test_support.h"
#include "toolkit/form_status.h"
#include "toolkit/toolkit.h"
#include "prep/prep_context.h"

namespace {

std::string record_bytes(const Record1042& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

TEST(ReturnFile, SaveAndLoadRoundTripByteForByte) {
    PrepContext ctx;
    for (int count : {0, 10, 26, 9999}) {
        SCOPED_TRACE(count);
        TempDir dir;
        Screen s;
        record1042_clear(ctx);
        ctx.rec.r1042.form_count = std::int16_t(count);
        std::strcpy(ctx.rec.r1042.agent_name, "ACME TRADING");
        std::strcpy(ctx.rec.r1042.liability[3][11], "   1234.50");
        std::strcpy(ctx.rec.r1042.line64_deposits, "   1284.50");
        form1042_recompute(ctx.rec.r1042);  // a save writes the totals of its lines
        EXPECT_STREQ(ctx.rec.r1042.line68_overpayment, "     50.00");
        std::string saved = record_bytes(ctx.rec.r1042);
        dir.write("ACME.J97", std::string(std::size_t(count) * sizeof(Record1042S), '\0'));  // its forms
        ASSERT_TRUE(record1042_save(ctx, "ACME"));
        EXPECT_EQ(dir.read("ACME.H97"), saved);
        record1042_clear(ctx);
        ASSERT_TRUE(record1042_load(ctx, "ACME", true));
        EXPECT_EQ(record_bytes(ctx.rec.r1042), saved);
        EXPECT_EQ(s.host.key_waits, 0);
    }
}

TEST(ReturnFile, LoadMissingShortAndCaseInsensitive) {
    PrepContext ctx;
    TempDir dir;
    Screen s;
    // A missing file leaves an empty record, after a return with data too, and tells the user.
    std::strcpy(ctx.rec.r1042.line62a_magnetic, "      5.00");
    ctx.rec.r1042.form_count = 3;
    s.host.record_screens = true;
    s.host.type(" ");
    EXPECT_FALSE(record1042_load(ctx, "NEW", true));
    EXPECT_EQ(ctx.rec.r1042.form_count, 0);
    EXPECT_STREQ(ctx.rec.r1042.line62a_magnetic, "");
    ASSERT_EQ(s.host.screens.size(), 1u);
    EXPECT_NE(s.host.screens[0].find("No file in current directory."), std::string::npos);
    EXPECT_FALSE(record1042_load(ctx, "NEW", false));
    // A short file is read as far as it goes over the cleared record.
    std::string part(30, '\0');
    part[0] = 2;
    std::memcpy(&part[24], "SHORT", 5);
    dir.write("SHORT.H97", part);
    dir.write("SHORT.J97", std::string(2 * sizeof(Record1042S), '\0'));
    EXPECT_TRUE(record1042_load(ctx, "SHORT", true));
    EXPECT_EQ(ctx.rec.r1042.form_count, 2);
    EXPECT_EQ(std::string(ctx.rec.r1042.agent_name, 5), "SHORT");
    EXPECT_STREQ(ctx.rec.r1042.agent_street, "");
    // A file copied from a DOS diskette in capitals is found, and saved back under its own name.
    dir.write("DOSNAME.H97", std::string(1058, '\0'));
    EXPECT_TRUE(record1042_load(ctx, "dosname", false));
    EXPECT_TRUE(record1042_save(ctx, "dosname"));
    EXPECT_FALSE(dir.exists("dosname.H97"));
}

// The form count is never more than the whole forms the .J97 holds, and line 62 counts them; a
// count below them stays, and so do the forms.
TEST(ReturnFile, FormCountIsCappedByTheFormsOnDisk) {
    PrepContext ctx;
    struct Case {
        int count;
        std::size_t bytes;  // of the .J97; npos: no file
        int loaded;
        const char* line62;
    } cases[] = {
        {4, sizeof(Record1042S), 1, "         1"},
        {4, sizeof(Record1042S) * 2 + 100, 2, "         2"},  // whole forms only
        {3, std::string::npos, 0, "         0"},
        {1, sizeof(Record1042S) * 3, 1, "         4"},        // below: kept as it stands
        {-5, sizeof(Record1042S) * 3, 3, "         3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        TempDir dir;
        Screen s;
        Record1042 r{};
        r.form_count = std::int16_t(c.count);
        std::strcpy(r.line62_count, "         4");
        dir.write("ACME.H97", record_bytes(r));
        if (c.bytes != std::string::npos) dir.write("ACME.J97", std::string(c.bytes, '\0'));
        ASSERT_TRUE(record1042_load(ctx, "ACME", false));
        EXPECT_EQ(ctx.rec.r1042.form_count, c.loaded);
        EXPECT_STREQ(ctx.rec.r1042.line62_count, c.line62);
        EXPECT_EQ(dir.exists("ACME.J97") ? dir.read("ACME.J97").size() : std::string::npos, c.bytes);
    }
}

TEST(ReturnFile, FailedSaveKeepsTheOldFileAndSaysSo) {
    PrepContext ctx;
    TempDir dir;
    Screen s;
    std::string old(1058, 'o');
    dir.write("ACME.H97", old);
    record1042_clear(ctx);
    std::strcpy(ctx.rec.r1042.agent_name, "NEW DATA");
    s.host.record_screens = true;
    s.host.type(" ");
    bool ok;
    {
        FullDisk full;
        ok = record1042_save(ctx, "ACME");
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(dir.read("ACME.H97"), old);
    ASSERT_EQ(s.host.screens.size(), 1u);
    EXPECT_NE(s.host.screens[0].find("Insufficient disk space.  Data may be lost."), std::string::npos);
    // No temporary file is left behind.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST(ReturnFile, FailedSaveNamesItsCause) {
    PrepContext ctx;
    // A save that fails for another reason than a full disk is not told as a full disk: a folder
    // standing under the file's name (as a folder no one may write to refuses it), or a link that
    // another user planted under the return's name, which is never written through.
    for (const bool planted_link : {false, true}) {
        SCOPED_TRACE(planted_link ? "another user's link" : "a folder");
        TempDir dir;
        Screen s;
        dir.write("mine", "mine");
        if (planted_link) {
            ASSERT_EQ(::symlink("mine", "ACME.H97"), 0);
            ASSERT_EQ(::lchown("ACME.H97", ::geteuid() + 1000, ::getegid()), 0);
        } else {
            std::filesystem::create_directory(dir.path / "ACME.H97");
        }
        record1042_clear(ctx);
        s.host.record_screens = true;
        s.host.type(" ");
        EXPECT_FALSE(record1042_save(ctx, "ACME"));
        ASSERT_EQ(s.host.screens.size(), 1u);
        EXPECT_NE(s.host.screens[0].find("Disk error. Error opening file."), std::string::npos);
        EXPECT_EQ(s.host.screens[0].find("Insufficient disk space."), std::string::npos);
        EXPECT_EQ(dir.read("mine"), "mine");
    }
}

TEST(ReturnFile, DeleteRemovesEveryFileOfTheReturnWithOrWithoutForms) {
    PrepContext ctx;
    for (int count : {0, 2}) {
        SCOPED_TRACE(count);
        TempDir dir;
        Screen s;
        dir.write("ACME.H97", std::string(1058, '\0'));
        dir.write("ACME.J97", std::string(561, 'x'));
        dir.write("ACME.X97", std::string(388, 'x'));
        dir.write("ACME.K97", std::string(463, 'x'));
        dir.write("ACME.AD3", std::string(1340, 'x'));  // found as DOS finds it, in any case
        dir.write("ACME.H96", std::string(1058, 'x'));  // last year's return is not this one
        ctx.rec.r1042.form_count = std::int16_t(count);
        std::strcpy(ctx.rec.r1042.agent_name, "AGENT");
        std::strcpy(ctx.rec.r1042s.recipient_last_name, "SMITH");
        return_delete(ctx, "ACME");
        for (const char* f : {"ACME.H97", "ACME.J97", "ACME.X97", "ACME.K97", "ACME.AD3"})
            EXPECT_FALSE(dir.exists(f)) << f;
        EXPECT_TRUE(dir.exists("ACME.H96"));
        EXPECT_STREQ(ctx.rec.r1042.agent_name, "");
        EXPECT_STREQ(ctx.rec.r1042s.recipient_last_name, "");
    }
}

TEST(ReturnFile, SaveAndResetEmptiesTheRecordsOnlyWhenAsked) {
    PrepContext ctx;
    TempDir dir;
    Screen s;
    for (int clear : {0, 1}) {
        std::strcpy(ctx.rec.r1042.agent_name, "AGENT");
        std::strcpy(ctx.rec.r1042s.recipient_last_name, "SMITH");
        ctx.current.clear_after_save = clear;
        record1042_save_and_reset(ctx, "ACME");
        EXPECT_EQ(std::string(ctx.rec.r1042.agent_name), clear ? "" : "AGENT");
        EXPECT_EQ(std::string(ctx.rec.r1042s.recipient_last_name), clear ? "" : "SMITH");
    }
    ctx.current.clear_after_save = 0;
}

TEST(Names, BaseNameRuleAndFileLabel) {
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"ACME", true},        {"ACME.1", true},       {"acme_co", true},  {"", false},
        {"ACME CO", false},    {"A*B", false},         {"AB*C", false},    {"ABCDEFGHI.TXT", false},
        {"ABC.DEFG", false},   {"ABCDEFGHIJKLM", false}, {"A\"B", false},  {"A|B", false},
        {"ABCDEFGH.TXT", true}, {"A/B", false},        {"A\\B", false},    {"A\x7f", false},
    };
    for (const auto& c : cases) EXPECT_EQ(file_name_ok(c.name), c.ok) << '"' << c.name << '"';
    Screen s;
    char name[13] = "ACME  ";
    show_file_name(name);
    EXPECT_STREQ(name, "ACME");
    EXPECT_STREQ(toolkit().ed.file_label, "        ACME");
}

}  // namespace
