// The toolkit's state for the run: the screen, the keyboard's handlers, the form status, the line
// editor's underscore rule, the calculator, the help request and the printer driver, in one object.
#pragma once

#include "toolkit/calc.h"
#include "toolkit/form_status.h"
#include "toolkit/help.h"
#include "toolkit/kbd.h"
#include "toolkit/line_edit.h"
#include "toolkit/printer.h"
#include "toolkit/screen.h"

struct Toolkit {
    VideoState video;
    KbdHandlers kbd;
    FormStatus ed;
    UnderscoreRule underscore_rule = UnderscoreRule::RemoveAll;
    CalcState calc;
    HelpRequest help;
    bool help_busy = false;  // the help viewer is showing a file: a second request waits
    PrinterState prn;
    // A directory searched for help files when they are not in the current directory; tests point
    // it at the build's help files. Null: the programs' own help directory. Attaching keeps it.
    const char* help_dir_override = nullptr;
};

namespace toolkit_detail {
extern Toolkit instance;
}

// The one toolkit of the process. The programs and their rooms reach it here; toolkit_attach puts
// it back to its start.
inline Toolkit& toolkit() { return toolkit_detail::instance; }

// Attaches the toolkit to a host and resets all of its state; called once at start-up, and by
// tests before each scenario.
void toolkit_attach(Host& host);
