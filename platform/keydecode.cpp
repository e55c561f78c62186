#include "platform/keydecode.h"

#include <array>
#include <string_view>

#include "platform/cp437.h"

namespace {

constexpr std::uint8_t kEsc = 0x1B;
// Longest parameter string kept; longer ones are still swallowed, only not stored.
constexpr std::size_t kMaxParams = 16;

// The BIOS scan code of Alt with a key, by the character the key types (0: no Alt code).
constexpr std::array<std::uint8_t, 128> kAltScan = [] {
    std::array<std::uint8_t, 128> t{};
    auto row = [&t](std::string_view keys, int first) {
        for (std::size_t i = 0; i < keys.size(); ++i) t[std::uint8_t(keys[i])] = std::uint8_t(first + i);
    };
    row("QWERTYUIOP", 16);
    row("ASDFGHJKL", 30);
    row("ZXCVBNM", 44);
    row("1234567890", 120);
    row("-=", 130);
    for (int c = 'A'; c <= 'Z'; ++c) t[c - 'A' + 'a'] = t[c];  // Alt ignores Shift
    return t;
}();

constexpr std::uint8_t kScanAltO = 24;
constexpr std::uint8_t kScanShiftTab = 15;

// The keys of the "ESC [ n ~" form, by n (0: none).
constexpr std::array<std::uint8_t, 25> kTildeScan = [] {
    std::array<std::uint8_t, 25> t{};
    t[1] = kScanHome;  // VT220 Find: xterm, tmux, screen, PuTTY and the Linux console send it for Home
    t[2] = kScanIns;
    t[3] = kScanDel;
    t[4] = kScanEnd;   // VT220 Select: sent for End by the same terminals
    t[5] = kScanPgUp;
    t[6] = kScanPgDn;
    t[7] = kScanHome;  // rxvt sends 7 for Home
    t[8] = kScanEnd;   // and 8 for End
    for (int i = 0; i < 5; ++i) t[11 + i] = std::uint8_t(kScanF1 + i);  // F1-F4: rxvt and PuTTY; F5: all
    for (int i = 0; i < 5; ++i) t[17 + i] = std::uint8_t(kScanF1 + 5 + i);  // F6-F10 (16 is skipped)
    t[23] = kScanF11;
    t[24] = kScanF12;
    return t;
}();

// The cursor keys by the final byte of "ESC [ x" and "ESC O x" (0: not a cursor key).
constexpr std::uint8_t cursor_scan(std::uint8_t final_byte) {
    switch (final_byte) {
        case 'A': return kScanUp;
        case 'B': return kScanDown;
        case 'C': return kScanRight;
        case 'D': return kScanLeft;
        case 'H': return kScanHome;
        case 'F': return kScanEnd;
        case 'P': case 'Q': case 'R': case 'S': return std::uint8_t(kScanF1 + (final_byte - 'P'));
        default: return 0;
    }
}

// The first parameter of a sequence: -1 when absent, -2 when the parameters are not plain numbers
// (private markers such as '<' and '?', sub-parameters with ':'), else its value (capped).
int first_param(std::string_view params) {
    int value = -1;
    bool first = true;
    for (char c : params) {
        if (c == ';') {
            first = false;
        } else if (c >= '0' && c <= '9') {
            if (first) value = value < 0 ? c - '0' : (value >= 1000 ? 1000 : value * 10 + (c - '0'));
        } else {
            return -2;
        }
    }
    return value;
}

bool all_digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

}  // namespace

void KeyDecoder::feed(std::uint8_t byte, std::int64_t now_ms) {
    // What was pending before this byte arrived and whose time has run out is settled first,
    // so the result does not depend on how often the caller ticks.
    tick(now_ms);
    switch (state_) {
        case State::Ground: ground(byte); break;
        case State::Utf8: utf8_byte(byte); break;
        case State::Esc: esc_byte(byte); break;
        case State::Csi: csi_byte(byte); break;
        case State::CsiLinux:
            if (byte >= 0x40 && byte <= 0x7E) {
                if (byte >= 'A' && byte <= 'E') emit_scan(std::uint8_t(kScanF1 + (byte - 'A')));
                reset();
            } else {
                break_sequence(byte);
            }
            break;
        case State::Mouse:
            if (--need_ == 0) reset();
            break;
        case State::Ss3: ss3_byte(byte); break;
    }
    if (state_ != State::Ground) last_byte_ms_ = now_ms;
}

void KeyDecoder::tick(std::int64_t now_ms) {
    if (state_ != State::Ground && now_ms >= deadline()) finish_sequence();
}

std::int64_t KeyDecoder::deadline() const {
    return state_ == State::Ground ? -1 : last_byte_ms_ + esc_timeout_ms_;
}

bool KeyDecoder::pop(KeyEvent& out) {
    if (out_.empty()) return false;
    out = out_.front();
    out_.pop_front();
    return true;
}

void KeyDecoder::reset() {
    state_ = State::Ground;
    meta_ = false;
    malformed_ = false;
    intermediate_ = false;
    pending_.clear();
    need_ = 0;
}

void KeyDecoder::ground(std::uint8_t byte) {
    if (byte == kEsc) {
        state_ = State::Esc;
        return;
    }
    if (byte >= 0x80) {
        // The lead byte of a UTF-8 character and the range its first continuation byte must be in
        // (which rules out overlong forms, surrogates and code points past 10FFFFh).
        if (byte >= 0xC2 && byte <= 0xDF) {
            need_ = 1, code_point_ = byte & 0x1F, next_lo_ = 0x80, next_hi_ = 0xBF;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            need_ = 2, code_point_ = byte & 0x0F;
            next_lo_ = byte == 0xE0 ? 0xA0 : 0x80;
            next_hi_ = byte == 0xED ? 0x9F : 0xBF;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            need_ = 3, code_point_ = byte & 0x07;
            next_lo_ = byte == 0xF0 ? 0x90 : 0x80;
            next_hi_ = byte == 0xF4 ? 0x8F : 0xBF;
        } else {
            return;  // a stray continuation byte or one that never starts a character
        }
        state_ = State::Utf8;
        return;
    }
    switch (byte) {
        case 0x00:
            return;  // Ctrl-Space / Ctrl-@: the PC keyboard has no character for it
        case 0x7F:   // Backspace sends DEL on xterm, the Linux console, PuTTY and most others
        case 0x08:   // and BS on some (rxvt configured so, old VT100 settings)
            emit(KeyEvent{kKeyBackspace, 0});
            return;
        case 0x0A:   // Enter arrives as LF when the terminal (or a tty left in icrnl mode) converts it
        case 0x0D:
            emit(KeyEvent{kKeyEnter, 0});
            return;
        default:
            emit(KeyEvent{byte, 0});  // printable characters, Tab and the Ctrl keys (Ctrl-C is Break)
            return;
    }
}

void KeyDecoder::utf8_byte(std::uint8_t byte) {
    if (byte < next_lo_ || byte > next_hi_) {
        break_sequence(byte);  // the character is cut short: dropped
        return;
    }
    code_point_ = (code_point_ << 6) | (byte & 0x3F);
    next_lo_ = 0x80, next_hi_ = 0xBF;
    if (--need_ > 0) return;
    const int ch = unicode_to_cp437(code_point_);
    reset();
    // Only the code page's upper half: it also gives glyphs to the control codes (U+266A is 0Dh),
    // and a typed or pasted note must not act as Enter.
    if (ch >= 0x80) emit(KeyEvent{std::uint8_t(ch), 0});
}

void KeyDecoder::esc_byte(std::uint8_t byte) {
    if (byte == '[') {
        state_ = State::Csi;
        return;
    }
    if (byte == 'O') {
        state_ = State::Ss3;
        return;
    }
    if (byte == kEsc) {
        // xterm, rxvt and tmux send Alt with a cursor or function key as ESC before its sequence;
        // a third ESC means the first was an Esc key of its own.
        if (meta_) emit(KeyEvent{kKeyEsc, 0});
        meta_ = true;
        return;
    }
    if (meta_) emit(KeyEvent{kKeyEsc, 0});  // ESC ESC and then no sequence: the first was Esc
    // The terminal's Meta (xterm metaSendsEscape, rxvt, PuTTY, tmux, the Linux console): ESC and the
    // key is Alt with the key. Alt with a control key or a non-ASCII character has no PC code.
    if (byte >= 0x20 && byte < 0x80 && kAltScan[byte] != 0) emit_scan(kAltScan[byte]);
    reset();
}

void KeyDecoder::csi_byte(std::uint8_t byte) {
    if (byte >= 0x30 && byte <= 0x3F) {  // parameter bytes
        if (intermediate_ || pending_.size() >= kMaxParams) malformed_ = true;
        else pending_ += char(byte);
        return;
    }
    if (byte >= 0x20 && byte <= 0x2F) {  // intermediate bytes
        // rxvt ends Shift with Ins, Del, Home, End, PgUp and PgDn with '$' (ESC [ 2 $).
        if (byte == '$' && !intermediate_ && !malformed_ && all_digits(pending_)) {
            finish_csi(byte);
            return;
        }
        intermediate_ = true;
        return;
    }
    if (byte >= 0x40 && byte <= 0x7E) {  // the final byte
        if (pending_.empty() && !intermediate_ && !malformed_) {
            if (byte == '[') {  // Linux console: F1-F5 are ESC [ [ A to ESC [ [ E
                state_ = State::CsiLinux;
                return;
            }
            if (byte == 'M') {  // X10 mouse report (xterm, rxvt, PuTTY): ESC [ M and three raw bytes
                state_ = State::Mouse;
                need_ = 3;
                return;
            }
        }
        finish_csi(byte);
        return;
    }
    break_sequence(byte);
}

void KeyDecoder::finish_csi(std::uint8_t final_byte) {
    std::uint8_t scan = 0;
    const int p1 = malformed_ || intermediate_ ? -2 : first_param(pending_);
    // Modifiers come as a second parameter (xterm ESC [ 1 ; 5 A, ESC [ 3 ; 2 ~) and are ignored.
    const bool plain = p1 == -1 || p1 == 1;
    if (final_byte == '~' || final_byte == '^' || final_byte == '@' || final_byte == '$') {
        // '^' and '@' are rxvt's Ctrl and Ctrl+Shift forms of the '~' keys, '$' its Shift form.
        if (p1 >= 0 && p1 < int(kTildeScan.size())) scan = kTildeScan[p1];
    } else if (final_byte >= 'a' && final_byte <= 'd') {
        // rxvt sends Shift with the cursor keys as ESC [ a to ESC [ d.
        if (p1 == -1) scan = cursor_scan(std::uint8_t(final_byte - 'a' + 'A'));
    } else if (final_byte == 'Z') {
        // Shift+Tab (xterm and the others send back-tab); the PC gives it scan code 15.
        if (plain) scan = kScanShiftTab;
    } else if (plain) {
        // ESC [ P to ESC [ S: xterm's modified F1-F4 (ESC [ 1 ; 2 P).
        scan = cursor_scan(final_byte);
    }
    // Anything else (focus reports ESC [ I and ESC [ O, SGR mouse reports, bracketed-paste marks,
    // replies to queries) is swallowed whole.
    if (scan != 0) emit_scan(scan);
    reset();
}

void KeyDecoder::ss3_byte(std::uint8_t byte) {
    if (byte >= 0x30 && byte <= 0x3F) {
        // Older xterm and VTE put the modifier in SS3 keys too (ESC O 5 P, ESC O 1 ; 5 P).
        if (pending_.size() >= kMaxParams) malformed_ = true;
        else pending_ += char(byte);
        return;
    }
    if (byte >= 0x40 && byte <= 0x7E) {
        finish_ss3(byte);
        return;
    }
    break_sequence(byte);
}

void KeyDecoder::finish_ss3(std::uint8_t final_byte) {
    // The keypad in application mode (xterm, rxvt, PuTTY, the Linux console): ESC O j to ESC O y
    // are * + , - . / and 0 to 9.
    constexpr std::string_view kKeypad = "*+,-./0123456789";
    KeyEvent ev{};
    if (final_byte >= 'j' && final_byte <= 'y') ev.ch = std::uint8_t(kKeypad[final_byte - 'j']);
    else if (final_byte == 'M') ev.ch = kKeyEnter;  // keypad Enter
    else if (final_byte == 'X') ev.ch = '=';        // keypad = (xterm)
    else if (final_byte >= 'a' && final_byte <= 'd')
        ev.scan = cursor_scan(std::uint8_t(final_byte - 'a' + 'A'));  // rxvt: Ctrl with the cursor keys
    else
        ev.scan = cursor_scan(final_byte);  // cursor keys in application mode, Home, End, F1-F4
    if (!malformed_ && (ev.ch != 0 || ev.scan != 0)) emit(ev);
    reset();
}

void KeyDecoder::finish_sequence() {
    switch (state_) {
        case State::Ground:
            return;
        case State::Utf8:
            break;  // an unfinished character is dropped
        case State::Esc:
            emit(KeyEvent{kKeyEsc, 0});  // a lone ESC is the Esc key
            if (meta_) emit(KeyEvent{kKeyEsc, 0});
            break;
        case State::Csi:
        case State::CsiLinux:
        case State::Mouse:
            // An unfinished sequence is dropped; a bare ESC [ is Alt+[, which has no PC code.
            if (meta_) emit(KeyEvent{kKeyEsc, 0});
            break;
        case State::Ss3:
            if (meta_) emit(KeyEvent{kKeyEsc, 0});
            if (pending_.empty() && !malformed_) emit_scan(kScanAltO);  // a bare ESC O is Alt+O
            break;
    }
    reset();
}

void KeyDecoder::break_sequence(std::uint8_t byte) {
    finish_sequence();
    ground(byte);
}
