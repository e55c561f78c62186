// The one-line editor: a table of keystroke scripts and what they leave.

#include <gtest/gtest.h>

#include <cstring>

#include "tests/test_support.h"
#include "toolkit/kbd.h"
#include "toolkit/line_edit.h"
#include "toolkit/toolkit.h"

namespace {

// A key script: text characters are typed; "\x01" followed by a scan code is an extended key.
struct Key {
    // A zero ch marks an extended key, named by scan; any other ch is a plain character whose scan
    // stays 0.
    std::uint8_t ch, scan;
};
// Builds a key that carries no character, so the loops below send it by its scan code alone.
Key ext(std::uint8_t scan) { return {0, scan}; }

struct Case {
    const char* name;
    const char* initial;
    int width;
    int display_only;
    std::vector<Key> keys;
    // What line_edit returns: the character that ended the edit, such as 13 or 27, or the scan
    // code of an extended key.
    int result;
    const char* buffer;
    int moved_up;  // -1: not checked
    int bells;
    int clicks;
};

// Turns each character into a plain key and stops at the terminator, so a NUL can't be part of a
// script. The cast is spelled out because the braces refuse a narrowing conversion from char.
std::vector<Key> text(const char* s) {
    std::vector<Key> out;
    for (; *s; ++s) out.push_back({std::uint8_t(*s), 0});
    return out;
}

// Takes its left side by value, so appending changes a copy and not the caller's script. In the
// tables the left operand is written as std::vector<Key>{...} because a bare braced list can't be
// an operand.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Runs whole scripts through line_edit and checks the result, the buffer, the up flag and the
// sounds. For "Left and overtype", End puts the cursor at 3, two Lefts bring it to 1, and X
// replaces b, giving "aXc". A script that fills the field has no "\r": the eighth letter of
// "ABCDEFGH" ends the edit with 13 and one click.
TEST(LineEdit, KeystrokeTable) {
    const Key ins = ext(kScanIns), home = ext(kScanHome), end = ext(kScanEnd), del = ext(kScanDel),
              left = ext(kScanLeft);
    const Case cases[] = {
        {"underscores are an empty field", "____", 4, 0, text("ab\r"), 13, "ab", 0, 0, 0},
        {"eight characters fill a width-8 field", "", 8, 0, text("ABCDEFGH"), 13, "ABCDEFGH", 0, 0, 1},
        {"insert into width-1 characters fills", "abcdefg", 8, 0, std::vector<Key>{ins} + text("x"), 13, "xabcdefg", 0,
         0, 1},
        {"insert into a full field rings and ends", "abcdefgh", 8, 0, std::vector<Key>{ins} + text("x"), 13, "abcdefgh",
         0, 1, 1},
        {"overtype past the end rings", "abcdefgh", 8, 0, std::vector<Key>{end} + text("x\r"), 13, "abcdefgh", 0, 1, 0},
        {"Esc keeps the typing", "", 8, 0, text("AC\x1b"), 27, "AC", -1, 0, 0},
        {"Up returns 72 and sets the flag", "x", 8, 0, {ext(kScanUp)}, kScanUp, "x", 1, 0, 0},
        {"Down returns 80 and clears it", "x", 8, 0, {ext(kScanDown)}, kScanDown, "x", 0, 0, 0},
        {"Home then Del removes the first", "abc", 8, 0, {end, home, del, {13, 0}}, 13, "bc", 0, 0, 0},
        {"End then typing appends", "abc", 8, 0, std::vector<Key>{end} + text("d\r"), 13, "abcd", 0, 0, 0},
        {"Left and overtype", "abc", 8, 0, std::vector<Key>{end, left, left} + text("X\r"), 13, "aXc", 0, 0, 0},
        {"Backspace drops the last", "abc", 8, 0, std::vector<Key>{end, {8, 0}} + text("\r"), 13, "ab", 0, 0, 0},
        {"Tab, F1 and other Alt keys do nothing", "ab", 8, 0, {{9, 0}, ext(kScanF1), ext(45), {13, 0}}, 13, "ab", 0, 0,
         0},
        {"command keys end the edit", "", 8, 0, {ext(kScanAltM)}, kScanAltM, "", -1, 0, 0},
        {"display only ignores typing", "12.00", 10, 1, text("99\r"), 13, "12.00", 0, 0, 0},
        {"display only ends on PgDn", "1", 10, 1, {ext(kScanDel), ext(kScanPgDn)}, kScanPgDn, "1", -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Screen for each case starts the bell and tone counts afresh, so one script's
        // sounds don't reach the next case's checks.
        Screen s;
        // The whole script is queued first, because line_edit reads its keys itself and returns
        // only when the edit has ended.
        for (const Key& k : c.keys) {
            if (k.ch) {
                s.host.type(std::string(1, char(k.ch)));
            } else {
                s.host.key(k.scan);
            }
        }
        // The edit happens in place, so the buffer must hold the field and its terminator; the
        // widest case needs 11 bytes.
        char buf[40];
        std::strcpy(buf, c.initial);
        // Starts at 5, which is neither 0 nor 1, so a flag that line_edit left alone fails the
        // check below.
        int moved_up = 5;
        win_gotoxy(10, 10);
        int r = line_edit(buf, c.width, 0, 0x70, c.display_only, &moved_up);
        EXPECT_EQ(r, c.result);
        EXPECT_STREQ(buf, c.buffer);
        if (c.moved_up >= 0) {
            EXPECT_EQ(moved_up, c.moved_up);
        }
        EXPECT_EQ(s.host.bells, c.bells);
        EXPECT_EQ(int(s.host.tones.size()), c.clicks);
        // The script must be used up exactly: an edit that ended too early would leave keys in the
        // queue.
        EXPECT_EQ(s.host.keys_left(), 0u);
    }
}

// The model alone: each key's effect on the text and cursor, and what it tells the painter.
TEST(LineEditModel, KeyTable) {
    using S = LineEditShow;
    struct Step {
        const char* name;
        const char* initial;
        // cursor is the place before the first key, counted from 0; it may equal the width, as in
        // the case that types into a full "abcd" at 4.
        int width, cursor;
        bool display_only;
        std::vector<Key> keys;  // the last key's outcome is checked
        const char* text;
        int at;
        // An end_key of 0 means the edit goes on. A moved_up of -1 means the key says nothing of
        // direction, 1 is up and 0 is not up.
        int end_key, moved_up;
        // The two are independent: typing into a full field rings in both modes, but only insert
        // mode also reports it filled.
        bool filled, bell;
        S show;
    };
    const Key ins = ext(kScanIns), home = ext(kScanHome), end = ext(kScanEnd), left = ext(kScanLeft),
              right = ext(kScanRight), del = ext(kScanDel);
    const Step steps[] = {
        {"typing overtypes at the cursor", "abc", 8, 1, false, text("X"), "aXc", 2, 0, -1, false, false, S::Typed},
        {"insert pushes the rest right", "abc", 8, 1, false, std::vector<Key>{ins} + text("X"), "aXbc", 2, 0, -1, false,
         false, S::Typed},
        {"the last place fills the field", "abc", 4, 3, false, text("d"), "abcd", 4, kKeyEnter, 0, true, false,
         S::Typed},
        {"no room in insert mode rings and fills", "abcd", 4, 0, false, std::vector<Key>{ins} + text("X"), "abcd", 0,
         kKeyEnter, 0, true, true, S::Nothing},
        {"no room in overtype rings", "abcd", 4, 4, false, text("X"), "abcd", 4, 0, -1, false, true, S::Nothing},
        {"Left at the start does nothing", "ab", 8, 0, false, {left}, "ab", 0, 0, -1, false, false, S::Nothing},
        {"Left, Right and Home move", "abc", 8, 3, false, {left, left, right}, "abc", 2, 0, -1, false, false, S::Right},
        {"Home goes to the start", "abc", 8, 2, false, {home}, "abc", 0, 0, -1, false, false, S::Home},
        {"End passes the rest, trailing blanks dropped", "ab  ", 8, 1, false, {end}, "ab", 2, 0, -1, false, false,
         S::End},
        {"Del takes the character under the cursor", "abc", 8, 1, false, {del}, "ac", 1, 0, -1, false, false,
         S::Delete},
        {"Backspace takes the one before", "abc", 8, 1, false, {{kKeyBackspace, 0}}, "bc", 0, 0, -1, false, false,
         S::Backspace},
        {"Up ends and says so", "abc", 8, 1, false, {ext(kScanUp)}, "abc", 1, kScanUp, 1, false, false, S::Nothing},
        {"Enter ends, not up", "abc", 8, 1, false, {{kKeyEnter, 0}}, "abc", 1, kKeyEnter, 0, false, false, S::Nothing},
        {"a command key ends without a word on the direction", "", 8, 0, false, {ext(kScanAltC)}, "", 0, kScanAltC, -1,
         false, false, S::Nothing},
        {"display only keeps its text", "12", 8, 0, true, std::vector<Key>{del} + text("9"), "12", 0, 0, -1, false,
         false, S::Nothing},
        {"display only ends on Down", "12", 8, 0, true, {ext(kScanDown)}, "12", 0, kScanDown, 0, false, false,
         S::Nothing},
    };
    // Drives the model directly, without a screen or a key queue, so a failure here lies in the
    // editing rules and not in the painting.
    for (const Step& c : steps) {
        SCOPED_TRACE(c.name);
        LineEditModel m(c.initial, c.width, c.cursor, c.display_only);
        LineEditOutcome out;
        // One model takes all the keys, so insert mode and the cursor carry over, while out keeps
        // only the last outcome. Left, Left, Right from 3 goes 2, 1, 2 and reports S::Right.
        for (const Key& k : c.keys) out = m.apply(k.ch, k.scan);
        EXPECT_EQ(m.value(), c.text);
        EXPECT_EQ(m.cursor(), c.at);
        EXPECT_EQ(out.end_key, c.end_key);
        EXPECT_EQ(out.moved_up, c.moved_up);
        EXPECT_EQ(out.filled, c.filled);
        EXPECT_EQ(out.bell, c.bell);
        EXPECT_EQ(int(out.show), int(c.show));
    }
}

// The field starts at column 3, counted from 1, so it is offset 2 in the row's text and its eighth
// and last cell is column 10. Checking both end cells shows that the attribute covers the blanks
// after "hi" too.
TEST(LineEdit, PaintsTheFieldAndRestoresTheAttribute) {
    Screen s;
    s.host.type("hi\r");
    char buf[9] = "";
    win_gotoxy(3, 2);
    // Must differ from the 0x70 passed to line_edit, or the last check couldn't tell a restored
    // attribute from one left behind.
    toolkit().video.attr = 0x07;
    line_edit(buf, 8, 0, 0x70, 0);
    EXPECT_EQ(s.row(2).substr(2, 8), "hi      ");
    EXPECT_EQ(cell_attr(screen_cell(3, 2)), 0x70);
    EXPECT_EQ(cell_attr(screen_cell(10, 2)), 0x70);
    EXPECT_EQ(toolkit().video.attr, 0x07);
}

// Under this rule one other character is enough to keep the underscores: "A_B" stays, while "___"
// becomes empty.
TEST(LineEdit, OnlyAllUnderscoresRuleKeepsMixedText) {
    Screen s;
    toolkit().underscore_rule = UnderscoreRule::OnlyWhenAll;
    // One Enter for each of the two edits, which change nothing else.
    s.host.type("\r\r");
    char a[9] = "A_B", b[9] = "___";
    line_edit(a, 8, 0, 0x70, 0);
    line_edit(b, 8, 0, 0x70, 0);
    EXPECT_STREQ(a, "A_B");
    EXPECT_STREQ(b, "");
}

TEST(LineEdit, CtrlCRunsTheBreakHandlerWithoutReturning) {
    Screen s;
    // Static because the handler captures nothing and can reach a local flag only this way.
    static bool called;
    // The initial value of a static is set just once, so the flag is cleared here for a repeated
    // run of the test.
    called = false;
    toolkit().kbd.on_break = [] {
        called = true;
        // Ends the edit by throwing ProgramExit, which the test catches in place of a return
        // value.
        host_exit(0);
    };
    // The break comes after two letters and with no Enter, so the edit is still open when the
    // handler runs.
    s.host.type("ab").ctrl_c();
    char buf[9] = "";
    EXPECT_THROW(line_edit(buf, 8, 0, 0x70, 0), ProgramExit);
    EXPECT_TRUE(called);
}

}  // namespace
