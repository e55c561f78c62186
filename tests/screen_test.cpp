// The window stack and the text writer.

#include <gtest/gtest.h>

#include "platform/screen_view.h"
#include "tests/test_support.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace {

// The characters of n cells of a row, from an absolute column.
std::string cells(const Screen&, int row, int col, int n) {
    std::string out;
    for (int c = col; c < col + n; ++c) out += char(cell_char(screen_cell(c, row)));
    return out;
}

TEST(Windows, FramedWindowIsClampedOntoTheScreen) {
    struct Case {
        int col, row, width, height;
        int frame_left, frame_top, frame_right;
    } cases[] = {
        {1, 1, 10, 3, 1, 1, 12},    // column 1 / row 1 puts the interior at 2, 2
        {2, 2, 78, 1, 1, 1, 80},    // 78 wide: frame on columns 1 and 80
        {30, 2, 78, 1, 1, 1, 80},   // whatever column was asked for
        {3, 5, 76, 2, 3, 4, 80},    // right frame would fall on 79: moved to end on 80
        {70, 22, 20, 5, 59, 19, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "win_open(" << c.col << "," << c.row << "," << c.width << ")");
        Screen s;
        int h = win_open(c.col, c.row, c.width, c.height, kFrameSingle, "", 0x07, 0x07);
        ASSERT_GT(h, 0);
        EXPECT_EQ(cell_char(screen_cell(c.frame_left, c.frame_top)), 0xDA);
        EXPECT_EQ(cell_char(screen_cell(c.frame_right, c.frame_top)), 0xBF);
        const WindowRecord& w = toolkit().video.win[h];
        EXPECT_EQ(w.left, c.frame_left + 1);
        EXPECT_EQ(w.right, c.frame_right - 1);
    }
}

TEST(Windows, StackKeepsCoveredWindowsAndRepaintsOnClose) {
    Screen s;
    int a = win_open(5, 5, 20, 5, kFrameSingle, "A", 0x07, 0x07);
    win_print_at(1, 1, "first");
    int b = win_open(10, 7, 20, 5, kFrameSingle, "B", 0x07, 0x70);
    win_print_at(1, 1, "second");
    int c = win_open(40, 2, 10, 2, kFrameSingle, "", 0x07, 0x07);
    win_print_at(1, 1, "third");
    // Text written into a covered window goes to its saved image...
    win_puts(a, 1, 2, "hidden");
    EXPECT_FALSE(s.host.screen_contains("hidden"));
    // ...closing the middle window repaints what it covered, and the others stay.
    EXPECT_EQ(win_close(b), 0);
    EXPECT_FALSE(s.host.screen_contains("second"));
    EXPECT_TRUE(s.host.screen_contains("first"));
    EXPECT_TRUE(s.host.screen_contains("third"));
    // Raising the covered window shows the text written while it was covered.
    EXPECT_EQ(win_show(a), a);
    EXPECT_TRUE(s.host.screen_contains("hidden"));
    EXPECT_EQ(toolkit().video.current, a);
    // Window 0 and handles not open.
    EXPECT_EQ(win_close(0), 6);
    EXPECT_EQ(win_show(0), 6);
    EXPECT_EQ(win_close(b), -1);
    EXPECT_EQ(win_show(b), -1);
    EXPECT_EQ(win_close_top(), 0);
    EXPECT_EQ(win_close_top(), 0);
    EXPECT_EQ(win_close_top(), 2);
    EXPECT_FALSE(s.host.screen_contains("third"));
    (void)c;
}

// A 24-row terminal shows rows 2 to 25 unless the cursor or the window opened last needs row 1;
// the host learns that window's rows from the stack as it changes.
TEST(Windows, TwentyFourRowViewFollowsTheCursorAndTheTopWindow) {
    Screen s;
    s.host.set_cursor_pos(5, 10);
    EXPECT_EQ(view_top(25, s.host), 0);
    EXPECT_EQ(view_top(40, s.host), 0);
    EXPECT_EQ(view_top(24, s.host), 1);
    s.host.set_cursor_pos(0, 10);
    EXPECT_EQ(view_top(24, s.host), 0);
    s.host.set_cursor_shape(32, 0);  // hidden: the cursor needs no row
    EXPECT_EQ(view_top(24, s.host), 1);

    int menu = win_open(2, 2, 20, 10, kFrameSingle, "", 0x07, 0x07);  // frame on row 1
    EXPECT_EQ(s.host.window_top, 0);
    EXPECT_EQ(s.host.window_bottom, 11);
    EXPECT_EQ(view_top(24, s.host), 0);
    int box = win_open(10, 22, 20, 4, nullptr, "", 0x07, 0x07);  // rows 22 to 25
    EXPECT_EQ(s.host.window_top, 21);
    EXPECT_EQ(s.host.window_bottom, 24);
    EXPECT_EQ(view_top(24, s.host), 1);
    s.host.set_cursor_pos(0, 3);
    s.host.set_cursor_shape(6, 7);
    EXPECT_EQ(view_top(24, s.host), 0);  // the cursor comes first
    win_close(box);
    s.host.set_cursor_pos(24, 3);
    s.host.set_cursor_shape(6, 7);
    EXPECT_EQ(view_top(24, s.host), 1);
    s.host.set_cursor_shape(32, 0);
    EXPECT_EQ(view_top(24, s.host), 0);  // the menu again
    win_close(menu);
    EXPECT_EQ(s.host.window_top, -1);
    s.host.set_cursor_pos(3, 3);
    EXPECT_EQ(view_top(24, s.host), 1);
}

TEST(Windows, HandlesAreReusedLastFreedFirstAndTheStackIsBounded) {
    Screen s;
    int a = win_open(1, 1, 5, 1, kFrameSingle, "", 7, 7);
    int b = win_open(1, 1, 5, 1, kFrameSingle, "", 7, 7);
    win_close(a);
    int c = win_open(1, 1, 5, 1, kFrameSingle, "", 7, 7);
    EXPECT_EQ(c, a);
    (void)b;
    Screen fresh;
    for (int i = 0; i < kMaxWindows; ++i) ASSERT_GT(win_open(1, 1, 5, 1, kFrameSingle, "", 7, 7), 0);
    EXPECT_EQ(win_open(1, 1, 5, 1, kFrameSingle, "", 7, 7), -1);
}

TEST(Windows, WriterWrapsAndScrolls) {
    Screen s;
    win_open(10, 10, 5, 2, kFrameSingle, "", 7, 7);
    int col = 4, row = 1;
    win_write(col, row, "abcdef");  // "ab" ends row 1, "cdef" row 2
    EXPECT_EQ(cells(s, 10, 10, 5), "   ab");
    EXPECT_EQ(cells(s, 11, 10, 5), "cdef ");
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 5);
    col = 1, row = 2;
    win_write(col, row, "12345XY");  // past the last line: scrolls
    EXPECT_EQ(cells(s, 10, 10, 5), "12345");
    EXPECT_EQ(cells(s, 11, 10, 5), "XY   ");
}

TEST(Windows, HighlightCapitalsAndAttributes) {
    Screen s;
    toolkit().video.highlight_caps = true;
    win_open(1, 1, 10, 1, kFrameSingle, "", 0x07, 0x07);
    win_print_at(1, 1, "eXit");
    EXPECT_EQ(cell_attr(screen_cell(2, 2)), 0x07);
    EXPECT_EQ(cell_attr(screen_cell(3, 2)), 0x0F);
}

TEST(Windows, MovesStopAtTheScreenEdge) {
    Screen s;
    int h = win_open(2, 4, 78, 8, kFrameSingle, "T", 7, 7);
    win_print_at(1, 1, "moving");
    for (int i = 0; i < 14; ++i) win_move_down(h, 1);
    EXPECT_EQ(toolkit().video.win[h].bottom + 1, 25);  // bottom frame on the last row
    EXPECT_NE(s.row(25).find("└"), std::string::npos);
    EXPECT_NE(s.row(17).find("moving"), std::string::npos);
    for (int i = 0; i < 30; ++i) win_move_up(h, 1);
    EXPECT_EQ(toolkit().video.win[h].top - 1, 1);
}

TEST(Windows, CursorShapesPerMode) {
    struct Case {
        int mode, type, start, end;
    } cases[] = {{3, 1, 6, 7}, {3, 2, 0, 7}, {3, 0, 16, 0}, {7, 1, 11, 12}, {7, 2, 0, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " type " << c.type);
        Screen s(c.mode);
        cursor_type(c.type);
        EXPECT_EQ(s.host.cursor_start, c.start);
        EXPECT_EQ(s.host.cursor_end, c.end);
    }
}

TEST(Windows, DeferredDrawingAppearsAtOnce) {
    Screen s;
    screen_defer(1);
    win_open(5, 5, 10, 2, kFrameSingle, "", 7, 7);
    win_print_at(1, 1, "later");
    EXPECT_FALSE(s.host.screen_contains("later"));
    screen_defer(0);
    EXPECT_TRUE(s.host.screen_contains("later"));
}

TEST(Windows, ScrollingMovesTheWindowCursor) {
    Screen s;
    win_open(1, 1, 10, 5, kFrameSingle, "", 7, 7);
    win_print_at(1, 4, "x");
    win_scroll_up(2);
    EXPECT_EQ(toolkit().video.win[toolkit().video.current].cursor_row, 2);
    win_scroll_down(10);
    EXPECT_EQ(toolkit().video.win[toolkit().video.current].cursor_row, 5);  // kept inside the window
}

}  // namespace
