/*
 * Loads and saves the filing information as one raw block and answers questions about its payer
 * slots, whose text is taken through payer_slot_text.
 */
#include "mag/maginfo.h"

#include <cctype>
#include <cstring>

#include "returns/checks.h"
#include "platform/files.h"
#include "platform/return_name.h"

bool load_maginfo(const std::string& path, MagInfo& info) {
    return read_file_prefix(path, &info, sizeof info) >= 0;
}

bool save_maginfo(const std::string& path, const MagInfo& info) {
    return write_file_atomic(path, &info, sizeof info);
}

std::string payer_slot_text(const MagInfo& info, int k) {
    const char* slot = info.payer_files[k];
    // The bound matters because a block read from disk may hold a slot without a NUL.
    return std::string(slot, strnlen(slot, sizeof info.payer_files[k]));
}

bool payer_slot_file(const MagInfo& info, int k, std::string& name) {
    name = payer_slot_text(info, k);
    if (is_blank(name)) {
        name.clear();
        return false;
    }
    return file_name_ok(name);
}

bool same_payer_file(std::string_view a, std::string_view b) {
    a = trim_blanks(a);
    b = trim_blanks(b);
    // Lengths are compared after trimming, so "ABC " matches "abc".
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool payer_slot_repeats(const MagInfo& info, int k, std::string_view current, bool all_slots) {
    const std::string name = payer_slot_text(info, k);
    // Blank slots never count as repeats of each other.
    if (is_blank(name)) return false;
    if (same_payer_file(name, current)) return true;
    // If slots 2 and 5 both hold "abc", only 5 repeats without all_slots; with it, both do.
    const int end = all_slots ? kPayerSlots : k;
    for (int j = 0; j < end; ++j)
        if (j != k && same_payer_file(name, payer_slot_text(info, j))) return true;
    return false;
}
