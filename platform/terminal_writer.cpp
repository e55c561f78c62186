// The terminal writer: code page 437 mapped to Unicode (or to the terminal's line-drawing set when
// the locale is not UTF-8) and CGA attributes mapped to colours (monochrome terminals get reverse,
// bold and underline). Curses resets the attribute at the end of every update, so each typed
// character cost two colour changes and a reset; this writer leaves the attribute set instead.

#include "platform/terminal_writer.h"

#include <cstring>
#include <utility>

#include "platform/cp437.h"

namespace {

// CGA colour number to the terminal's (ANSI) colour number.
constexpr int kCgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Line-drawing glyphs by their VT100 names, used when the locale is not UTF-8; other non-ASCII
// characters fall back to a near ASCII one.
struct NarrowGlyph {
    char acs;       // VT100 line-drawing character, 0 for none
    char fallback;  // ASCII when the terminal has no line drawing
};

NarrowGlyph narrow_glyph(std::uint8_t ch) {
    switch (ch) {
    case 0xDA: case 0xD6: case 0xD5: case 0xC9: return {'l', '+'};
    case 0xBF: case 0xB7: case 0xB8: case 0xBB: return {'k', '+'};
    case 0xC0: case 0xD3: case 0xD4: case 0xC8: return {'m', '+'};
    case 0xD9: case 0xBD: case 0xBE: case 0xBC: return {'j', '+'};
    case 0xC4: case 0xCD: return {'q', '-'};
    case 0xB3: case 0xBA: return {'x', '|'};
    case 0xC3: case 0xCC: return {'t', '+'};
    case 0xB4: case 0xB9: return {'u', '+'};
    case 0xC2: case 0xCB: return {'w', '+'};
    case 0xC1: case 0xCA: return {'v', '+'};
    case 0xC5: case 0xCE: return {'n', '+'};
    case 0xDB: case 0xB2: return {'0', '#'};
    case 0xB0: case 0xB1: return {'a', ':'};
    case 0xFE: return {'~', 'o'};
    default: break;
    }
    if (ch >= 0x20 && ch < 0x7F) return {0, char(ch)};
    return {0, ch == 0 ? ' ' : '?'};
}

}  // namespace

TerminalWriter::TerminalWriter(TerminalCaps caps) : caps_(std::move(caps)) {
    if (caps_.utf8) {
        caps_.smacs.clear();
        caps_.rmacs.clear();
    } else {
        const std::string& acsc = caps_.acsc;
        for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) acs_map_[std::uint8_t(acsc[i]) & 0x7F] = acsc[i + 1];
    }
    mono_ = caps_.no_color || caps_.colors < 8 || caps_.setaf[1].empty() || caps_.setab[1].empty();
    if (mono_) {
        for (auto& s : caps_.setaf) s.clear();
        for (auto& s : caps_.setab) s.clear();
    }
    // A terminal that takes the ANSI forms gets one combined sequence per attribute change.
    ansi_ = caps_.bold == "\033[1m" && caps_.rev == "\033[7m" && caps_.smul == "\033[4m" &&
            (mono_ || (caps_.setaf[1] == "\033[31m" && caps_.setab[1] == "\033[41m"));
}

void TerminalWriter::start(int rows, int cols, std::string& out) {
    rows_ = rows;
    cols_ = cols;
    top_ = -1;
    clear_screen(out);
}

void TerminalWriter::put_notice(const char* text, std::string& out) {
    out += text;
    cur_col_ = -1;
}

void TerminalWriter::update(const Cell* screen, int top, TerminalCursor cursor, std::string& out) {
    if (top != top_) {
        // The view moved: every row is compared again with what the terminal shows.
        top_ = top;
        presented_valid_ = false;
    }
    const int shown_rows = rows_ < kScreenRows ? rows_ : kScreenRows;
    // What is unchanged since the last update is passed over row by row.
    if (presented_valid_ && cursor.shape == shown_cursor_ && cursor.row == cur_row_ && cursor.col == cur_col_ &&
        std::memcmp(screen, presented_, sizeof presented_) == 0)
        return;
    for (int t = 0; t < shown_rows; ++t) {
        const int r = t + top_;
        const std::size_t row_bytes = sizeof(Cell) * kScreenCols;
        if (presented_valid_ && std::memcmp(screen + r * kScreenCols, presented_ + r * kScreenCols, row_bytes) == 0)
            continue;
        for (int c = 0; c < kScreenCols; ++c) {
            Cell want = shown_form(screen[r * kScreenCols + c]);
            int i = t * kScreenCols + c;
            if (want == shown_[i]) continue;
            // Writing the last cell of a terminal that scrolls on it would lose the top row.
            if (t == rows_ - 1 && c == cols_ - 1 && caps_.scrolls_at_end) continue;
            move_to(t, c, out);
            put_cell(want, out);
            shown_[i] = want;
        }
    }
    std::memcpy(presented_, screen, sizeof presented_);
    presented_valid_ = true;
    if (cursor.shape != shown_cursor_) {
        out += cursor.shape == CursorShape::Hidden                          ? caps_.civis
               : cursor.shape == CursorShape::Block && !caps_.cvvis.empty() ? caps_.cvvis
                                                                             : caps_.cnorm;
        shown_cursor_ = cursor.shape;
    }
    int cr = cursor.row - top_;
    move_to(cr < 0 ? 0 : cr >= shown_rows ? shown_rows - 1 : cr, cursor.col, out);
}

// The cell as the terminal shows it: NUL shows as a blank, and monochrome's invisible attribute
// as blanks.
Cell TerminalWriter::shown_form(Cell cell) const {
    std::uint8_t ch = cell_char(cell), a = cell_attr(cell);
    if (ch == 0 || (mono_ && (a & 0x77) == 0)) ch = ' ';
    return make_cell(ch, a);
}

TerminalWriter::Look TerminalWriter::look_of(std::uint8_t a) const {
    Look l;
    if (mono_) {
        // Monochrome adapter: 70h reverse, 08h bright, foreground 1 underlined.
        l.reverse = (a & 0x70) == 0x70 && (a & 0x07) == 0;
        l.bold = (a & 0x08) != 0;
        l.underline = (a & 0x77) == 0x01;
        return l;
    }
    int fg = a & 0x07, bg = (a >> 4) & 0x07;
    // The intensity bit shows as bold, which terminals draw in the bright colour.
    l.bold = (a & 0x08) != 0;
    // Light grey on black is the terminal's own colours.
    if (!(fg == 7 && bg == 0)) {
        l.fg = kCgaToAnsi[fg];
        l.bg = kCgaToAnsi[bg];
    }
    return l;
}

void TerminalWriter::clear_screen(std::string& out) {
    if (acs_on_) out += caps_.rmacs;
    acs_on_ = false;
    out += caps_.sgr0;
    out += caps_.clear;
    look_ = Look{};
    cur_row_ = cur_col_ = 0;
    for (auto& c : shown_) c = make_cell(' ', 0x07);
    presented_valid_ = false;
}

// A rendition can only be switched off by resetting them all, after which the ones kept are set
// again.
void TerminalWriter::set_look(const Look& to, std::string& out) {
    if (to == look_) return;
    bool reset = (look_.bold && !to.bold) || (look_.reverse && !to.reverse) || (look_.underline && !to.underline) ||
                 (look_.fg >= 0 && to.fg < 0) || (look_.bg >= 0 && to.bg < 0);
    Look from = reset ? Look{} : look_;
    if (ansi_) {
        std::string p = reset ? "0" : "";
        auto add = [&p](int n) {
            if (!p.empty()) p += ';';
            p += std::to_string(n);
        };
        if (to.bold && !from.bold) add(1);
        if (to.underline && !from.underline) add(4);
        if (to.reverse && !from.reverse) add(7);
        if (to.fg != from.fg) add(30 + to.fg);
        if (to.bg != from.bg) add(40 + to.bg);
        out += "\033[";
        out += p;
        out += 'm';
    } else {
        if (reset) {
            out += caps_.sgr0;
            // sgr0 may also leave the line-drawing set.
            acs_on_ = false;
        }
        if (to.bold && !from.bold) out += caps_.bold;
        if (to.underline && !from.underline) out += caps_.smul;
        if (to.reverse && !from.reverse) out += caps_.rev;
        if (to.fg != from.fg) out += caps_.setaf[to.fg];
        if (to.bg != from.bg) out += caps_.setab[to.bg];
    }
    look_ = to;
}

// Puts the cursor at (r, c): not at all when it is there, by rewriting the few cells between when
// they are plain text of the current attribute, otherwise by a cursor move.
void TerminalWriter::move_to(int r, int c, std::string& out) {
    if (r == cur_row_ && c == cur_col_) return;
    if (r == cur_row_ && cur_col_ >= 0 && c > cur_col_ && c - cur_col_ <= 4) {
        bool plain = true;
        for (int k = cur_col_; k < c && plain; ++k) {
            Cell cell = shown_[r * kScreenCols + k];
            plain = cell_char(cell) >= 0x20 && cell_char(cell) < 0x7F && look_of(cell_attr(cell)) == look_;
        }
        if (plain) {
            if (acs_on_) {
                out += caps_.rmacs;
                acs_on_ = false;
            }
            for (int k = cur_col_; k < c; ++k) out += char(cell_char(shown_[r * kScreenCols + k]));
            cur_col_ = c;
            return;
        }
    }
    if (!ansi_) {
        if (caps_.cup) out += caps_.cup(r, c);
    } else {
        out += "\033[";
        out += std::to_string(r + 1);
        if (c > 0) {
            out += ';';
            out += std::to_string(c + 1);
        }
        out += 'H';
    }
    cur_row_ = r;
    cur_col_ = c;
}

void TerminalWriter::put_cell(Cell cell, std::string& out) {
    std::uint8_t ch = cell_char(cell);
    set_look(look_of(cell_attr(cell)), out);
    if (caps_.utf8) {
        if (ch >= 0x20 && ch < 0x7F) out += char(ch);
        else append_utf8(out, cp437_to_unicode(ch));
    } else {
        NarrowGlyph g = narrow_glyph(ch);
        char acs = g.acs ? acs_map_[std::uint8_t(g.acs)] : 0;
        if (acs) {
            if (!acs_on_) out += caps_.smacs;
            acs_on_ = true;
            out += acs;
        } else {
            if (acs_on_) out += caps_.rmacs;
            acs_on_ = false;
            out += g.fallback;
        }
    }
    // After the last column the cursor's place depends on the terminal: move it next time.
    if (++cur_col_ >= cols_) cur_col_ = -1;
}
