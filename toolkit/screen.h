// The text screen: video state, the window stack and every drawing operation.
// Positions are 1-based (column 1 is the left edge, row 1 the top); window positions are relative
// to the current window's interior.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/host.h"

constexpr int kMaxWindows = 20;  // windows above window 0

// The single-line frame: top-left, top-right, bottom-left, bottom-right, horizontal, vertical.
inline constexpr char kFrameSingle[] = "\xDA\xBF\xC0\xD9\xC4\xB3";

struct WindowRecord {
    bool framed = false;
    int cursor_col = 1, cursor_row = 1;
    std::uint8_t attr = 0x07;
    int cursor_start = 6, cursor_end = 7;
    int top = 1, bottom = kScreenRows, left = 1, right = kScreenCols;
    std::vector<Cell> image;  // saved picture while covered; empty when none
    bool has_image() const { return !image.empty(); }
};

struct Region {
    int top = 1, bottom = kScreenRows, left = 1, right = kScreenCols;
};

struct VideoState {
    Host* host = nullptr;
    int mode = 3;
    Cell* surface = nullptr;  // where cells are written: video memory, an off-screen copy or an image
    int rows = kScreenRows, cols = kScreenCols;
    Region region;
    std::uint8_t attr = 0x07, reverse = 0x70, normal = 0x07;
    bool highlight_caps = false;
    bool cursor_follow = true;
    int current = 0;  // handle of the current window
    int count = 0;    // index of the top entry of the stack
    std::array<int, kMaxWindows + 1> stack{};
    std::array<WindowRecord, kMaxWindows + 1> win{};
    // screen_defer
    bool deferred = false;
    std::vector<Cell> defer_copy;
    Cell* defer_saved_surface = nullptr;
    bool defer_saved_follow = true;
    // win_redirect
    struct Redirect {
        bool active = false;
        bool follow;
        Cell* surface;
        int current, rows, cols;
        Region region;
    } redirect;
    // Console output (standard output shown on the screen, as DOS does).
};

void video_init();
void video_shadow_query();
void win_init();

int win_open(int col, int row, int width, int height, const char* frame, const char* title,
             std::uint8_t frame_attr, std::uint8_t text_attr);
int win_open_centred(int width, int height, const char* frame, const char* title,
                     std::uint8_t frame_attr, std::uint8_t text_attr);
int win_close(int h);
int win_close_top();
int win_show(int h);
void win_puts(int h, int col, int row, std::string_view text);
void win_move_up(int h, int n);
void win_move_down(int h, int n);
void win_move_left(int h, int n);
void win_move_right(int h, int n);

void win_write(int& col, int& row, std::string_view text);
void win_print_at(int col, int row, std::string_view text);
void win_print(std::string_view text);
void win_blank(int col, int row, int n, std::uint8_t attr);
void win_clear();
void win_scroll_up(int n);
void win_scroll_down(int n);
void win_gotoxy(int col, int row);
void win_wherexy(int& col, int& row);

void cursor_type(int t);
void cursor_shape(int start, int end);
void cursor_shape_read(int& start, int& end);

void screen_defer(int on);
void win_redirect(int h);

// Writes n character bytes at col, row of the current window, keeping the cells' attributes
// (the help viewer puts page text into a cleared window this way).
void win_put_chars(int col, int row, const char* chars, int n);

// Console output: text written to standard output appears at the cursor of the whole screen,
// as a teletype (line feeds, scrolling), the way DOS shows it.
void con_puts(std::string_view text);

// The cell under an absolute 1-based position of the screen (what the user sees).
Cell screen_cell(int col, int row);
