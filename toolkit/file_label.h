// The file label of the status line.
#pragma once

// Cuts trailing blanks from name (in place) and writes it right-aligned in 12 characters into the
// status line's file label.
void show_file_name(char* name);

