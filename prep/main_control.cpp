// The main control of prep1042.

#include <cstring>

#include "prep/prep1042.h"
#include "returns/session.h"
#include "toolkit/kbd.h"
#include "toolkit/screen.h"

namespace {

[[noreturn]] void on_break() {
    int h = win_open(16, 5, 45, 3, kFrameSingle, "CTRL-C/BREAK", g_video.normal, g_video.reverse);
    win_puts(h, 2, 1, "You pressed an emergency escape sequence.");
    win_puts(h, 2, 3, "     << PRESS ANY KEY TO EXIT >>");
    win_show(h);
    std::uint8_t ch, scan = 0;
    kbd_getkey(ch, scan);
    win_close(h);
    win_clear();
    host_exit(0);
}

[[noreturn]] void on_terminate() { host_exit(0); }

}  // namespace

void install_break_handlers() {
    g_kbd.on_break = on_break;
    g_kbd.on_terminate = on_terminate;
}

void main_control() {
    win_clear();
    win_print_at(2, 2, "File: ");
    win_print(g_session.file_name);
    for (;;) {
        std::uint8_t ch = 0, scan = 0;
        kbd_getkey(ch, scan);
        if (ch == kKeyEsc && exit_question()) {
            win_clear();
            host_exit(0);
        }
    }
}
