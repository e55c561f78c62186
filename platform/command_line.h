// The options every program of the system takes: -h/--help and -V/--version, and "--" to end the
// options so that a name beginning with "-" can follow.
#pragma once

#include <string>
#include <vector>

struct ProgramInfo {
    const char* name;     // "prep1042"
    const char* usage;    // the lines after "Usage: ", one per form, without the name
    const char* summary;  // what the program does, and its options, for --help
    // How many names the program takes when it has no options of its own; -1 for a program that
    // reads its own options and arguments after the standard ones.
    int max_names = -1;
};

// The version of the whole system, as the build sets it.
const char* talvo_version();

// Looks at argv. Returns true when the program is to end at once with `status`: --help or
// --version printed to standard output (0), or a usage error told on standard error (2).
// Otherwise `args` is argv[0] and the arguments left for the program, and the function returns
// false.
//
// A program with max_names >= 0 takes only names: any other argument beginning with "-" before
// "--" is refused, and so are more than max_names names. A program with its own options gets
// every argument after an optional leading "--"; only a first argument of -h, --help, -V or
// --version is taken here.
bool standard_options(int argc, char** argv, const ProgramInfo& info, std::vector<char*>& args,
                      int& status);

// The --help text, as standard_options prints it.
std::string help_text(const ProgramInfo& info);

// Whether standard input and output are both a terminal; when not, `error` tells that the program
// needs one (the screen programs and the launcher that runs them say so alike).
bool on_a_terminal(std::string& error);
