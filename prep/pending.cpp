// Commands whose screens are not part of this build yet: each returns at once, so the main loop
// simply redraws the page it came from.

#include "prep/commands.h"

void printer_type_select() {}
void print_this_form() {}
void print_return() {}
void print_labels(bool) {}
