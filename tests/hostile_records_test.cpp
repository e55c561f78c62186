// Return files that no program of ours wrote: slots without their NUL, 0xFF throughout, files cut
// short or too long. prep1042 must show them within their fields, keep every file whole and write
// back records that load as they were shown.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "prep/prep1042.h"
#include "returns/records.h"
#include "prep/return_file.h"
#include "tests/test_support.h"
#include "toolkit/msgbox.h"
#include "toolkit/toolkit.h"
#include "prep/prep_context.h"

namespace {

int run(HeadlessHost& host) {
    toolkit().help_dir_override = TALVO_HELP_BUILD_DIR;
    const char* args[] = {"prep1042", "ACME"};
    int status = -1;
    try {
        status = prep1042_main(host, 2, args);
    } catch (const ScriptExhausted&) {
        ADD_FAILURE() << "the keys ran out on:\n" << host.dump_text();
    }
    return status;
}

// Every slot filled with its own letter (A, B, C ... in file order) and no NUL anywhere.
template <class R>
std::string lettered(const SlotTable& slots) {
    std::string bytes(sizeof(R), '\0');
    int letter = 0;
    for (std::size_t i = 0; i < slots.count; ++i)
        for (std::size_t k = 0; k < slots.runs[i].count; ++k, ++letter)
            std::memset(&bytes[slots.runs[i].offset + k * slots.runs[i].size], 'A' + letter % 26, slots.runs[i].size);
    return bytes;
}

std::string with_count(std::string h97, int count) {
    std::int16_t c = std::int16_t(count);
    std::memcpy(&h97[0], &c, 2);
    return h97;
}

// The letter of a slot in lettered().
template <class R>
char letter_at(const SlotTable& slots, std::size_t offset) {
    int letter = 0;
    for (std::size_t i = 0; i < slots.count; ++i)
        for (std::size_t k = 0; k < slots.runs[i].count; ++k, ++letter)
            if (slots.runs[i].offset + k * slots.runs[i].size == offset) return char('A' + letter % 26);
    return '?';
}

// The pages of a return and of its forms keep their frame: no field spills over the right edge.
// (A box may cover the top left of a page, never its right edge.)
void expect_frames_whole(const HeadlessHost& host) {
    for (const std::string& screen : host.screens) {
        if (screen.find("FORM: 1042") == std::string::npos) continue;
        std::size_t pos = 0;
        for (int row = 1; row <= 24; ++row) {
            std::size_t end = screen.find('\n', pos);
            std::string line = screen.substr(pos, end - pos);
            pos = end + 1;
            if (row >= 2) {
                EXPECT_TRUE(line.size() >= 3 && line.compare(line.size() - 3, 3, "║") == 0)
                    << "row " << row << ":\n" << screen;
            }
        }
    }
}

// Pages 1 to 3, the Forms 1042-S screen through every form, back, and a hang-up.
// Each key is followed by Home, which closes the box a damaged field may show and else only
// moves the cursor to the field's start.
void browse(HeadlessHost& host, int forms) {
    host.record_screens = true;
    for (int i = 0; i < 3; ++i) host.key(kScanPgDn).key(kScanHome);
    host.alt('m').type("s").key(kScanHome);
    for (int i = 0; i < forms; ++i) host.key(kScanPgDn).key(kScanHome);
    host.type("\x1b").key(kScanHome).terminate();
}

TEST(HostileRecords, FormsFilesOfEveryShape) {
    const std::string lettered_s = lettered<Record1042S>(kSlots1042S);
    struct Case {
        const char* name;
        std::string h97, j97;
        int forms_after;  // whole Forms 1042-S in the .J97 afterwards
    } cases[] = {
        {"slots without a NUL", with_count(lettered<Record1042>(kSlots1042), 2), lettered_s + lettered_s, 2},
        {"0xFF throughout", with_count(std::string(1058, '\xFF'), 1), std::string(561, '\xFF'), 1},
        {"empty files", "", "", 1},
        {"cut short", with_count(lettered<Record1042>(kSlots1042), 3).substr(0, 200), lettered_s + lettered_s.substr(0, 100), 2},
        {"too long", with_count(lettered<Record1042>(kSlots1042), 1) + "trailing", lettered_s + "tail", 1},
        {"count past the forms", with_count(std::string(1058, '\0'), 9999), lettered_s, 1},
        {"negative count", with_count(std::string(1058, '\0'), -5), lettered_s + lettered_s, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("ACME.H97", c.h97);
        dir.write("ACME.J97", c.j97);
        HeadlessHost host;
        browse(host, 3);
        EXPECT_EQ(run(host), 0);
        expect_frames_whole(host);
        EXPECT_EQ(dir.read("ACME.H97").size(), sizeof(Record1042));
        EXPECT_EQ(dir.read("ACME.J97").size() % sizeof(Record1042S), 0u);
        EXPECT_GE(dir.read("ACME.J97").size() / sizeof(Record1042S), std::size_t(c.forms_after));

        // Once saved, the return is steady: loading and saving it again shows and writes the same.
        std::vector<std::string> shown[2];
        std::string files[2];
        for (int i = 0; i < 2; ++i) {
            HeadlessHost again;
            browse(again, 3);
            EXPECT_EQ(run(again), 0);
            shown[i] = again.screens;
            files[i] = dir.read("ACME.H97") + dir.read("ACME.J97");
        }
        EXPECT_TRUE(shown[0] == shown[1]);
        EXPECT_TRUE(files[0] == files[1]);
        // Every slot of the saved return ends in its NUL.
        std::string saved = dir.read("ACME.H97");
        for (std::size_t i = 0; i < kSlots1042.count; ++i) {
            const SlotRun& r = kSlots1042.runs[i];
            for (std::size_t k = 0; k < r.count; ++k) EXPECT_EQ(saved[r.offset + (k + 1) * r.size - 1], '\0');
        }
    }
}

TEST(HostileRecords, SlotsWithoutANulShowOnlyTheirOwnText) {
    TempDir dir;
    dir.write("ACME.H97", with_count(lettered<Record1042>(kSlots1042), 1));
    dir.write("ACME.J97", lettered<Record1042S>(kSlots1042S));
    HeadlessHost host;
    host.record_screens = true;
    host.alt('m').type("s").key(kScanHome).terminate();
    EXPECT_EQ(run(host), 0);
    ASSERT_GE(host.screens.size(), 3u);
    const std::string& page1 = host.screens[0];
    char name = letter_at<Record1042>(kSlots1042, offsetof(Record1042, agent_name));
    char idn = letter_at<Record1042>(kSlots1042, offsetof(Record1042, agent_idn));
    // 35 of the name's letter and 11 of the IDN's, each field its own slot only.
    EXPECT_NE(page1.find("Withholding Agent " + std::string(35, name) + " "), std::string::npos) << page1;
    EXPECT_NE(page1.find("IDN " + std::string(11, idn) + " "), std::string::npos) << page1;
    const std::string& forms = host.screens[2];
    char last = letter_at<Record1042S>(kSlots1042S, offsetof(Record1042S, recipient_last_name));
    EXPECT_NE(forms.find("(first)   " + std::string(17, last) + " (last)"), std::string::npos) << forms;
}

}  // namespace
