// The terminal writer: turns the screen the programs drew into the bytes that bring a terminal up
// to date with it, from what the terminal shows now. It has no terminal of its own: the terminal
// host gives it the capabilities read from terminfo and writes the bytes it produces.
//
// It remembers what the terminal shows: the cells, the attribute it is set to and where its cursor
// is. An update sends only the cells that changed, moves the cursor only where it is not already,
// and changes the attribute only where it differs, and it leaves the attribute set afterwards.
#pragma once

#include <functional>
#include <string>

#include "platform/host.h"

// What the writer needs to know of the terminal: its terminfo strings, already without padding,
// and the facts that choose the look. A string the terminal lacks is empty.
struct TerminalCaps {
    bool utf8 = true;             // the locale is UTF-8: characters are sent as Unicode
    bool no_color = false;        // the user asked for no colour (NO_COLOR)
    int colors = -1;              // the terminal's number of colours, -1 when it does not say
    bool scrolls_at_end = false;  // writing the last cell scrolls the screen (am without xenl)
    std::string sgr0, clear, civis, cnorm, cvvis, bold, rev, smul;
    std::string smacs, rmacs, acsc;  // the line-drawing set, used when the locale is not UTF-8
    std::string setaf[8], setab[8];  // the ANSI colours 0 to 7
    std::function<std::string(int row, int col)> cup;  // the cursor move, 0-based
};

// The cursor's look: hidden, the usual one, or the block of a cursor that starts at the top line.
enum class CursorShape { Unknown, Hidden, Normal, Block };

struct TerminalCursor {
    int row = 0, col = 0;  // on the screen (25 rows), not on the terminal
    CursorShape shape = CursorShape::Hidden;
};

class TerminalWriter {
public:
    TerminalWriter() = default;
    explicit TerminalWriter(TerminalCaps caps);

    // Colours cannot be shown: attributes become reverse, bold and underline (the PC's mode 7).
    bool mono() const { return mono_; }

    // Starts over on a terminal of rows x cols: clears it and forgets what it showed.
    void start(int rows, int cols, std::string& out);
    // Text written at the cursor from the top left of a cleared screen (a notice); where the
    // cursor ends up is not known afterwards.
    void put_notice(const char* text, std::string& out);
    // The terminal was handed to another program and taken back: its cursor's look is unknown.
    void forget_cursor_shape() { shown_cursor_ = CursorShape::Unknown; }

    // Brings the terminal up to date with the screen (kScreenRows x kScreenCols cells), whose row
    // `top` is shown on the terminal's top row, and with the cursor.
    void update(const Cell* screen, int top, TerminalCursor cursor, std::string& out);

private:
    // How a cell looks on the terminal: its colours (-1 for the terminal's own) and renditions.
    struct Look {
        int fg = -1, bg = -1;
        bool bold = false, reverse = false, underline = false;
        bool operator==(const Look&) const = default;
    };

    Cell shown_form(Cell cell) const;
    Look look_of(std::uint8_t a) const;
    void clear_screen(std::string& out);
    void set_look(const Look& to, std::string& out);
    void move_to(int r, int c, std::string& out);
    void put_cell(Cell cell, std::string& out);

    TerminalCaps caps_;
    bool mono_ = false;
    bool ansi_ = false;
    char acs_map_[128] = {};

    int rows_ = -1, cols_ = -1;
    int top_ = -1;  // the screen row shown on the terminal's top row
    bool acs_on_ = false;
    int cur_row_ = -1, cur_col_ = -1;
    CursorShape shown_cursor_ = CursorShape::Unknown;
    Look look_;
    Cell shown_[kScreenRows * kScreenCols] = {};      // what the terminal shows
    Cell presented_[kScreenRows * kScreenCols] = {};  // the screen as the last update found it
    bool presented_valid_ = false;
};
