#include "returns/convert.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "prep/commands.h"
#include "toolkit/kbd.h"
#include "toolkit/msgbox.h"
#include "toolkit/screen.h"

bool convert_one(const char* old_name, const char* new_name) {
    if (std::FILE* f = std::fopen(old_name, "rb")) {
        std::fclose(f);
    } else {
        return false;
    }
    // A current-year file of the new name (in any case) is the one replaced. rename() replaces it
    // in one step: until it succeeds the old current-year file is untouched, and when it fails
    // both files keep their names and contents.
    std::string target = resolve_name(new_name);
    if (std::rename(old_name, target.c_str()) == 0) return true;
    if (errno == EACCES || errno == EPERM) msg_file_missing(old_name);
    return false;
}

void convert_files(const char* pattern, const char* new_ext) {
    for (const std::string& name : dir_find(pattern)) {
        std::string renamed = name.substr(0, name.find('.')) + new_ext;
        convert_one(name.c_str(), renamed.c_str());
    }
}

void convert_prior_year() {
    int h = win_open(10, 8, 59, 3, kFrameSingle, "", g_video.normal, g_video.reverse);
    win_puts(h, 2, 1, "All prior-year files in current directory will be updated");
    win_puts(h, 2, 2, "to current-year format.  Be sure you have backup copies");
    win_puts(h, 2, 3, "of these files before conversion.  PROCEED <Y/N>?");
    win_show(h);
    char answer[2] = "";
    int key = line_edit(answer, 1, 0, g_video.normal, 0);
    win_close(h);
    if (key == kKeyEsc || (answer[0] != 'Y' && answer[0] != 'y')) return;
    convert_files("*.H96", ".H97");
    convert_files("*.J96", ".J97");
}
