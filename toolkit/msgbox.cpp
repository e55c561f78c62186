// Message boxes and the help viewer.

#include "toolkit/msgbox.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "toolkit/help.h"
#include "toolkit/kbd.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int kMaxHelpWidth = 78, kMaxHelpHeight = 23;

std::uint8_t wait_key(bool hide_cursor, bool raw = false) {
    if (hide_cursor) cursor_type(0);
    std::uint8_t ch = 0, scan = 0;
    if (raw) kbd_getkey_raw(ch, scan);
    else kbd_getkey(ch, scan);
    if (hide_cursor) cursor_type(1);
    return ch;
}

// A help file is looked up in the current directory first, then in the programs' help directory.
std::string find_help_file(const char* name) {
    std::string here = resolve_name(name);
    if (file_exists(here)) return here;
    std::vector<std::string> dirs;
    if (toolkit().help_dir_override) dirs.push_back(toolkit().help_dir_override);
    std::string exe = program_dir();
    dirs.push_back(exe + "/help");
    dirs.push_back(exe + "/../share/talvo/help");
#ifdef TALVO_HELP_INSTALL_DIR
    dirs.push_back(TALVO_HELP_INSTALL_DIR);
#endif
    for (const auto& d : dirs) {
        std::string p = resolve_name(d + "/" + name);
        if (file_exists(p)) return p;
    }
    return name;
}

void help_warning(const char* second_part) {
    win_open_centred(40, 5, kFrameSingle, " Warning: ", toolkit().help.frame_attr, toolkit().help.text_attr);
    win_clear();
    win_print_at(1, 1, "The help file ");
    win_print(toolkit().help.file_name);
    win_print(second_part);
    win_print_at(1, 3, "Press any key to continue.");
    wait_key(false);
    win_close_top();
}

struct HelpEntry {
    const char* file;
    const char* title;
};

void help_open(const HelpEntry& e, int page) {
    std::snprintf(toolkit().help.file_name, sizeof toolkit().help.file_name, "%s", e.file);
    std::snprintf(toolkit().help.title, sizeof toolkit().help.title, "%s", e.title);
    toolkit().help.text_attr = toolkit().video.mode == 3 ? 0x07 : toolkit().video.reverse;
    toolkit().help.start_page = page;
    help_show();
}

}  // namespace

int msg_box(const MsgBox& box, std::initializer_list<MsgLine> lines) {
    return msg_box(box, lines.begin(), int(lines.size()));
}

int msg_box(const MsgBox& box, const MsgLine* lines, int count) {
    if (toolkit().kbd.terminating) return 0;  // the terminal is gone: nobody could answer
    if (box.ring) bell();
    int h = win_open(box.col, box.row, box.width, box.height, kFrameSingle, box.title, toolkit().video.normal,
                     toolkit().video.reverse);
    for (int i = 0; i < count; ++i) win_puts(h, lines[i].col, lines[i].row, lines[i].text);
    win_show(h);
    std::uint8_t ch = wait_key(box.hide_cursor, box.raw_key);
    win_close(h);
    return ch;
}

void box_no_file() {
    msg_box({20, 8, 44, 4, "", false}, {{2, 2, "      No file in current directory.       "},
                                        {2, 3, "    <Press any key to begin new file>     "}});
}

void box_disk_space() {
    msg_box({16, 5, 45, 3, "DISK SPACE"}, {{2, 1, "Insufficient disk space.  Data may be lost."},
                                           {2, 3, "    << PRESS ANY KEY TO CONTINUE>>"}});
}

void box_total_too_large(const std::string& message) {
    if (message.empty()) return;
    static constexpr char kShown[] = "The total shows *OVERFLOW* until a line is corrected.";
    const int width = std::max(int(message.size()), int(sizeof kShown - 1)) + 4;
    msg_box({(80 - width) / 2, 5, width, 4, "TOTAL TOO LARGE"},
            {{2, 1, message.c_str()},
             {2, 2, kShown},
             {2, 4, "          << PRESS ANY KEY TO CONTINUE>>"}});
}

void box_disk_error() {
    msg_box({16, 5, 45, 3, "ERROR"},
            {{2, 1, "Disk error. Error opening file."}, {2, 3, "    << PRESS ANY KEY TO CONTINUE>>"}});
}

void box_save_failed(int err) {
    if (err == ENOSPC || err == EDQUOT || err == EFBIG)
        box_disk_space();
    else
        box_disk_error();
}

void box_return_in_use(const char* name) {
    const std::string line = std::string(name) + " is open in another program";
    msg_box({16, 8, 48, 4, "", true}, {{2, 1, line.c_str()}, {2, 3, "          < PRESS ANY KEY >"}});
}

void msg_file_missing(const char* name) {
    char line[160];
    std::snprintf(line, sizeof line, "   File %s not in current directory\n", name);
    con_puts(line);
    con_puts("   ................Press any key to continue\n");
    std::uint8_t ch = 0, scan = 0;
    kbd_getkey(ch, scan);
}

void help_show() {
    if (toolkit().help_busy || toolkit().help.start_page == 0) return;
    toolkit().help_busy = true;
    std::uint8_t saved_attr = toolkit().video.attr;
    bool saved_caps = toolkit().video.highlight_caps;
    toolkit().video.highlight_caps = false;
    auto finish = [&] {
        toolkit().video.attr = saved_attr;
        toolkit().video.highlight_caps = saved_caps;
        toolkit().help_busy = false;
    };
    // The viewer only reads: a read-only help file (an installed one, say) opens as well.
    UniqueFile f(fopen_regular(find_help_file(toolkit().help.file_name), "rb"));
    if (!f) {
        help_warning(" is not found");
        finish();
        return;
    }
    unsigned char head[4] = {};
    std::size_t got = std::fread(head, 1, 4, f.get());
    int w = head[0] | head[1] << 8, hgt = head[2] | head[3] << 8;
    std::fseek(f.get(), 0, SEEK_END);
    long length = std::ftell(f.get());
    long page_bytes = long(w) * hgt;
    long pages = page_bytes > 0 ? (length - 4) / page_bytes : 0;
    // A file that breaks the format (no size, a page larger than the window can be, not one whole
    // page) is not shown: the user is told it is damaged.
    if (got != 4 || w <= 0 || hgt <= 0 || w > kMaxHelpWidth || hgt > kMaxHelpHeight || pages < 1) {
        help_warning(" is damaged");
        finish();
        return;
    }
    long page = std::min<long>(toolkit().help.start_page - 1, pages - 1);
    screen_defer(1);
    win_open(toolkit().help.column, toolkit().help.row, w, hgt, kFrameSingle, toolkit().help.title,
             toolkit().help.frame_attr, toolkit().help.text_attr);
    screen_defer(0);
    cursor_type(0);
    std::vector<char> buf(static_cast<std::size_t>(page_bytes));
    for (;;) {
        std::fseek(f.get(), 4 + page * page_bytes, SEEK_SET);
        std::size_t n = std::fread(buf.data(), 1, buf.size(), f.get());
        std::fill(buf.begin() + long(n), buf.end(), ' ');
        for (int r = 0; r < hgt; ++r) win_put_chars(1, r + 1, buf.data() + std::size_t(r * w), w);
        std::uint8_t ch = 0, scan = 0;
        kbd_getkey(ch, scan);
        if (ch == kKeyEsc) break;
        if (ch == 0 && scan == kScanPgUp) --page;
        if (ch == 0 && scan == kScanPgDn) ++page;
        page = std::clamp<long>(page, 0, pages - 1);
    }
    win_close_top();
    finish();
}

void help_f1042(int page) { help_open({"f1042.hlp", "General Help Form 1042   <ESC> to Exit"}, page); }
void help_f1042s(int page) { help_open({"f1042s.hlp", "General Help Form 1042-S   <ESC> to Exit"}, page); }
void help_program(int page) { help_open({"prog1042.hlp", "General Program Help  <ESC> to Exit"}, page); }
void help_infomag(int page) { help_open({"infomag.hlp", "Magnetic Media Filing Help  <ESC> to Exit"}, page); }
void help_infoelf(int page) { help_open({"infoelf.hlp", "Electronic Filing Help  <ESC> to Exit"}, page); }
void help_calc(int page) { help_open({"calc.hlp", "Calculator Help  <ESC> to Exit"}, page); }
void help_f2758(int page) { help_open({"f2758.hlp", "Extension Request   <ESC> to Exit"}, page); }
void help_f4419(int page) { help_open({"f4419.hlp", "Application 4419 Help  <ESC> to Exit"}, page); }
void help_mag1042(int page) { help_open({"mag1042.hlp", "Mag Media Filing Help  <ESC> to Exit"}, page); }
