// The commands the main menu of prep1042 reaches. Each returns when its work is done and leaves
// the screen to the main loop, which redraws the page.
#pragma once

// The Forms 1042-S entry screen of the return.
void s1042_screen(const char* name);
// The prior-year conversion.
void convert_prior_year();

// Printing, the calculator and the auxiliary forms.
void printer_type_select();
void print_this_form();
void print_return();
void print_labels(bool laser_sheets);
void calculator();
void form4419_screen();
void form2758_screen();

// While the Forms 1042-S screen is open: writes the form on screen, recounts the forms into
// Form 1042 and closes the file, as a Ctrl-Break or the end of the session must.
void s1042_emergency_save();
