// Commands whose screens are not part of this build yet: each returns at once, so the main loop
// simply redraws the page it came from.

#include "prep/commands.h"

void calculator() {}
void form4419_screen() {}
void form2758_screen() {}
