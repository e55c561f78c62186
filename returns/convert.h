// Conversion of prior-year returns: their files get the current year's extensions.
#pragma once

// Renames every file matching the pattern to its base name plus the new extension.
void convert_files(const char* pattern, const char* new_ext);
// Renames one file, replacing a current-year file of the new name. True on success; when it
// fails both files stay as they were.
bool convert_one(const char* old_name, const char* new_name);
