#include "platform/headless_host.h"

#include <cstdio>

#include "platform/cp437.h"

[[noreturn]] void host_exit(int status) { throw ProgramExit{status}; }

KeyRead HeadlessHost::read_key(KeyEvent& out, bool wait) {
    if (!wait && !polls_see_keys) return KeyRead::None;
    while (!script_.empty() && script_.front().idle > 0) {
        if (!wait) {
            if (--script_.front().idle == 0) script_.pop_front();
            return KeyRead::None;
        }
        script_.pop_front();
    }
    if (script_.empty()) {
        if (!wait) return KeyRead::None;
        if (record_screens) {
            screens.push_back(dump_text());
            cursors.push_back({cursor_row + 1, cursor_col + 1});
        }
        throw ScriptExhausted();
    }
    if (wait) {
        ++key_waits;
        if (record_screens) {
            screens.push_back(dump_text());
            cursors.push_back({cursor_row + 1, cursor_col + 1});
        }
    }
    Item item = script_.front();
    script_.pop_front();
    if (item.terminate) return KeyRead::Terminate;
    out = item.ev;
    return KeyRead::Key;
}

HeadlessHost& HeadlessHost::idle(int polls) {
    if (polls > 0) script_.push_back({false, KeyEvent{}, polls});
    return *this;
}

HeadlessHost& HeadlessHost::type(std::string_view text) {
    for (unsigned char c : text) script_.push_back({false, KeyEvent{c, 0}});
    return *this;
}

HeadlessHost& HeadlessHost::key(std::uint8_t scan) {
    script_.push_back({false, KeyEvent{0, scan}});
    return *this;
}

HeadlessHost& HeadlessHost::alt(char letter) {
    // The BIOS Alt scan codes follow the keyboard rows QWERTYUIOP, ASDFGHJKL, ZXCVBNM.
    static constexpr std::string_view rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static constexpr int first[] = {16, 30, 44};
    char up = (letter >= 'a' && letter <= 'z') ? char(letter - 32) : letter;
    for (int r = 0; r < 3; ++r) {
        auto pos = rows[r].find(up);
        if (pos != std::string_view::npos) return key(std::uint8_t(first[r] + int(pos)));
    }
    return *this;
}

HeadlessHost& HeadlessHost::terminate() {
    script_.push_back({true, {}});
    return *this;
}

std::string HeadlessHost::row_text(int row) const {
    std::string out;
    for (int c = 0; c < kScreenCols; ++c) append_utf8(out, cp437_to_unicode(cell_char(vram[row * kScreenCols + c])));
    return out;
}

std::string HeadlessHost::dump_text() const {
    std::string out;
    for (int r = 0; r < kScreenRows; ++r) {
        out += row_text(r);
        out += '\n';
    }
    return out;
}

std::string HeadlessHost::dump_attrs() const {
    std::string out;
    char hex[3];
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenCols; ++c) {
            std::snprintf(hex, sizeof hex, "%02X", cell_attr(vram[r * kScreenCols + c]));
            out += hex;
        }
        out += '\n';
    }
    return out;
}

bool HeadlessHost::screen_contains(std::string_view utf8) const {
    return dump_text().find(utf8) != std::string::npos;
}
