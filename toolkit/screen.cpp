// The text screen and its window stack.
//
// Cells are written into a drawing surface: the host's video memory, an off-screen copy of it
// (screen_defer, win_redraw_all) or a covered window's saved image (win_redirect). Every window on
// the stack except the top one keeps a saved image of itself; the top window's picture is the screen.

#include "toolkit/screen.h"

#include <algorithm>
#include <cstring>

#include "toolkit/kbd.h"
#include "toolkit/toolkit.h"

namespace {

// All window functions below share this one state. The surface, rows, cols, region and current
// window belong together: code that swaps one of them has to swap or restore the others it depends
// on.
VideoState& V() { return toolkit().video; }

// Also the size of win_write's cell buffer, so longer texts are cut there rather than split into
// several writes.
constexpr int kMaxWrite = 499;  // longest text a single write puts out

// Writes cells into the surface at an absolute 1-based position (no clipping beyond the surface).
// On a colour adapter of the PC these copies waited for the vertical retrace to avoid snow; this
// host has no snow, so the copy is direct.
void video_copy(Cell* to, const Cell* from, int n) { std::memcpy(to, from, sizeof(Cell) * std::size_t(n)); }

// The row stride is V().cols, so the surface pointer and cols must describe the same buffer. With
// 80 columns, column 1 of row 2 is cell 80. Nothing is range-checked here; callers clip first.
Cell* surface_at(int col, int row) { return V().surface + (row - 1) * V().cols + (col - 1); }

// Takes 1-based column and row; the host wants them 0-based with the row first.
void place_hw_cursor(int abs_col, int abs_row) {
    if (V().host) V().host->set_cursor_pos(abs_row - 1, abs_col - 1);
}

void set_hw_shape(int start, int end) {
    if (V().host) V().host->set_cursor_shape(start, end);
}

// The hardware cursor goes to the current window's recorded position and shape.
void restore_cursor_from_record(int h) {
    // The record may lie outside the window, because win_gotoxy stores what it is given and a
    // write can end one column past the edge. The clamp applies to the hardware cursor and leaves
    // the record alone.
    const WindowRecord& w = V().win[h];
    int col = std::clamp(w.left + w.cursor_col - 1, w.left, w.right);
    int row = std::clamp(w.top + w.cursor_row - 1, w.top, w.bottom);
    place_hw_cursor(col, row);
    set_hw_shape(w.cursor_start, w.cursor_end);
}

struct Area {
    int left, top, width, height;
};

// The window's area on the screen, frame included.
Area window_area(const WindowRecord& w) {
    // The record holds the interior, so a frame adds one cell on each side: left 10 and right 64
    // give an area starting at column 9 that is 57 wide.
    int f = w.framed ? 1 : 0;
    return {w.left - f, w.top - f, w.right - w.left + 1 + 2 * f, w.bottom - w.top + 1 + 2 * f};
}

// stack[0] is the full-screen window 0 and count is the number of windows opened above it, so this
// is valid even when none is open.
int top_handle() { return V().stack[V().count]; }

// Makes h's interior, without the frame, the target of window-relative writes. Call it after count
// and the stack are up to date, since the host is told about the top window, which need not be h.
void make_region(int h) {
    const WindowRecord& w = V().win[h];
    V().region = {w.top, w.bottom, w.left, w.right};
    // The host learns where the top window lies, so that a shorter view can keep it whole.
    if (Host* host = V().host) {
        if (V().count == 0) {
            host->window_top = host->window_bottom = -1;
        } else {
            Area a = window_area(V().win[top_handle()]);
            // Converts to 0-based rows, both inclusive: a framed window with interior rows 5 to 10
            // covers rows 4 to 11 and is reported as 3 to 10.
            host->window_top = a.top - 1;
            host->window_bottom = a.top + a.height - 2;
        }
    }
}

// Looks no further than count, because the entries beyond it are handles free for reuse. -1
// therefore means that h is not open.
int stack_index(int h) {
    for (int i = 0; i <= V().count; ++i)
        if (V().stack[i] == h) return i;
    return -1;
}

// Needs a saved image of the window's full area. Rows off the surface are skipped, while columns
// rely on win_open and the move functions having kept the window within the width.
void paint_image(const WindowRecord& w) {
    Area a = window_area(w);
    for (int r = 0; r < a.height; ++r) {
        int row = a.top + r;
        if (row < 1 || row > V().rows) continue;
        video_copy(surface_at(a.left, row), &w.image[std::size_t(r * a.width)], a.width);
    }
}

// col and row are the top left corner of the frame itself; width and height are those of the
// interior. The frame string holds, in order, the corners top left, top right, bottom left and
// bottom right, then the horizontal and the vertical character.
void draw_frame(int col, int row, int width, int height, const char* frame, const char* title,
                std::uint8_t attr) {
    std::uint8_t saved = V().attr;
    V().attr = attr;
    auto put = [&](int c, int r, std::uint8_t ch) {
        if (c >= 1 && c <= V().cols && r >= 1 && r <= V().rows) *surface_at(c, r) = make_cell(ch, attr);
    };
    auto f = [&](int i) { return std::uint8_t(frame[i]); };
    put(col, row, f(0));
    for (int i = 1; i <= width; ++i) put(col + i, row, f(4));
    put(col + width + 1, row, f(1));
    std::size_t tlen = title ? std::strlen(title) : 0;
    // A title wider than the interior is left out entirely instead of being cut.
    if (tlen > 0 && int(tlen) <= width) {
        for (std::size_t i = 0; i < tlen; ++i) {
            std::uint8_t ch = std::uint8_t(title[i]);
            // Bit 0x08 is the intensity bit of a text attribute: a capital in 0x07 is drawn in
            // 0x0F.
            std::uint8_t a = (V().highlight_caps && ch >= 'A' && ch <= 'Z') ? std::uint8_t(attr | 0x08) : attr;
            if (col + 1 + int(i) <= V().cols) *surface_at(col + 1 + int(i), row) = make_cell(ch, a);
        }
    }
    for (int r = 1; r <= height; ++r) {
        put(col, row + r, f(5));
        put(col + width + 1, row + r, f(5));
    }
    put(col, row + height + 1, f(2));
    for (int i = 1; i <= width; ++i) put(col + i, row + height + 1, f(4));
    put(col + width + 1, row + height + 1, f(3));
    V().attr = saved;
}

// The present top window copies its area into its saved image.
void win_save_top() {
    // Works on current, not on top_handle(), so current must be the window whose picture is on the
    // surface. Callers saving another window switch current around the call.
    WindowRecord& w = V().win[V().current];
    Area a = window_area(w);
    w.image.resize(std::size_t(a.width * a.height));
    for (int r = 0; r < a.height; ++r)
        video_copy(&w.image[std::size_t(r * a.width)], surface_at(a.left, a.top + r), a.width);
}

// Recomposes the screen from the saved images of every window on the stack, off-screen, and shows
// the result in one copy.
void win_redraw_all() {
    int top = top_handle();
    // An image already present is taken as it is: win_close_top and move_window rely on this,
    // since the surface then still shows the closed window or the old position.
    if (!V().win[top].has_image()) {
        int cur = V().current;
        V().current = top;
        win_save_top();
        V().current = cur;
    }
    std::vector<Cell> block(std::size_t(V().rows * V().cols));
    Cell* target = V().surface;
    V().surface = block.data();
    // Painted from the bottom of the stack upwards, so higher windows cover lower ones. Window 0
    // comes first and fills the whole block.
    for (int i = 0; i <= V().count; ++i) paint_image(V().win[V().stack[i]]);
    // The top window's picture lives on the surface again. An image left here would be taken for
    // current by the next redraw and bring back old contents.
    V().win[top].image.clear();
    V().win[top].image.shrink_to_fit();
    V().surface = target;
    // The target may itself be the off-screen copy of screen_defer, in which case the screen
    // changes when the deferral ends.
    video_copy(target, block.data(), V().rows * V().cols);
    if (V().cursor_follow) restore_cursor_from_record(top);
}

int interior_width() { return V().region.right - V().region.left + 1; }
int interior_height() { return V().region.bottom - V().region.top + 1; }

std::uint8_t cell_attr_for(std::uint8_t ch) {
    if (V().highlight_caps && ch >= 'A' && ch <= 'Z') return std::uint8_t(V().attr | 0x08);
    return V().attr;
}

void move_window(int h, int drow, int dcol) {
    if (stack_index(h) < 0) return;
    bool is_top = (h == top_handle());
    // The top window's picture has to be captured at its old position, before the coordinates
    // change. A covered window already has its image, which does not depend on its position.
    if (is_top) {
        int cur = V().current;
        V().current = h;
        win_save_top();
        V().current = cur;
    }
    WindowRecord& w = V().win[h];
    w.top += drow;
    w.bottom += drow;
    w.left += dcol;
    w.right += dcol;
    win_redraw_all();
    if (is_top) {
        w.image.clear();
        // The region still holds the old coordinates. When a covered window moves, the top
        // window's region stays right and is not touched.
        make_region(h);
        if (V().cursor_follow) restore_cursor_from_record(h);
    }
}

}  // namespace

// Has to run before win_init, which uses the normal attribute, the count and the screen size state
// set here. Without a host the surface is null.
void video_init() {
    VideoState& v = V();
    v.mode = v.host ? v.host->video_mode() : 3;
    // Modes 0 and 1 are the 40-column modes; a terminal always shows 80 columns, so the mode the
    // host reports is already 3 (colour) or 7 (monochrome).
    v.normal = 0x07;
    v.reverse = 0x70;
    v.attr = v.normal;
    v.surface = v.host ? v.host->vram : nullptr;
    v.rows = kScreenRows;
    v.cols = kScreenCols;
    v.cursor_follow = true;
    v.highlight_caps = false;
    v.count = 0;
    v.current = 0;
    v.region = Region{};
}

void video_shadow_query() {
    // Multitaskers of the PC could hand each program a shadow video buffer; every host here gives
    // the program video memory of its own already, so the surface stays as it is.
}

// Sets up window 0, the unframed full screen at the bottom of the stack, and takes over the host's
// cursor, converting its 0-based position to 1-based.
void win_init() {
    VideoState& v = V();
    WindowRecord& w = v.win[0];
    w = WindowRecord{};
    w.framed = false;
    w.top = 1, w.bottom = kScreenRows, w.left = 1, w.right = kScreenCols;
    w.attr = v.normal;
    if (v.host) {
        w.cursor_col = v.host->cursor_col + 1;
        w.cursor_row = v.host->cursor_row + 1;
        w.cursor_start = v.host->cursor_start;
        w.cursor_end = v.host->cursor_end;
    }
    // The stack is a permutation of the handles: entries 0 to count are open, from bottom to top,
    // and the rest are free. win_open takes its handle from the first free entry.
    for (int i = 0; i <= kMaxWindows; ++i) v.stack[i] = i;
    make_region(0);
}

// col, row, width and height describe the interior; a null or empty frame string means no frame.
// Size and position are adjusted to fit the screen, and -1 is returned when kMaxWindows windows
// are already open.
int win_open(int col, int row, int width, int height, const char* frame, const char* title,
             std::uint8_t frame_attr, std::uint8_t text_attr) {
    VideoState& v = V();
    if (v.count == kMaxWindows) return -1;
    bool framed = frame && frame[0];
    if (framed) {
        col = std::max(col, 2);
        row = std::max(row, 2);
        width = std::min(width, v.cols - 2);
        height = std::min(height, v.rows - 2);
        // Leaves room for the right border: 55 columns asked for at column 40 move to column 25,
        // which puts the border in column 80.
        if (col + width + 2 > v.cols) col = v.cols - width;
        if (row + height + 1 > v.rows) row = v.rows - height;
    } else {
        col = std::max(col, 1);
        row = std::max(row, 1);
        width = std::min(width, v.cols);
        height = std::min(height, v.rows);
        if (col + width > v.cols) col = v.cols - width + 1;
        if (row + height > v.rows) row = v.rows - height + 1;
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    int h = v.stack[v.count + 1];
    // The window about to be covered must be saved before the frame is drawn over it, and while
    // current still names it.
    win_save_top();
    ++v.count;
    v.current = h;
    v.region = Region{};
    WindowRecord& w = v.win[h];
    w = WindowRecord{};
    w.framed = framed;
    if (framed) draw_frame(col - 1, row - 1, width, height, frame, title, frame_attr);
    v.attr = text_attr;
    w.attr = text_attr;
    w.top = row;
    w.bottom = row + height - 1;
    w.left = col;
    w.right = col + width - 1;
    make_region(h);
    cursor_type(1);
    // Comes last because clearing fills the region with the record's attribute and homes the
    // cursor, so region, attribute and current must be set.
    if (width > 0 && height > 0) win_clear();
    return h;
}

int win_open_centred(int width, int height, const char* frame, const char* title, std::uint8_t frame_attr,
                     std::uint8_t text_attr) {
    return win_open(kScreenCols / 2 - width / 2, kScreenRows / 2 - height / 2, width, height, frame, title,
                    frame_attr, text_attr);
}

// Returns 2 when just window 0 is left. The closed handle stays in the entry above count, so the
// next win_open reuses it.
int win_close_top() {
    VideoState& v = V();
    if (v.count == 0) return 2;
    int closed = top_handle();
    v.win[closed].image.clear();
    --v.count;
    int h = top_handle();
    v.current = h;
    make_region(h);
    v.attr = v.win[h].attr;
    // The new top window still has the image saved when it was covered, so the redraw restores it
    // from there and not from the screen.
    win_redraw_all();
    return 0;
}

int win_close(int h) {
    VideoState& v = V();
    if (h == 0) return 6;
    int idx = (h > 0 && h <= kMaxWindows) ? stack_index(h) : -1;
    if (idx < 0) return -1;
    if (idx == v.count) return win_close_top();
    win_save_top();
    // Closes the gap and parks h as the first free handle. With stack 0,1,2,3 and count 3, closing
    // 1 gives 0,2,3,1 and count 2.
    for (int i = idx; i < v.count; ++i) v.stack[i] = v.stack[i + 1];
    v.stack[v.count] = h;
    v.win[h].image.clear();
    --v.count;
    win_redraw_all();
    return 0;
}

// Brings a covered window to the top and makes it current. Returns h, also when it is on top
// already, 6 for window 0 and -1 for a handle that is not open.
int win_show(int h) {
    VideoState& v = V();
    if (h == 0) return 6;
    int idx = (h > 0 && h <= kMaxWindows) ? stack_index(h) : -1;
    if (idx < 0) return -1;
    if (idx == v.count) return h;
    win_save_top();
    for (int i = idx; i < v.count; ++i) v.stack[i] = v.stack[i + 1];
    v.stack[v.count] = h;
    WindowRecord& w = v.win[h];
    // Raising a window uncovers nothing, so painting its image over the screen is enough and no
    // full redraw is needed.
    paint_image(w);
    v.current = h;
    w.image.clear();
    make_region(h);
    v.attr = w.attr;
    if (v.cursor_follow) restore_cursor_from_record(h);
    return h;
}

// A toggle: the first call points writes at h's saved image, the next one restores the previous
// state whatever its argument. It does not nest. The image must not be resized in between, as the
// surface points into it.
void win_redirect(int h) {
    VideoState& v = V();
    auto& r = v.redirect;
    if (r.active) {
        v.cursor_follow = r.follow;
        v.surface = r.surface;
        v.current = r.current;
        v.rows = r.rows;
        v.cols = r.cols;
        v.region = r.region;
        r.active = false;
        return;
    }
    if (h < 0 || h > kMaxWindows || !v.win[h].has_image()) return;
    // The text attribute is not among the saved values, so redirected text is written in the
    // attribute in force, not in the one recorded for h.
    r = {true, v.cursor_follow, v.surface, v.current, v.rows, v.cols, v.region};
    WindowRecord& w = v.win[h];
    Area a = window_area(w);
    // The hardware cursor stays with the visible window; cursor moves go to h's record alone.
    v.cursor_follow = false;
    v.current = h;
    v.surface = w.image.data();
    v.rows = a.height;
    v.cols = a.width;
    int f = w.framed ? 1 : 0;
    // Coordinates now count from the image's own corner: a framed image 57 wide and 11 high has
    // its interior in columns 2 to 56 and rows 2 to 10.
    v.region = {1 + f, a.height - f, 1 + f, a.width - f};
}

void win_puts(int h, int col, int row, std::string_view text) {
    VideoState& v = V();
    // A handle that is out of range, such as the -1 of a failed win_open, or that has no image
    // falls through to a write in the current window.
    if (h >= 0 && h <= kMaxWindows && h != top_handle() && v.win[h].has_image()) {
        win_redirect(h);
        win_print_at(col, row, text);
        win_redirect(h);
    } else {
        win_print_at(col, row, text);
    }
}

// Moves by at most the distance to the screen's edge, frame included: with the border on row 4, a
// move of 10 becomes 3. The other three directions limit n in the same way.
void win_move_up(int h, int n) {
    if (stack_index(h) < 0) return;
    const WindowRecord& w = V().win[h];
    int edge = w.top - (w.framed ? 1 : 0);
    if (edge <= 1) return;
    if (edge - n < 1) n = edge - 1;
    move_window(h, -n, 0);
}

void win_move_down(int h, int n) {
    if (stack_index(h) < 0) return;
    const WindowRecord& w = V().win[h];
    int edge = w.bottom + (w.framed ? 1 : 0);
    if (edge >= V().rows) return;
    if (edge + n > V().rows) n = V().rows - edge;
    move_window(h, n, 0);
}

void win_move_left(int h, int n) {
    if (stack_index(h) < 0) return;
    const WindowRecord& w = V().win[h];
    int edge = w.left - (w.framed ? 1 : 0);
    if (edge - n < 1) n = edge - 1;
    if (n <= 0) return;
    move_window(h, 0, -n);
}

void win_move_right(int h, int n) {
    if (stack_index(h) < 0) return;
    const WindowRecord& w = V().win[h];
    int edge = w.right + (w.framed ? 1 : 0);
    if (edge >= V().cols) return;
    if (edge + n > V().cols) n = V().cols - edge;
    move_window(h, 0, n);
}

// Writes from col, row in the current region, wrapping at the right edge and scrolling at the
// bottom, and hands back the position after the text. Control characters are not interpreted but
// stored as cells. The cursor is left to the caller.
void win_write(int& col, int& row, std::string_view text) {
    int width = interior_width(), height = interior_height();
    if (width <= 0 || height <= 0) return;
    if (row > height) {
        row = height;
        win_scroll_up(1);
    }
    if (col > width) col = width;
    const Region& g = V().region;
    int ac = std::clamp(g.left + col - 1, g.left, g.right);
    int ar = std::clamp(g.top + row - 1, g.top, g.bottom);
    int start_row = std::clamp(row, 1, height);
    int n = std::min<int>(int(text.size()), kMaxWrite);
    // An empty text just brings the position inside the window.
    if (n == 0) {
        col = ac - g.left + 1;
        row = start_row;
        return;
    }
    Cell cells[kMaxWrite];
    for (int i = 0; i < n; ++i) {
        std::uint8_t ch = std::uint8_t(text[std::size_t(i)]);
        cells[i] = make_cell(ch, cell_attr_for(ch));
    }
    int line_changes = 0;
    int i = 0;
    int c = ac;
    for (;;) {
        // Each pass copies what fits on the line. In a window 10 wide, 12 characters from column 8
        // go out as 3 and then 9, ending at column 10 of the next row.
        int room = g.right - c + 1;
        int take = std::min(room, n - i);
        video_copy(surface_at(c, ar), cells + i, take);
        i += take;
        c += take;
        if (i >= n) break;
        ++line_changes;
        c = g.left;
        if (ar == g.bottom) {
            // The scroll makes the bottom line free, so the text goes on in the same screen row.
            win_scroll_up(1);
        } else {
            ++ar;
        }
    }
    row = start_row + line_changes;
    col = c - g.left + 1;
    // A text that ends exactly at the right edge moves on to the next row, except on the last one:
    // there col stays at width + 1, so filling the bottom line does not scroll the window.
    if (col > width && row < height) {
        col = 1;
        ++row;
    }
}

void win_print_at(int col, int row, std::string_view text) {
    win_write(col, row, text);
    win_gotoxy(col, row);
}

void win_print(std::string_view text) {
    int col, row;
    win_wherexy(col, row);
    win_print_at(col, row, text);
}

// Goes through win_write with its own copies of col and row, so the cursor is not placed after the
// blanks. The attribute and the capitals flag are changed for the write and put back.
void win_blank(int col, int row, int n, std::uint8_t attr) {
    n = std::clamp(n, 0, kMaxWrite);
    std::uint8_t saved = V().attr;
    bool caps = V().highlight_caps;
    V().attr = attr;
    V().highlight_caps = false;
    win_write(col, row, std::string(std::size_t(n), ' '));
    V().attr = saved;
    V().highlight_caps = caps;
}

// Blank lines take the current window's recorded attribute, not the attribute in force for text.
// The cursor record follows the text, but the hardware cursor is not moved.
void win_scroll_up(int n) {
    if (n <= 0) return;
    VideoState& v = V();
    const Region& g = v.region;
    int width = interior_width(), height = interior_height();
    if (width <= 0 || height <= 0) return;
    WindowRecord& w = v.win[v.current];
    Cell blank = make_cell(' ', w.attr);
    if (n < height) {
        for (int r = 0; r < height - n; ++r)
            video_copy(surface_at(g.left, g.top + r), surface_at(g.left, g.top + r + n), width);
    }
    for (int r = std::max(0, height - n); r < height; ++r) std::fill_n(surface_at(g.left, g.top + r), width, blank);
    if (w.cursor_row <= n) {
        w.cursor_col = 1;
        w.cursor_row = 1;
    } else {
        w.cursor_row -= n;
    }
}

void win_scroll_down(int n) {
    if (n <= 0) return;
    VideoState& v = V();
    const Region& g = v.region;
    int width = interior_width(), height = interior_height();
    if (width <= 0 || height <= 0) return;
    WindowRecord& w = v.win[v.current];
    Cell blank = make_cell(' ', w.attr);
    if (n < height) {
        // From the bottom up, the reverse of win_scroll_up, because here the lines below are the
        // ones overwritten.
        for (int r = height - 1; r >= n; --r)
            video_copy(surface_at(g.left, g.top + r), surface_at(g.left, g.top + r - n), width);
    }
    for (int r = 0; r < std::min(n, height); ++r) std::fill_n(surface_at(g.left, g.top + r), width, blank);
    // The cursor moves down with the text and stays inside the window.
    w.cursor_row = std::min(w.cursor_row + n, height);
}

void win_clear() {
    // Scrolling by more than the height copies no line and blanks the whole interior.
    win_scroll_up(interior_height() + 1);
    win_gotoxy(1, 1);
}

void win_gotoxy(int col, int row) {
    VideoState& v = V();
    WindowRecord& w = v.win[v.current];
    w.cursor_col = col;
    w.cursor_row = row;
    if (v.cursor_follow) {
        const Region& g = v.region;
        place_hw_cursor(std::clamp(g.left + col - 1, g.left, g.right), std::clamp(g.top + row - 1, g.top, g.bottom));
    }
}

// While the cursor is followed, the answer comes from the hardware cursor: host column 11 with the
// region starting at 10 gives column 3. Otherwise, as in a redirect or a deferral, the record is
// the position that counts, since the hardware cursor stands still.
void win_wherexy(int& col, int& row) {
    VideoState& v = V();
    if (!v.cursor_follow) {
        const WindowRecord& w = v.win[v.current];
        col = w.cursor_col;
        row = w.cursor_row;
        return;
    }
    int hc = v.host ? v.host->cursor_col + 1 : 1;
    int hr = v.host ? v.host->cursor_row + 1 : 1;
    col = hc - v.region.left + 1;
    row = hr - v.region.top + 1;
}

void cursor_type(int t) {
    bool mono = V().mode == 7;
    switch (t) {
    // A start line beyond the end line is the usual PC way to show no cursor. Mode 7 gets higher
    // line numbers because its characters are taller.
    case 0: cursor_shape(16, 0); break;
    case 2: cursor_shape(0, mono ? 14 : 7); break;
    default: cursor_shape(mono ? 11 : 6, mono ? 12 : 7); break;
    }
}

void cursor_shape(int start, int end) {
    WindowRecord& w = V().win[V().current];
    // Recorded even when the cursor is not followed, so that restore_cursor_from_record can apply
    // the shape later.
    w.cursor_start = start;
    w.cursor_end = end;
    if (V().cursor_follow) set_hw_shape(start, end);
}

void cursor_shape_read(int& start, int& end) {
    if (V().host) {
        start = V().host->cursor_start;
        end = V().host->cursor_end;
    } else {
        start = 6, end = 7;
    }
}

// Not counted: a second call with on changes nothing and a single off ends the deferral. Because
// win_redirect also replaces the surface and cursor_follow, the two may be nested but not
// interleaved.
void screen_defer(int on) {
    VideoState& v = V();
    if (on) {
        if (v.deferred) return;
        v.deferred = true;
        v.defer_saved_follow = v.cursor_follow;
        v.cursor_follow = false;
        v.defer_saved_surface = v.surface;
        // The copy starts with the present picture, since the whole of it is copied back at the
        // end, including cells nobody drew on.
        v.defer_copy.assign(v.surface, v.surface + v.rows * v.cols);
        v.surface = v.defer_copy.data();
    } else {
        if (!v.deferred) return;
        v.deferred = false;
        v.surface = v.defer_saved_surface;
        video_copy(v.surface, v.defer_copy.data(), v.rows * v.cols);
        v.cursor_follow = v.defer_saved_follow;
        if (v.cursor_follow) restore_cursor_from_record(v.current);
        v.defer_copy.clear();
        v.defer_copy.shrink_to_fit();
    }
}

// Replaces characters and keeps each cell's attribute. It neither wraps nor scrolls nor moves the
// cursor; text beyond the right edge is cut, and a start left of the window writes nothing.
void win_put_chars(int col, int row, const char* chars, int n) {
    const Region& g = V().region;
    int r = g.top + row - 1;
    if (r < g.top || r > g.bottom) return;
    for (int i = 0; i < n; ++i) {
        int c = g.left + col - 1 + i;
        if (c < g.left || c > g.right) break;
        Cell* cell = surface_at(c, r);
        *cell = make_cell(std::uint8_t(chars[i]), cell_attr(*cell));
    }
}

// Writes straight into the host's video memory at the hardware cursor, past the window stack, its
// region and any deferral. The windows' cursor records are not updated, and positions are 0-based.
void con_puts(std::string_view text) {
    VideoState& v = V();
    Host* host = v.host;
    if (!host) return;
    int r = host->cursor_row, c = host->cursor_col;
    auto scroll = [&] {
        // Source and destination overlap, so this needs memmove rather than memcpy.
        std::memmove(host->vram, host->vram + kScreenCols, sizeof(Cell) * kScreenCols * (kScreenRows - 1));
        std::fill_n(host->vram + kScreenCols * (kScreenRows - 1), kScreenCols, make_cell(' ', 0x07));
    };
    for (char ch : text) {
        // Standard output in text mode: a line feed is a new line (carriage return and line feed).
        if (ch == '\n') {
            c = 0;
            if (++r >= kScreenRows) scroll(), r = kScreenRows - 1;
        } else if (ch == '\r') {
            c = 0;
        } else if (ch == '\a') {
            bell();
        } else {
            Cell& cell = host->vram[r * kScreenCols + c];
            // Keeps the cell's colours, except that attribute 0, black on black, becomes 0x07 so
            // that the character can be seen.
            cell = make_cell(std::uint8_t(ch), cell_attr(cell) ? cell_attr(cell) : 0x07);
            if (++c >= kScreenCols) {
                c = 0;
                if (++r >= kScreenRows) scroll(), r = kScreenRows - 1;
            }
        }
    }
    host->set_cursor_pos(r, c);
}

// Reads the host's screen, not the surface, so writes still held back by screen_defer do not show
// up here. The position is 1-based and must lie on the screen.
Cell screen_cell(int col, int row) {
    if (!V().host) return 0;
    return V().host->vram[(row - 1) * kScreenCols + (col - 1)];
}
