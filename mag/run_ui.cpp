#include "mag/run_ui.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "mag/writer.h"

#include "toolkit/kbd.h"
#include "toolkit/screen.h"

void run_wait_key() {
    cursor_type(0);
    std::uint8_t ch = 0, scan = 0;
    kbd_getkey(ch, scan);
    cursor_type(1);
}

void run_line(int h, int row, std::string_view text, int width) {
    // Exactly to the right edge: a longer text would wrap into the next row (or scroll the window
    // from its last row).
    std::string line(text.substr(0, std::size_t(width - 1)));
    line.resize(std::size_t(width - 1), ' ');
    win_puts(h, 2, row, line);
}

FilingProgress run_progress_window() {
    auto window = std::make_shared<int>(0);
    FilingProgress p;
    p.payer_begun = [window](const std::string& name) {
        *window = win_open(10, 7, 60, 2, kFrameSingle, "", g_video.normal, g_video.reverse);
        win_puts(*window, 2, 1, "File: " + name);
    };
    p.form = [window](int n, int count) {
        char line[64];
        std::snprintf(line, sizeof line, "Form 1042-S, form # %-4dof %-4d", n, count);
        win_puts(*window, 2, 2, line);
        win_show(*window);
    };
    p.payer_done = [window] {
        if (*window) win_close(*window);
        *window = 0;
    };
    return p;
}
