// The help viewer and its shared request.
#pragma once

#include <cstdint>

struct HelpRequest {
    char file_name[80] = {};
    char title[80] = {};
    int column = 1, row = 1;
    int start_page = 0;  // counted from 1; 0 shows nothing
    std::uint8_t frame_attr = 0x07, text_attr = 0x07;
};

// The request's values at start-up: no file, title "Esc: to exit ", position 1, 1, page 0.
void help_request_init();
