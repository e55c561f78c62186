/*
 * Checks the exact bytes TerminalWriter sends to turn one screen picture into another. Each table
 * row gives the pieces of text before and after; expect_bytes draws the first picture on a new
 * writer, discards those bytes and compares what the second update adds. The writer's memory of
 * cells, attribute, cursor and view between the two updates is therefore what is under test. The
 * rows use either xterm's sequences or readable markers such as <b>, which reveal a sequence that
 * was built in instead of taken from the capabilities.
 */
#include "platform/terminal_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Escape sequences made readable: ESC as "\e", other control bytes and non-ASCII in hex.
std::string readable(const std::string& bytes) {
    std::string out;
    char buf[8];
    // As unsigned char a byte above 7F stays positive, so %02X gives two digits, C4 for example,
    // and the text fits buf.
    for (unsigned char b : bytes) {
        if (b == 0x1B) out += "\\e";
        else if (b >= 0x20 && b < 0x7F) out += char(b);
        else {
            std::snprintf(buf, sizeof buf, "\\x%02X", b);
            out += buf;
        }
    }
    return out;
}

// What xterm's terminfo entry gives.
TerminalCaps xterm() {
    TerminalCaps c;
    c.colors = 8;
    // The tables do not expect this string for a reset: xterm's resets come as ESC[0m, or joined
    // with colours as ESC[0;37;44m. The named set does expect its own sgr0.
    c.sgr0 = "\033(B\033[m";
    c.clear = "\033[H\033[2J";
    c.civis = "\033[?25l";
    c.cnorm = "\033[?12l\033[?25h";
    c.cvvis = "\033[?12;25h";
    c.bold = "\033[1m";
    c.rev = "\033[7m";
    c.smul = "\033[4m";
    for (int i = 0; i < 8; ++i) {
        c.setaf[i] = "\033[3" + std::to_string(i) + "m";
        c.setab[i] = "\033[4" + std::to_string(i) + "m";
    }
    return c;
}

// A terminal whose sequences are not the ANSI ones, written so that a table reads plainly: the
// writer must use each capability as given.
TerminalCaps named(bool utf8 = true) {
    TerminalCaps c;
    c.utf8 = utf8;
    c.colors = 8;
    c.sgr0 = "<0>";
    c.clear = "<clr>";
    c.civis = "<hide>";
    c.cnorm = "<show>";
    c.bold = "<b>";
    c.rev = "<r>";
    c.smul = "<u>";
    c.smacs = "<acs>";
    c.rmacs = "</acs>";
    // Pairs as in terminfo: the VT100 line-drawing letter, then the character this terminal draws
    // it with. The horizontal line q is sent as Q; a corner has no pair here and falls back to +.
    c.acsc = "qQxX";
    for (int i = 0; i < 8; ++i) {
        c.setaf[i] = "<f" + std::to_string(i) + ">";
        c.setab[i] = "<b" + std::to_string(i) + ">";
    }
    // Rows and columns count from 0 here, so <2,10> is the place that xterm calls ESC[3;11H.
    c.cup = [](int r, int c) { return "<" + std::to_string(r) + "," + std::to_string(c) + ">"; };
    return c;
}

TerminalCaps with(TerminalCaps c, bool no_color, int colors = 8, bool scrolls_at_end = false) {
    // The set was passed by value, so these changes stay in the copy. colors is overwritten on
    // each call, with 8 unless the caller gives another number.
    c.no_color = no_color;
    c.colors = colors;
    c.scrolls_at_end = scrolls_at_end;
    return c;
}

struct Text {
    int row, col;
    std::string chars;
    std::uint8_t attr;
};

std::vector<Cell> screen(const std::vector<Text>& texts) {
    // Starts from blanks in attribute 07. Later texts overwrite earlier ones, and a text must fit
    // on the screen, as its position is not checked.
    std::vector<Cell> cells(kScreenRows * kScreenCols, make_cell(' ', 0x07));
    for (const Text& t : texts)
        for (std::size_t i = 0; i < t.chars.size(); ++i)
            cells[t.row * kScreenCols + t.col + int(i)] = make_cell(std::uint8_t(t.chars[i]), t.attr);
    return cells;
}

// The cursor is put back to its place even while hidden, which is why most xterm rows end in
// ESC[1H.
constexpr TerminalCursor kHome{0, 0, CursorShape::Hidden};

// The terminal is cleared and shown `before`; the bytes that then bring it to `after` are compared.
struct TestCase {
    const char* what;
    TerminalCaps caps;
    std::vector<Text> before, after;
    std::string expected;
    // The members from here on have defaults and are filled by position: a row that sets cursor
    // must also spell out rows, both tops and before_cursor.
    int rows = kScreenRows;
    int before_top = 0, top = 0;
    TerminalCursor before_cursor = kHome, cursor = kHome;
};

void expect_bytes(const TestCase& c) {
    SCOPED_TRACE(c.what);
    TerminalWriter w(c.caps);
    std::string out;
    w.start(c.rows, kScreenCols, out);
    w.update(screen(c.before).data(), c.before_top, c.before_cursor, out);
    // Drops the bytes of the start and of the first picture but keeps the writer's state.
    out.clear();
    w.update(screen(c.after).data(), c.top, c.cursor, out);
    EXPECT_EQ(readable(out), readable(c.expected));
}

TEST(TerminalWriter, Attributes) {
    // The low half of an attribute is the foreground, with 8 for bright, and the high half the
    // background. PC and ANSI numbers swap red and blue, so 1E, bright yellow on blue, becomes
    // bold, 33 and 44. Bold is taken off by a full reset, after which the colours still wanted are
    // sent again.
    const TestCase cases[] = {
        {"a changed run gets one combined attribute change", xterm(), {}, {{2, 10, "AB", 0x1E}},
         "\033[3;11H\033[1;33;44mAB\033[1H"},
        {"only what differs is added", xterm(), {{0, 0, "X", 0x17}}, {{0, 0, "X", 0x1F}}, "\033[1mX\033[1H"},
        {"a colour back to the terminal's own resets", xterm(), {{0, 0, "X", 0x17}}, {{0, 0, "X", 0x07}},
         "\033[0mX\033[1H"},
        {"bold off resets the attributes", xterm(), {{0, 0, "X", 0x0F}}, {{0, 0, "X", 0x07}}, "\033[0mX\033[1H"},
        {"bold off sets the colours kept again", xterm(), {{0, 0, "X", 0x1F}}, {{0, 0, "X", 0x17}},
         "\033[0;37;44mX\033[1H"},
        {"the attribute is left set for the next update", xterm(), {{0, 0, "X", 0x1F}}, {{0, 0, "XY", 0x1F}},
         "XY\033[1H"},
        {"named capabilities, one after the other", named(), {}, {{2, 10, "AB", 0x1E}}, "<2,10><b><f3><b4>AB<0,0>"},
        {"named capabilities: bold off through sgr0", named(), {{0, 0, "X", 0x1F}}, {{0, 0, "X", 0x17}},
         "<0><f7><b4>X<0,0>"},
    };
    for (const TestCase& c : cases) expect_bytes(c);
}

TEST(TerminalWriter, CursorMoves) {
    // Moves count from 1 and leave out column 1: row 5, column 0 is ESC[6H. Two rows bracket the
    // gap rule: two unchanged cells of the same attribute are written again, five are jumped over.
    const TestCase cases[] = {
        {"nothing changed sends nothing", xterm(), {{3, 3, "same", 0x1F}}, {{3, 3, "same", 0x1F}}, ""},
        {"the next cell follows: no move", xterm(), {}, {{5, 0, "AB", 0x07}}, "\033[6HAB\033[1H"},
        {"a short plain gap is written over", xterm(), {{5, 0, "abcd", 0x07}}, {{5, 0, "AbcD", 0x07}},
         "\033[6HAbcD\033[1H"},
        {"a gap of another attribute is moved over", xterm(), {{5, 0, "a", 0x07}, {5, 1, "bc", 0x70}, {5, 3, "d", 0x07}},
         {{5, 0, "A", 0x07}, {5, 1, "bc", 0x70}, {5, 3, "D", 0x07}}, "\033[6HA\033[6;4HD\033[1H"},
        {"a long gap is moved over", xterm(), {}, {{5, 0, "A", 0x07}, {5, 6, "B", 0x07}}, "\033[6HA\033[6;7HB\033[1H"},
        {"the cursor shown as a block where it is", xterm(), {}, {}, "\033[?12;25h\033[4;5H", kScreenRows, 0, 0, kHome,
         {3, 4, CursorShape::Block}},
        {"the cursor shown as usual", named(), {}, {}, "<show><3,4>", kScreenRows, 0, 0, kHome,
         {3, 4, CursorShape::Normal}},
        {"the last cell of a terminal that scrolls on it is left alone", with(named(), false, 8, true), {},
         {{24, 78, "YZ", 0x07}}, "<24,78>Y<0,0>"},
        {"the last cell of one that does not is written", named(), {}, {{24, 78, "YZ", 0x07}}, "<24,78>YZ<0,0>"},
    };
    for (const TestCase& c : cases) expect_bytes(c);
}

// An 80 x 24 terminal shows the screen from its second row, or from its first.
TEST(TerminalWriter, TwentyFourRowView) {
    const std::vector<Text> two_rows = {{0, 0, "TOP", 0x07}, {1, 0, "ONE", 0x07}};
    // With the view starting at screen row 1, this cursor stands on the first terminal row, hence
    // the closing ESC[1H. In the same way screen row 24 lands on terminal row 23, sent as ESC[24H.
    const TerminalCursor on_row_2{1, 0, CursorShape::Hidden};
    const TestCase cases[] = {
        {"screen row 6 on terminal row 5", xterm(), {}, {{5, 0, "A", 0x07}}, "\033[5HA\033[1H", 24, 1, 1, on_row_2,
         on_row_2},
        {"the status line on the last terminal row", xterm(), {}, {{24, 0, "S", 0x07}}, "\033[24HS\033[1H", 24, 1, 1,
         on_row_2, on_row_2},
        {"the view moved up: every row is drawn again", xterm(), two_rows, two_rows, "TOP\033[2HONE\033[1H", 24, 1, 0,
         on_row_2, kHome},
    };
    for (const TestCase& c : cases) expect_bytes(c);
}

TEST(TerminalWriter, MonochromeAndLineDrawing) {
    // Without colour the attribute is read as on a monochrome adapter: bright is bold, 70 reverse,
    // 01 underlined and 00 blank. The last literal is split before its A, which would otherwise be
    // read as another hex digit of \xC4.
    const TestCase cases[] = {
        {"NO_COLOR: intensity only", with(xterm(), true), {}, {{0, 0, "X", 0x1F}}, "\033[1mX\033[1H"},
        {"NO_COLOR: 70h is reverse", with(xterm(), true), {}, {{0, 0, "X", 0x70}}, "\033[7mX\033[1H"},
        {"two colours: foreground 1 is underlined", with(xterm(), false, 2), {}, {{0, 0, "X", 0x01}},
         "\033[4mX\033[1H"},
        {"monochrome: the invisible attribute shows blanks", with(xterm(), true), {{0, 0, "X", 0x07}},
         {{0, 0, "X", 0x00}}, " \033[1H"},
        {"UTF-8: code page 437 as Unicode", xterm(), {}, {{1, 0, "\xC4", 0x07}}, "\033[2H\xE2\x94\x80\033[1H"},
        {"no UTF-8: the terminal's line drawing, else ASCII", named(false), {}, {{1, 0, "\xDA\xC4\xC4" "A", 0x07}},
         "<1,0>+<acs>QQ</acs>A<0,0>"},
    };
    for (const TestCase& c : cases) expect_bytes(c);

    EXPECT_FALSE(TerminalWriter(xterm()).mono());
    EXPECT_TRUE(TerminalWriter(with(xterm(), true)).mono());
    EXPECT_TRUE(TerminalWriter(with(xterm(), false, 2)).mono());
    TerminalCaps no_setab = xterm();
    // One background colour without a sequence is enough to make the writer monochrome, even with
    // eight colours reported.
    no_setab.setab[1].clear();
    EXPECT_TRUE(TerminalWriter(no_setab).mono());
}

}  // namespace
