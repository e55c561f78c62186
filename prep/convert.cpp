/*
 * Turns prior-year files into current-year ones by renaming them; their contents are not touched.
 * The command asks first, then makes one pass over *.H96 and one over *.J96, and each pass renames
 * file by file. Whether the open return was among them travels back up to the caller, because its
 * copy in memory may no longer match the disk.
 */
#include "prep/convert.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "toolkit/line_edit.h"
#include "toolkit/msgbox.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

bool convert_one(const char* old_name, const char* new_name) {
    if (std::FILE* f = fopen_regular(old_name, "rb")) {
        std::fclose(f);
    } else {
        return false;
    }
    // A current-year file of the new name (in any case) is the one replaced. rename() replaces it
    // in one step: until it succeeds the old current-year file is untouched, and when it fails
    // both files keep their names and contents.
    std::string target = resolve_name(new_name);
    if (std::rename(old_name, target.c_str()) == 0) return true;
    // errno is still the one rename() left, since nothing is called in between; other failures
    // only return false.
    if (errno == EACCES || errno == EPERM) msg_file_missing(old_name);
    return false;
}

namespace {

bool same_base_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

bool convert_files(const char* pattern, const char* new_ext, std::string_view open_name) {
    bool touched_open = false;
    for (const std::string& name : dir_find(pattern)) {
        // The base ends at the first dot: CLIENT1.H96 gives CLIENT1. Without a dot, find() yields
        // npos and the whole name is kept.
        std::string base = name.substr(0, name.find('.'));
        std::string renamed = base + new_ext;
        if (convert_one(name.c_str(), renamed.c_str()) && same_base_name(base, open_name)) touched_open = true;
    }
    return touched_open;
}

bool convert_prior_year(const char* open_name) {
    int h = win_open(10, 8, 59, 3, kFrameSingle, "", toolkit().video.normal, toolkit().video.reverse);
    win_puts(h, 2, 1, "All prior-year files in current directory will be updated");
    win_puts(h, 2, 2, "to current-year format.  Be sure you have backup copies");
    win_puts(h, 2, 3, "of these files before conversion.  PROCEED <Y/N>?");
    win_show(h);
    char answer[2] = "";
    int key = line_edit(answer, 1, 0, toolkit().video.normal, 0);
    win_close(h);
    if (key == kKeyEsc || (answer[0] != 'Y' && answer[0] != 'y')) return false;
    // Both passes run before the results are joined; calling them inside the || would skip *.J96
    // after a hit in *.H96.
    bool h97 = convert_files("*.H96", ".H97", open_name);
    bool j97 = convert_files("*.J96", ".J97", open_name);
    return h97 || j97;
}
