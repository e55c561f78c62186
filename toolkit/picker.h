// The file directory picker.
#pragma once

// Number of ordinary files in the current directory matching a DOS wild-card pattern.
int file_count(const char* pattern);
// Lists the matching files in the current window and lets the user choose one; its base name goes
// to out (13 bytes), an empty text on Esc. 1 when there is nothing to choose from (out unchanged).
int file_pick(const char* pattern, char* out);
// Runs the choice on a list ended by a null pointer in the current window; the index chosen or -1.
int pick_list(const char* const* list);
// Index of the first place where pattern occurs in text, letters compared without case; or -1.
int str_find_nocase(const char* text, const char* pattern);
