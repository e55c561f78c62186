// The one-line text editor: its model of the text and the painter that shows it.

#include "toolkit/line_edit.h"

#include <algorithm>
#include <cstring>

#include "toolkit/kbd.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace {

// The extended keys that end an edit, in both modes.
constexpr std::uint8_t kEndScans[] = {kScanUp,   kScanDown, kScanPgUp, kScanPgDn, kScanAltM, kScanAltC,
                                      kScanAltF, kScanAltP, kScanF4,   kScanAltH, kScanAltL};

bool ends_edit(std::uint8_t scan) {
    return std::find(std::begin(kEndScans), std::end(kEndScans), scan) != std::end(kEndScans);
}

}  // namespace

// The text is kept as two halves split at the cursor, so the cursor position is always the length
// of left_. A cursor outside the text is clamped: 9 in "abc" puts everything in left_.
LineEditModel::LineEditModel(std::string text, int width, int cursor, bool display_only)
    : width_(width), display_only_(display_only) {
    std::size_t split = std::size_t(std::clamp(cursor, 0, int(text.size())));
    left_ = text.substr(0, split);
    right_ = text.substr(split);
}

std::string LineEditModel::value() const {
    std::string value = left_ + right_;
    if (value.size() > std::size_t(width_)) value.resize(std::size_t(width_));
    return value;
}

// Handles one key without touching the screen; the outcome tells line_edit what to paint. Ending
// keys are tested first, so they also work in display-only mode and leave the text alone.
LineEditOutcome LineEditModel::apply(std::uint8_t ch, std::uint8_t scan) {
    LineEditOutcome out;
    const bool ext = ch == 0;
    if (ext && scan == kScanUp) out.moved_up = 1;
    if ((ext && scan == kScanDown) || ch == kKeyEnter) out.moved_up = 0;
    if (ch == kKeyEnter || ch == kKeyEsc) {
        out.end_key = ch;
        return out;
    }
    // The end key is the bare scan code here, without the 0x100 that kbd_poll adds.
    if (ext && ends_edit(scan)) {
        out.end_key = scan;
        return out;
    }
    if (display_only_) return out;

    if (ext && scan == kScanIns) {
        insert_ = !insert_;
        out.insert_toggled = true;
    }
    // Blanks at the end of the text are dropped before each edit, so End stops after the last
    // other character. With "AB " and the cursor at its end, Left moves the blank to right_ and
    // the next editing key removes it.
    if (!right_.empty()) str_trim_right(right_);
    if (ext) {
        if (scan == kScanLeft && !left_.empty()) {
            right_.insert(right_.begin(), left_.back());
            left_.pop_back();
            out.show = LineEditShow::Left;
        } else if (scan == kScanHome && !left_.empty()) {
            right_ = left_ + right_;
            left_.clear();
            out.show = LineEditShow::Home;
        } else if (scan == kScanEnd) {
            left_ += right_;
            right_.clear();
            out.show = LineEditShow::End;
        } else if (scan == kScanRight && !right_.empty()) {
            left_ += right_.front();
            right_.erase(0, 1);
            out.show = LineEditShow::Right;
        } else if (scan == kScanDel && !right_.empty()) {
            right_.erase(0, 1);
            out.show = LineEditShow::Delete;
        }
        return out;
    }
    if (ch == kKeyBackspace) {
        if (!left_.empty()) {
            left_.pop_back();
            out.show = LineEditShow::Backspace;
        }
        return out;
    }
    if (ch < 32 || ch > 127) return out;

    // Typing the last place of the field fills it: the edit ends there as with Enter.
    const int l = int(left_.size()), r = int(right_.size());
    // With width 10 in overwrite mode, the character typed after nine to the left fills the field.
    // In insert mode the text on both sides of the cursor counts. A one-character field therefore
    // ends at its first printable key.
    out.filled = (!insert_ && l == width_ - 1) || (insert_ && l + r >= width_ - 1);
    if (out.filled) {
        out.moved_up = 0;
        out.end_key = kKeyEnter;
    }
    if (insert_ ? l + r >= width_ : l >= width_) {
        out.bell = true;
        return out;
    }
    // Overwriting removes the character under the cursor first, so the total length grows only at
    // the end of the text.
    if (!insert_ && !right_.empty()) right_.erase(0, 1);
    left_ += char(ch);
    out.show = LineEditShow::Typed;
    return out;
}

// Edits buf in place and returns the key that ended the edit. buf needs room for width characters
// and the terminating zero. Leaving with Esc does not restore the old text: the caller finds what
// was typed and must discard it itself.
int line_edit(char* buf, int width, int start, std::uint8_t attr, int display_only, int* moved_up) {
    width = std::clamp(width, 0, 159);
    std::string text(buf, strnlen(buf, std::size_t(width) + 1));
    if (!text.empty()) {
        // The form engine shows empty fields as underscores; they are never part of the value.
        if (toolkit().underscore_rule == UnderscoreRule::RemoveAll)
            std::erase(text, '_');
        else if (text.find_first_not_of('_') == std::string::npos)
            text.clear();
        // Cutting to width keeps the copy back into buf within its width + 1 bytes.
        if (text.size() > std::size_t(width)) text.resize(std::size_t(width));
        std::memcpy(buf, text.c_str(), text.size() + 1);
    }
    std::uint8_t caller_attr = toolkit().video.attr;
    toolkit().video.attr = attr;
    int sc, sr;
    win_wherexy(sc, sr);
    win_blank(sc, sr, width, attr);
    win_print_at(sc, sr, text);

    LineEditModel model(text, width, start, display_only != 0);
    auto next_key = [&] {
        std::uint8_t ch = 0, scan = 0;
        kbd_getkey(ch, scan);
        LineEditOutcome out = model.apply(ch, scan);
        // A negative moved_up means the key says nothing about direction, so the caller's flag
        // stays as it was.
        if (moved_up && out.moved_up >= 0) *moved_up = out.moved_up;
        return out;
    };
    if (display_only) {
        for (;;) {
            LineEditOutcome out = next_key();
            if (out.end_key) return out.end_key;
        }
    }

    int col = sc, row = sr;
    win_write(col, row, model.left());
    {
        // The tail is written from copies of the position, so col and row stay at the split, where
        // the cursor belongs.
        int c2 = col, r2 = row;
        win_write(c2, r2, model.right());
    }
    win_gotoxy(col, row);

    const int win_width = toolkit().video.region.right - toolkit().video.region.left + 1;
    auto store = [&] {
        std::string value = model.value();
        std::memcpy(buf, value.c_str(), value.size() + 1);
    };
    LineEditOutcome out;
    for (;;) {
        // The buffer holds what is typed so far at every key wait, so an emergency save (Ctrl-Break,
        // the terminal closing) keeps the field being typed.
        store();
        // End joins right_ to left_, so the old length of left_ marks where the newly passed text
        // begins.
        const std::size_t left_before = model.left().size();
        out = next_key();
        // A filling key also carries Enter as its end key, but its character must still be
        // painted; that case leaves at the bottom of the loop.
        if (out.end_key && !out.filled) break;
        if (out.insert_toggled) cursor_type(model.insert() ? 2 : 1);
        if (out.bell) bell();
        switch (out.show) {
        case LineEditShow::Left:
        case LineEditShow::Backspace: --col; break;
        case LineEditShow::Right: ++col; break;
        case LineEditShow::Home: col = sc, row = sr; break;
        case LineEditShow::End:
            win_print_at(col, row, model.left().substr(left_before));
            win_wherexy(col, row);
            break;
        default: break;
        }
        // Keep the cursor inside the window: long fields wrap onto the next row.
        if (col < 1) {
            // On the first row the cursor is held at column 1. On a later row, stepping left from
            // column 1 leads to the last column of the row above.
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
        switch (out.show) {
        case LineEditShow::Left:
        case LineEditShow::Right:
        case LineEditShow::Home: win_gotoxy(col, row); break;
        case LineEditShow::Backspace:
        case LineEditShow::Delete: {
            win_gotoxy(col, row);
            int c2 = col, r2 = row;
            // The text is now one shorter, so the added blank wipes the place its last character
            // had.
            win_write(c2, r2, model.right() + " ");
            break;
        }
        case LineEditShow::Typed: {
            // Overwriting changes one cell, so only that character is painted; inserting shifts
            // the tail, which is painted again after it.
            char one[2] = {model.left().back(), 0};
            win_print_at(col, row, one);
            win_wherexy(col, row);
            if (model.insert()) {
                int c2 = col, r2 = row;
                win_write(c2, r2, model.right());
            }
            break;
        }
        default: break;
        }
        if (out.filled) break;
    }
    if (out.filled) beep_click();
    // Stores once more because a filling character arrived after the store at the top of the loop.
    store();
    cursor_type(1);
    toolkit().video.attr = caller_attr;
    return out.end_key;
}

// Takes what there is when src is shorter than n: 5 from "abc" moves all of it. With n zero or
// negative, dst is emptied and src kept.
void str_take_front(std::string& dst, std::string& src, int n) {
    dst.clear();
    if (n <= 0) return;
    std::size_t k = std::min<std::size_t>(std::size_t(n), src.size());
    dst = src.substr(0, k);
    src.erase(0, k);
}

// Unlike str_take_front this is all or nothing: 5 from "abc" empties dst and leaves src whole,
// while 2 gives "bc" and leaves "a".
void str_take_back(std::string& dst, std::string& src, int n) {
    if (n > 0 && src.size() >= std::size_t(n)) {
        dst = src.substr(src.size() - std::size_t(n));
        src.erase(src.size() - std::size_t(n));
    } else {
        dst.clear();
    }
}

// start counts from 0: 2 and 3 on "abcdef" give "cde". A negative start leaves dst unchanged,
// whereas a start past the end empties it.
void str_mid(const std::string& src, std::string& dst, int start, int n) {
    if (start < 0) return;
    dst = std::size_t(start) < src.size() ? src.substr(std::size_t(start), std::size_t(std::max(n, 0))) : std::string();
}

void str_trim_right(std::string& text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
}
