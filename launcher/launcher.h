// The launcher: runs prep1042 and magmedia in turn in the current directory, passing the base name
// from one to the other through the hand-over file "mag3.tmp".
#pragma once

#include <string>

#include "platform/return_name.h"

struct LauncherPrograms {
    std::string prep1042;  // paths of the two programs
    std::string magmedia;
};


// What the hand-over file holds: the base name up to its first NUL, when it passes the base-name
// check (true); false with an explanation for the user when it is missing, unreadable (not a
// regular file) or holds anything else.
bool read_hand_over(std::string& name, std::string& why);

// Runs prep1042 (argument "1", or name when given), then, each time it leaves a hand-over file,
// magmedia with the name handed over and prep1042 again with it, until prep1042 ends without one.
// Returns the exit status to end with: the last program's (128 + the signal when one ended it), or
// 1 when a hand-over file could not be used or a program could not be started; every refusal is
// explained on standard error.
int launcher_run(const LauncherPrograms& programs, const char* name);
