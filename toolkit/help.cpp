#include "toolkit/help.h"

#include <cstring>

HelpRequest g_help;

void help_request_init() {
    g_help = HelpRequest{};
    std::strcpy(g_help.title, "Esc: to exit ");
    g_help.column = 1;
    g_help.row = 1;
    g_help.start_page = 0;
    g_help.frame_attr = 0x07;
    g_help.text_attr = 0x07;
}
