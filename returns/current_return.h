// The current return of prep1042: its base name and the flags that the main control, the record
// files, the 1042-S screen and printing share.
#pragma once

#include "platform/files.h"

struct CurrentReturn {
    char file_name[13] = {};    // base name of the agent's files, up to 12 characters
    int clear_after_save = 0;   // the Form 1042 save also empties the records in memory
    bool s1042_active = false;  // the 1042-S screen has its file open
    bool form1042_active = false;
    bool return_open = false;   // a return has been loaded: only then may it be saved
    ReturnLock lock;            // keeps other programs off the return named by file_name
};
