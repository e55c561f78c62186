// The file directory picker: a list of names in the current window, chosen with the cursor keys,
// PgUp and PgDn, or by typing the beginning of a name.

#include "toolkit/picker.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "toolkit/kbd.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int kEntryWidth = 12;

char upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

const char* skip_blanks(const char* s) {
    while (*s == ' ') ++s;
    return s;
}

bool begins_with_nocase(const char* text, const std::string& prefix) {
    return str_find_nocase(text, prefix.c_str()) == 0;
}

void paint_entry(const char* text, int row, std::uint8_t attr) {
    std::uint8_t saved = toolkit().video.attr;
    toolkit().video.attr = attr;
    int col = 1;
    win_write(col, row, text);
    toolkit().video.attr = saved;
}

// Names the picker can offer: a DOS name has at most 12 characters.
std::vector<std::string> matching_names(const char* pattern) {
    std::vector<std::string> names = dir_find(pattern);
    std::erase_if(names, [](const std::string& n) { return n.size() > std::size_t(kEntryWidth); });
    return names;
}

}  // namespace

int str_find_nocase(const char* text, const char* pattern) {
    std::size_t tl = std::strlen(text), pl = std::strlen(pattern);
    if (pl > tl) return -1;
    for (std::size_t i = 0; i + pl <= tl; ++i) {
        std::size_t k = 0;
        while (k < pl && upper(text[i + k]) == upper(pattern[k])) ++k;
        if (k == pl) return int(i);
    }
    return -1;
}

int file_count(const char* pattern) { return int(dir_find(pattern).size()); }

int file_pick(const char* pattern, char* out) {
    std::vector<std::string> names = matching_names(pattern);
    if (names.empty()) return 1;
    std::vector<std::array<char, kEntryWidth + 1>> entries(names.size());
    std::vector<const char*> list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::snprintf(entries[i].data(), entries[i].size(), "%-12s", names[i].c_str());
        list.push_back(entries[i].data());
    }
    list.push_back(nullptr);
    int chosen = pick_list(list.data());
    if (chosen < 0) {
        out[0] = '\0';
        return 0;
    }
    std::string name = list[std::size_t(chosen)];
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::snprintf(out, kEntryWidth + 1, "%s", name.c_str());
    return 0;
}

PickListModel::PickListModel(const char* const* list, int rows, int width)
    : list_(list), rows_(rows), width_(width) {
    while (list_[n_]) ++n_;
}

PickOutcome PickListModel::apply(std::uint8_t ch, std::uint8_t scan) {
    PickOutcome out;
    const int n = n_, rows = rows_, last = n - 1;
    if (ch >= 32 && ch <= 126) {
        if (n == 0) return out;
        // The typed beginning of a name goes to the first entry that has it.
        int old = sel_;
        char c = upper(char(ch));
        if (prefix_.empty()) {
            for (int i = 0; i < n; ++i) {
                if (upper(*skip_blanks(list_[i])) == c) {
                    prefix_ = std::string(1, c);
                    sel_ = i;
                    break;
                }
            }
        } else if (int(prefix_.size()) < width_) {
            prefix_ += c;
            if (!begins_with_nocase(skip_blanks(list_[sel_]), prefix_)) {
                int found = -1;
                for (int i = 0; i < n && found < 0; ++i)
                    if (begins_with_nocase(skip_blanks(list_[i]), prefix_)) found = i;
                if (found >= 0) sel_ = found;
                else prefix_.clear();
            }
        }
        if (sel_ != old) {
            int offset = old - top_;
            if (sel_ >= top_ && sel_ < top_ + rows) {
                out.show = PickShow::Move;
            } else {
                top_ = std::max(0, sel_ - offset);
                out.show = PickShow::Redraw;
            }
        }
        return out;
    }
    prefix_.clear();
    if (ch == kKeyEnter || ch == kKeyEsc) {
        out.done = true;
        return out;
    }
    if (ch != 0 || n == 0) return out;
    switch (scan) {
    case kScanDown:
        if (sel_ == last) break;
        if (sel_ - top_ < rows - 1) {
            ++sel_;
            out.show = PickShow::Move;
        } else {
            ++sel_, ++top_;
            out.show = PickShow::ScrollUp;
        }
        break;
    case kScanUp:
        if (sel_ == 0) break;
        if (sel_ > top_) {
            --sel_;
            out.show = PickShow::Move;
        } else {
            --sel_, --top_;
            out.show = PickShow::ScrollDown;
        }
        break;
    case kScanPgDn:
        if (top_ != last) {
            int offset = sel_ - top_;
            top_ += rows;
            sel_ = top_ + offset;
            top_ = std::min(top_, last);
            sel_ = std::min(sel_, last);
            out.show = PickShow::Redraw;
        }
        break;
    case kScanPgUp:
        if (top_ != 0) {
            int offset = sel_ - top_;
            top_ -= rows;
            sel_ = top_ + offset;
            if (top_ < 0) {
                top_ = 0;
                sel_ = offset;
            }
            out.show = PickShow::Redraw;
        }
        break;
    default: break;
    }
    return out;
}

int pick_list(const char* const* list) {
    int saved_start, saved_end;
    cursor_shape_read(saved_start, saved_end);
    cursor_type(0);
    const int rows = toolkit().video.region.bottom - toolkit().video.region.top + 1;
    const int width = toolkit().video.region.right - toolkit().video.region.left + 1;
    const std::uint8_t normal = toolkit().video.normal, reverse = toolkit().video.reverse;
    PickListModel model(list, rows, width);
    const int n = model.count();
    bool redraw = true;
    std::uint8_t ch = 0, scan = 0;
    for (;;) {
        if (redraw) {
            const int top = model.top(), sel = model.selected();
            screen_defer(1);
            win_clear();
            for (int i = 0; i < rows && top + i < n; ++i)
                paint_entry(list[top + i], i + 1, top + i == sel ? reverse : normal);
            screen_defer(0);
            redraw = false;
        }
        ch = 0, scan = 0;
        kbd_getkey(ch, scan);
        const int old = model.selected(), old_top = model.top();
        PickOutcome out = model.apply(ch, scan);
        if (out.done) break;
        const int sel = model.selected(), top = model.top();
        switch (out.show) {
        case PickShow::Nothing: break;
        case PickShow::Redraw: redraw = true; break;
        case PickShow::Move:
            paint_entry(list[old], old - old_top + 1, normal);
            paint_entry(list[sel], sel - top + 1, reverse);
            break;
        case PickShow::ScrollUp:
        case PickShow::ScrollDown:
            paint_entry(list[old], old - old_top + 1, normal);
            if (out.show == PickShow::ScrollUp) win_scroll_up(1);
            else win_scroll_down(1);
            paint_entry(list[sel], sel - top + 1, reverse);
            break;
        }
    }
    toolkit().video.attr = normal;
    cursor_shape(saved_start, saved_end);
    return ch == kKeyEnter && n > 0 ? model.selected() : -1;
}
