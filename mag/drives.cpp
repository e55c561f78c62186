#include "mag/drives.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "returns/checks.h"
#include "mag/filing_run.h"
#include "mag/run_ui.h"
#include "platform/files.h"
#include "toolkit/kbd.h"
#include "toolkit/line_edit.h"
#include "toolkit/msgbox.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

std::int64_t (*g_free_space_probe)(const std::string& dir) = free_space;

namespace {

constexpr int kChangeWidth = 60;

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

}  // namespace

std::string drive_dir(char letter) {
    if (letter == 0) return ".";
    char u = upper(letter);
    if (u < 'A' || u > 'Z') return "";
    std::string var = std::string("TALVO_DRIVE_") + u;
    const char* mapped = std::getenv(var.c_str());
    if (mapped && *mapped) return mapped;
    return std::string(1, u);
}

std::string disk_file_name(int disk, bool numbered) {
    if (!numbered) return "1042TAX";
    const char* ext = disk < 10 ? ".00" : disk < 100 ? ".0" : ".";
    return "1042TAX" + std::string(ext) + std::to_string(disk);
}

std::string disk_file_path(char letter, int disk, bool numbered) {
    std::string dir = drive_dir(letter);
    if (dir.empty()) return "";
    return dir + "/" + disk_file_name(disk, numbered);
}

long disk_capacity(const MagInfo& info) {
    struct Capacity {
        const char (MagInfo::*box)[2];
        long bytes;
    };
    constexpr Capacity kCapacities[] = {{&MagInfo::cap_144m_x, 1440000},
                                        {&MagInfo::cap_12m_x, 1200000},
                                        {&MagInfo::cap_360k_x, 360000},
                                        {&MagInfo::cap_hd_x, 20000000}};
    for (const Capacity& c : kCapacities)
        if (is_x(info.*c.box)) return c.bytes;
    return 360000;
}

int estimate_disks(const std::vector<std::string>& further_payers, long capacity) {
    constexpr long kFirstFile = 2000, kFurtherFile = 2000 - 500;
    int disks = 1;
    long sum = kFirstFile;
    for (std::size_t i = 0; i < further_payers.size(); ++i) {
        if (kFurtherFile > capacity) {
            box_too_large();
            return 0;
        }
        if (sum + kFurtherFile > capacity) {
            ++disks;
            sum = 0;
        }
        sum += kFurtherFile;
    }
    return disks;
}

std::int32_t free_disk_bytes(char letter) {
    std::string dir = drive_dir(letter);
    if (dir.empty()) return 0;
    std::int64_t n = g_free_space_probe(dir);
    if (n < 0) return 0;
    return std::int32_t(std::min<std::int64_t>(n, std::numeric_limits<std::int32_t>::max()));
}

int ask_drive_letter() {
    int h = win_open(10, 5, 45, 5, kFrameSingle, "", toolkit().video.normal, toolkit().video.reverse);
    win_puts(h, 2, 2, "Press <RETURN>to continue  <ESCAPE>to abort");
    win_puts(h, 2, 4, "Enter drive letter of disk to copy to: ");
    win_show(h);
    char answer[2] = {};
    int key = line_edit(answer, 1, 0, toolkit().video.normal, 0);
    win_close(h);
    if (key == kKeyEsc) return -1;
    return static_cast<unsigned char>(answer[0]);
}

std::FILE* mag_file_create(const std::string& path) {
    if (path.empty()) return nullptr;
    std::FILE* f = fopen_regular(path, "wb");
    // Unbuffered: each record reaches the disk when it is written, and a failed one leaves nothing
    // behind to be written later.
    if (f) std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

int close_disk_file(FilingRun& r) {
    if (!r.output) return 1;
    bool ok = std::fflush(r.output) == 0 && ::fsync(::fileno(r.output)) == 0;
    ok = std::fclose(r.output) == 0 && ok;
    r.output = nullptr;
    return ok;
}

namespace {

// The first disk's file gets the extension 001 once a second disk is needed; the rename is made
// lasting on the disk before the disk may be taken out.
bool rename_first_file(const FilingRun& r) {
    const std::string from = disk_file_path(r.drive_letter, 1, false), to = disk_file_path(r.drive_letter, 1, true);
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    const int dir = ::open(drive_dir(r.drive_letter).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir < 0) return false;
    const bool ok = ::fsync(dir) == 0;
    ::close(dir);
    return ok;
}

}  // namespace

int change_disk(FilingRun& r) {
    // The disk holds its whole file before the user is told to take it out.
    if (!close_disk_file(r) || (r.disk_number == 1 && !rename_first_file(r))) {
        r.free_bytes = 0;
        box_write_error();
        return 0;
    }
    // Only the last disk change keeps its window: a long run of disks must not fill the window stack.
    if (r.disk_window) win_close(r.disk_window);
    int h = win_open(10, 5, kChangeWidth, 5, kFrameSingle, "", toolkit().video.normal, toolkit().video.reverse);
    r.disk_window = h;
    int old_disk = r.disk_number++;
    bell();
    run_line(h, 1, "Remove disk # " + std::to_string(old_disk) + "    LABEL THIS DISK WITH THE DISK #          ",
             kChangeWidth);
    win_puts(h, 22, 2, "(Use IRS label or facsimile)");
    run_line(h, 3, "", kChangeWidth);
    run_line(h, 4, "Insert disk # " + std::to_string(r.disk_number) + " in target drive..........................",
             kChangeWidth);
    run_line(h, 5, "         << PRESS ANY KEY WHEN READY TO CONTINUE >>     ", kChangeWidth);
    win_show(h);
    run_wait_key();
    run_line(h, 1, "Writing mag-formatted files................................", kChangeWidth);
    for (int row = 2; row <= 5; ++row) run_line(h, row, "", kChangeWidth);
    r.output = mag_file_create(disk_file_path(r.drive_letter, r.disk_number, true));
    r.output_bytes = 0;
    if (r.output) {
        r.free_bytes = free_disk_bytes(r.drive_letter);
        return 1;
    }
    r.free_bytes = 0;
    box_write_error();
    win_close(h);
    r.disk_window = 0;
    return 0;
}

void box_too_large() {
    msg_box({10, 5, 62, 5, "", false},
            {{2, 1, "A magmedia-formatted file is larger than disksize indicated."},
             {2, 2, "A larger disk size must be used for this file to be written"},
             {2, 3, "in mag format.  Process is aborting."},
             {2, 4, "NOTE: This error will occur if you named a nonexistent drive"},
             {2, 5, "                             << PRESS ANY KEY >>"}});
}

void box_write_error() {
    msg_box({10, 5, 65, 5, "", false},
            {{2, 1, "A write error has occurred.  Process is aborting.  Check the"},
             {2, 2, "following:  Did you give the correct drive letter?"},
             {2, 3, "            If drive letter is correct, check your disk."},
             {2, 4, "Be sure to use a blank disk before re-starting process."},
             {2, 5, "                             << PRESS ANY KEY >>"}});
}
