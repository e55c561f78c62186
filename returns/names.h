// The base-name rule for the agent's files and the file label of the status line.
#pragma once

#include <string_view>

// True when the name may be used as a base name: 1 to 12 characters; with a point, at most 8
// before the first point and 3 after it; printable ASCII but none of  " * + , / : ; < = > ? [ \ ] ^ |
// and the blank. Letters are not case-folded.
bool file_name_ok(std::string_view name);

// Cuts trailing blanks from name (in place) and writes it right-aligned in 12 characters into the
// status line's file label.
void show_file_name(char* name);
