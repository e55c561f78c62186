// The filing run is not part of this build yet: both menu actions return at once, so the menu
// simply shows the pages again.

#include "mag/filing.h"

int run_filing(const std::string&) { return 0; }
int print_transmittal() { return 0; }
