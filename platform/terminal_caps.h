// The terminal's capabilities from the terminfo database: the escape sequences the terminal host
// writes itself. Kept apart from the host because the database's header defines a macro for every
// capability name.
#pragma once

#include <string>

// Loads the entry for $TERM for the terminal on standard output. False, with a reason, when there
// is none.
bool terminal_caps_load(std::string& error);

// A string capability by its short name ("cup", "sgr0"), or "" when the terminal lacks it.
std::string terminal_cap(const char* name);
// A string capability with one or two numeric parameters filled in, or "" when lacking.
std::string terminal_cap(const char* name, int p1, int p2 = 0);
// A boolean capability ("xenl").
bool terminal_flag(const char* name);
// A numeric capability ("colors"), or -1 when absent.
int terminal_number(const char* name);
