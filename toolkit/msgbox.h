// Message boxes, the standard boxes for missing files and disk trouble, and the help viewer's
// entry points.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

struct MsgLine {
    int col, row;
    const char* text;
};

// A framed box (frame normal, text reverse) that shows its lines and waits for one key with the
// cursor hidden. Returns the key's character code (0 for an extended key), for boxes that ask.
struct MsgBox {
    int col, row, width, height;
    const char* title = "";
    bool ring = true;          // the bell before the box
    bool hide_cursor = true;
    bool raw_key = false;      // one raw key read: Ctrl-C is an ordinary key there, not Ctrl-Break
};
int msg_box(const MsgBox& box, std::initializer_list<MsgLine> lines);
int msg_box(const MsgBox& box, const MsgLine* lines, int count);

void box_no_file();
void box_disk_space();
void box_disk_error();
// A computed total too large for its field: the message names it ("Line 61 exceeds 9,999,999.99.").
// Nothing is shown for an empty message.
void box_total_too_large(const std::string& message);
// The box for a save that failed with errno err: the disk-space box when the disk (or the user's
// quota, or the largest file size) is full, the disk-error box for any other cause (a read-only
// folder, no permission, a link that may not be followed).
void box_save_failed(int err);
// A return that another program has open: "ACME is open in another program", until a key.
void box_return_in_use(const char* name);
// No window: two lines on standard output and a wait for a key.
void msg_file_missing(const char* name);

// Shows the file of the help request from its start page; returns on Esc.
void help_show();

// The help files of prep1042, each from a start page (callers pass 1).
void help_f1042(int page);
void help_f1042s(int page);
void help_program(int page);
void help_infomag(int page);
void help_infoelf(int page);
void help_calc(int page);
void help_f2758(int page);
void help_f4419(int page);
// magmedia's help file.
void help_mag1042(int page);
