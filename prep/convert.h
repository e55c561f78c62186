// Conversion of prior-year returns: their files get the current year's extensions.
#pragma once

#include <string_view>

// Renames every file matching the pattern to its base name plus the new extension. True when a
// file of the return named open_name (compared without case) was among those renamed.
bool convert_files(const char* pattern, const char* new_ext, std::string_view open_name = {});
// Renames one file, replacing a current-year file of the new name. True on success; when it
// fails both files stay as they were.
bool convert_one(const char* old_name, const char* new_name);

// The conversion command: asks, then converts every prior-year return of the current directory.
// True when files of the open return were replaced, so that it must be read again from disk.
bool convert_prior_year(const char* open_name);
