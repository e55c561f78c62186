// Keyboard, bell, tone and the one-line text editor.

#include "toolkit/kbd.h"

#include <algorithm>
#include <cstring>

#include "toolkit/editor_state.h"
#include "toolkit/screen.h"

namespace {

Host* host() { return g_video.host; }

[[noreturn]] void session_ends() {
    if (!g_kbd.terminating) {
        g_kbd.terminating = true;
        if (g_kbd.on_terminate) g_kbd.on_terminate();
    }
    host_exit(0);
}

// The extended keys that end an edit, in both modes.
constexpr std::uint8_t kEndScans[] = {kScanUp,   kScanDown, kScanPgUp, kScanPgDn, kScanAltM, kScanAltC,
                                      kScanAltF, kScanAltP, kScanF4,   kScanAltH, kScanAltL};

bool ends_edit(std::uint8_t scan) {
    return std::find(std::begin(kEndScans), std::end(kEndScans), scan) != std::end(kEndScans);
}

KeyEvent wait_for_key() {
    Host* h = host();
    if (!h || g_kbd.terminating) host_exit(0);
    h->present();
    KeyEvent ev;
    if (h->read_key(ev, true) == KeyRead::Terminate) session_ends();
    return ev;
}

}  // namespace

void kbd_getkey_raw(std::uint8_t& ch, std::uint8_t& scan) {
    KeyEvent ev = wait_for_key();
    ch = ev.ch;
    if (ch == 0) scan = ev.scan;
}

void kbd_getkey(std::uint8_t& ch, std::uint8_t& scan) {
    KeyEvent ev = wait_for_key();
    // Ctrl-C at a key read is Ctrl-C/Break: the program's handler takes over and never returns.
    if (ev.ch == kKeyCtrlC && g_kbd.on_break && !g_kbd.in_break) {
        g_kbd.in_break = true;
        g_kbd.on_break();
    }
    ch = ev.ch;
    if (ch == 0) scan = ev.scan;
}

int kbd_poll() {
    Host* h = host();
    if (!h) return 0;
    h->present();
    KeyEvent ev;
    switch (h->read_key(ev, false)) {
    case KeyRead::None: return 0;
    case KeyRead::Terminate: session_ends();
    case KeyRead::Key: break;
    }
    return ev.ch ? ev.ch : 0x100 + ev.scan;
}

void beep_tone(int freq, int ms) {
    // The PC timed its tone with a busy loop calibrated at the first tone; the host plays a tone of
    // the asked length directly, so no calibration is needed.
    if (freq == 0) freq = 1;
    if (host()) host()->tone(freq, ms);
}

void beep_click() { beep_tone(400, 10); }

void str_take_front(std::string& dst, std::string& src, int n) {
    dst.clear();
    if (n <= 0) return;
    std::size_t k = std::min<std::size_t>(std::size_t(n), src.size());
    dst = src.substr(0, k);
    src.erase(0, k);
}

void str_take_back(std::string& dst, std::string& src, int n) {
    if (n > 0 && src.size() >= std::size_t(n)) {
        dst = src.substr(src.size() - std::size_t(n));
        src.erase(src.size() - std::size_t(n));
    } else {
        dst.clear();
    }
}

void str_mid(const std::string& src, std::string& dst, int start, int n) {
    if (start < 0) return;
    dst = std::size_t(start) < src.size() ? src.substr(std::size_t(start), std::size_t(std::max(n, 0))) : std::string();
}

void str_trim_right(std::string& text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
}

int line_edit(char* buf, int width, int start, std::uint8_t attr, int display_only) {
    width = std::clamp(width, 0, 159);
    std::string text(buf, strnlen(buf, std::size_t(width) + 1));
    if (!text.empty()) {
        // The form engine shows empty fields as underscores; they are never part of the value.
        if (g_underscore_rule == UnderscoreRule::RemoveAll)
            std::erase(text, '_');
        else if (text.find_first_not_of('_') == std::string::npos)
            text.clear();
        if (text.size() > std::size_t(width)) text.resize(std::size_t(width));
        std::memcpy(buf, text.c_str(), text.size() + 1);
    }
    std::uint8_t caller_attr = g_video.attr;
    g_video.attr = attr;
    int sc, sr;
    win_wherexy(sc, sr);
    win_blank(sc, sr, width, attr);
    win_print_at(sc, sr, text);

    std::uint8_t ch, scan;
    if (display_only) {
        for (;;) {
            ch = 0, scan = 0;
            kbd_getkey(ch, scan);
            int result = -1;
            if (ch == kKeyEnter || ch == kKeyEsc) result = ch;
            else if (ch == 0 && ends_edit(scan)) result = scan;
            if (result < 0) continue;
            if (result == kScanUp) g_ed.moved_up = 1;
            if (result == kScanDown || result == kKeyEnter) g_ed.moved_up = 0;
            return result;
        }
    }

    std::size_t split = std::size_t(std::clamp(start, 0, int(text.size())));
    std::string left = text.substr(0, split), right = text.substr(split);
    int col = sc, row = sr;
    win_write(col, row, left);
    {
        int c2 = col, r2 = row;
        win_write(c2, r2, right);
    }
    win_gotoxy(col, row);

    bool insert = false, full = false;
    int result = 0;
    const int win_width = g_video.region.right - g_video.region.left + 1;
    auto store = [&] {
        std::string value = left + right;
        if (value.size() > std::size_t(width)) value.resize(std::size_t(width));
        std::memcpy(buf, value.c_str(), value.size() + 1);
    };
    for (;;) {
        // The buffer holds what is typed so far at every key wait, so an emergency save (Ctrl-Break,
        // the terminal closing) keeps the field being typed.
        store();
        ch = 0, scan = 0;
        kbd_getkey(ch, scan);
        bool ext = ch == 0;
        if (ext && scan == kScanUp) g_ed.moved_up = 1;
        if ((ext && scan == kScanDown) || ch == kKeyEnter) g_ed.moved_up = 0;
        if (ch == kKeyEnter || ch == kKeyEsc) {
            result = ch;
            break;
        }
        if (ext && ends_edit(scan)) {
            result = scan;
            break;
        }
        bool typed = !ext && ch >= 32 && ch <= 127;
        if (ext && scan == kScanIns) {
            insert = !insert;
            cursor_type(insert ? 2 : 1);
        }
        if (!right.empty()) str_trim_right(right);
        enum { kNone, kMoved, kRepaint } after = kNone;
        if (ext) {
            if (scan == kScanLeft && !left.empty()) {
                right.insert(right.begin(), left.back());
                left.pop_back();
                --col;
                after = kMoved;
            } else if (scan == kScanHome && !left.empty()) {
                right = left + right;
                left.clear();
                col = sc, row = sr;
                after = kMoved;
            } else if (scan == kScanEnd) {
                win_print_at(col, row, right);
                win_wherexy(col, row);
                left += right;
                right.clear();
            } else if (scan == kScanRight && !right.empty()) {
                left += right.front();
                right.erase(0, 1);
                ++col;
                after = kMoved;
            } else if (scan == kScanDel && !right.empty()) {
                right.erase(0, 1);
                after = kRepaint;
            }
        }
        if (ch == kKeyBackspace && !left.empty()) {
            left.pop_back();
            --col;
            after = kRepaint;
        }
        bool accepted = false;
        if (typed) {
            int l = int(left.size()), r = int(right.size());
            if ((!insert && l == width - 1) || (insert && l + r >= width - 1)) {
                g_ed.moved_up = 0;
                full = true;
            }
            if (insert) {
                if (l + r >= width) {
                    bell();
                } else {
                    left += char(ch);
                    accepted = true;
                }
            } else {
                if (l >= width) {
                    bell();
                } else {
                    if (!right.empty()) right.erase(0, 1);
                    left += char(ch);
                    accepted = true;
                }
            }
        }
        // Keep the cursor inside the window: long fields wrap onto the next row.
        if (col < 1) {
            if (row == sr) {
                col = 1;
            } else {
                col = win_width;
                --row;
            }
        } else if (col > win_width) {
            col = 1;
            ++row;
        }
        if (after == kMoved) {
            win_gotoxy(col, row);
        } else if (after == kRepaint) {
            win_gotoxy(col, row);
            int c2 = col, r2 = row;
            win_write(c2, r2, right + " ");
        }
        if (accepted) {
            char one[2] = {char(ch), 0};
            win_print_at(col, row, one);
            win_wherexy(col, row);
            if (insert) {
                int c2 = col, r2 = row;
                win_write(c2, r2, right);
            }
        }
        if (full) break;
    }
    if (full) {
        beep_click();
        result = kKeyEnter;
    }
    store();
    cursor_type(1);
    g_video.attr = caller_attr;
    return result;
}
