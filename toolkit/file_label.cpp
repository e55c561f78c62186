/*
 * Trims trailing blanks within the first 12 characters of the caller's buffer, then formats the
 * status line's label.
 */
#include "toolkit/file_label.h"

#include <cstdio>
#include <cstring>

#include "toolkit/form_status.h"
#include "toolkit/toolkit.h"

void show_file_name(char* name) {
    std::size_t n = strnlen(name, 12);
    while (n > 0 && name[n - 1] == ' ') name[--n] = '\0';
    std::snprintf(toolkit().ed.file_label, sizeof toolkit().ed.file_label, "%12.12s", name);
}
