// The base-name rule for the agent's files, and the return a command line names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The hand-over file by which prep1042 tells the launcher, and through it magmedia, the return
// to open next.
inline constexpr char kHandOverFile[] = "mag3.tmp";

// True when the name may be used as a base name: 1 to 12 characters; with a point, at most 8
// before the first point and 3 after it; printable ASCII but none of  " * + , / : ; < = > ? [ \ ] ^ |
// and the blank. Letters are not case-folded.
bool file_name_ok(std::string_view name);

// The return a command-line argument names: the argument itself, or, for one of the return's own
// files (NAME.H97 or NAME.J97, in any case, as shell completion gives it), its base name. A name
// with a folder in it is refused (false): a return's files are always those of the current
// directory.
bool return_name_of_arg(std::string_view arg, std::string& name);

// The programs' command line: args[1], when there is one, becomes the name return_name_of_arg
// gives (kept in `storage`). False, after telling on standard error, for a refused name.
bool take_return_name(const char* program, std::vector<char*>& args, std::string& storage);
