// Which rows of the 25-row screen a terminal shows. A terminal of 25 rows or more shows the whole
// screen at its top left. One of 24 rows shows 24 of them: normally rows 2 to 25 (the top edge of
// the frame is left out and the status line stays in view), and rows 1 to 24 while the cursor is
// on row 1 or the window opened last begins on row 1 and fits above row 25.
#pragma once

#include "platform/host.h"

// The smallest terminal the programs run in.
constexpr int kMinTermRows = kScreenRows - 1;
constexpr int kMinTermCols = kScreenCols;

// The first screen row (0-based) shown on the terminal's top row.
inline int view_top(int term_rows, const Host& screen) {
    if (term_rows >= kScreenRows) return 0;
    if (screen.cursor_visible()) {
        if (screen.cursor_row <= 0) return 0;
        if (screen.cursor_row >= kScreenRows - 1) return 1;
    }
    if (screen.window_top == 0 && screen.window_bottom >= 0 && screen.window_bottom < kScreenRows - 1) return 0;
    return 1;
}
