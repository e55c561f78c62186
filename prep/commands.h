// The commands the main menu of prep1042 reaches. Each returns when its work is done and leaves
// the screen to the main loop, which redraws the page.
#pragma once

// Printing, the calculator and the auxiliary forms.
void printer_type_select();
void print_this_form();
void print_return();
void print_labels(bool laser_sheets);
void calculator();
void form4419_screen();
void form2758_screen();
