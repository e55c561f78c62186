// The options every program of the system takes before its own command line: --help and --version,
// and "--" to end the options so that a name beginning with "-" can follow. Everything else is
// passed on untouched, so the programs' own command lines stay as they were.
#pragma once

#include <string>
#include <vector>

struct ProgramInfo {
    const char* name;     // "prep1042"
    const char* usage;    // the lines after "Usage: ", one per form, without the name
    const char* summary;  // what the program does, and its options, for --help
};

// The version of the whole system, as the build sets it.
const char* talvo_version();

// Looks at argv. --help or --version (only as the first argument) prints to standard output and
// gives the exit status 0 in `status`; the caller ends with it. Otherwise `args` is argv with a
// leading "--" removed, and the function returns false: the program goes on with `args`.
bool standard_options(int argc, char** argv, const ProgramInfo& info, std::vector<char*>& args,
                      int& status);

// The --help text, as standard_options prints it.
std::string help_text(const ProgramInfo& info);
