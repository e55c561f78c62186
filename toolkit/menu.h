// Pop-up menus.
#pragma once

#include <cstdint>

// One entry of a menu table; a table ends with an item whose text is empty. An item's hot key is
// the only capital letter of its text.
struct MenuItem {
    const char* text;
    int (*submenu)();  // null for a plain item
    int code;          // returned for a plain item
};

// Runs a framed pop-up menu with its interior at col, row. Returns the chosen plain item's code,
// a sub-menu's non-zero result, or 0 for Esc.
int menu_popup(const MenuItem* table, int col, int row, std::uint8_t normal_attr, std::uint8_t hilite_attr);
