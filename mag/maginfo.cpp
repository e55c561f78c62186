#include "mag/maginfo.h"

#include <cstring>

#include "forms/checks.h"
#include "platform/files.h"
#include "returns/names.h"

MagSession g_mag;

bool load_maginfo(const std::string& path, MagInfo& info) {
    return read_file_prefix(path, &info, sizeof info) >= 0;
}

bool save_maginfo(const std::string& path, const MagInfo& info) {
    return write_file_atomic(path, &info, sizeof info);
}

std::string payer_slot_text(const MagInfo& info, int k) {
    const char* slot = info.payer_files[k];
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
