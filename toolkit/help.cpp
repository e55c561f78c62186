/*
 * Replaces the whole shared help request, so an earlier file name is cleared, then sets its
 * start-up values.
 */
#include "toolkit/help.h"

#include <cstring>

#include "toolkit/toolkit.h"

void help_request_init() {
    toolkit().help = HelpRequest{};
    std::strcpy(toolkit().help.title, "Esc: to exit ");
    toolkit().help.column = 1;
    toolkit().help.row = 1;
    toolkit().help.start_page = 0;
    toolkit().help.frame_attr = 0x07;
    toolkit().help.text_attr = 0x07;
}
