#include "mag/run_ui.h"

#include <cstdint>
#include <string>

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
