#include "toolkit/menu.h"

#include <algorithm>
#include <cstring>

#include "toolkit/kbd.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace {

void draw_items(const MenuItem* table, int n, int selected, std::uint8_t normal, std::uint8_t hilite) {
    std::uint8_t saved = toolkit().video.attr;
    for (int i = 0; i < n; ++i) {
        toolkit().video.attr = i == selected ? hilite : normal;
        int col = 1, row = i + 1;
        win_write(col, row, table[i].text);
    }
    toolkit().video.attr = saved;
}

}  // namespace

int menu_popup(const MenuItem* table, int col, int row, std::uint8_t normal_attr, std::uint8_t hilite_attr) {
    bool saved_caps = toolkit().video.highlight_caps;
    toolkit().video.highlight_caps = true;
    int n = 0, width = 0;
    while (table[n].text && table[n].text[0]) width = std::max(width, int(std::strlen(table[n++].text)));
    int h = win_open(col, row, width, n, kFrameSingle, "", normal_attr, normal_attr);
    cursor_type(0);
    int selected = 0, result = 0;
    bool accepted = false;
    std::uint8_t ch = ' ', scan = ' ';
    for (;;) {
        // Hot keys show bright while the menu waits for a key, not once an item is chosen.
        toolkit().video.highlight_caps = !accepted;
        draw_items(table, n, selected, normal_attr, hilite_attr);
        bool read_key = true;
        if (accepted) {
            const MenuItem& item = table[selected];
            if (!item.submenu) {
                result = item.code;
                break;
            }
            int r = item.submenu();
            win_show(h);
            if (r != 0) {
                result = r;
                break;
            }
            accepted = false;
            // A key typed ahead while the sub-menu closed is dropped, and the next one with it.
            if (kbd_poll()) {
                std::uint8_t c2 = 0, s2 = 0;
                kbd_getkey(c2, s2);
            }
            read_key = false;
        }
        if (read_key) {
            kbd_getkey(ch, scan);
            if (ch >= 'a' && ch <= 'z') ch = std::uint8_t(ch - 'a' + 'A');
            if (ch == 0 && scan == kScanDown) selected = (selected + 1) % std::max(n, 1);
            if (ch == 0 && scan == kScanUp) selected = (selected + n - 1) % std::max(n, 1);
        }
        if (ch == kKeyEnter && n > 0) {
            accepted = true;
        } else if (ch != 0) {
            // A character picks every item that contains it; the last of them wins.
            for (int i = 0; i < n; ++i) {
                for (const char* p = table[i].text; *p; ++p) {
                    if (*p != ' ' && std::uint8_t(*p) == ch) {
                        selected = i;
                        accepted = true;
                        break;
                    }
                }
            }
        }
        if (ch == kKeyEsc) {
            result = 0;
            break;
        }
        ch = ' ', scan = ' ';
    }
    toolkit().video.highlight_caps = saved_caps;
    win_close_top();
    return result;
}
