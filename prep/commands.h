// The commands the main menu of prep1042 reaches. Each returns when its work is done and leaves
// the screen to the main loop, which redraws the page.
#pragma once

struct PrepContext;

// Printing, the calculator and the auxiliary forms.
void printer_type_select();
void print_this_form(PrepContext& ctx);
void print_return(PrepContext& ctx);
void print_labels(PrepContext& ctx, bool laser_sheets);
void calculator();
void form4419_screen(PrepContext& ctx);
void form2758_screen(PrepContext& ctx);
