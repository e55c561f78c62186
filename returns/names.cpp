#include "returns/names.h"

#include <cstdio>
#include <cstring>

#include "returns/session.h"
#include "toolkit/editor_state.h"

Session g_session;

bool file_name_ok(std::string_view name) {
    if (name.empty() || name.size() > 12) return false;
    auto dot = name.find('.');
    if (dot != std::string_view::npos && (dot > 8 || name.size() - dot - 1 > 3)) return false;
    constexpr std::string_view forbidden = " \"*+,/:;<=>?[\\]^|";
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || forbidden.find(c) != std::string_view::npos) return false;
    }
    return true;
}

void show_file_name(char* name) {
    std::size_t n = strnlen(name, 12);
    while (n > 0 && name[n - 1] == ' ') name[--n] = '\0';
    std::snprintf(g_ed.file_label, sizeof g_ed.file_label, "%12.12s", name);
}
