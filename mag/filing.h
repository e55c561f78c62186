// The filing run of magmedia and the transmittal it prints: the two actions of the filer menu.
#pragma once

#include <string>

// One filing run for the current file and the further payer files listed on page 4 of g_mag.info:
// validates every record, writes the magnetic-media file and prints the transmittal. Returns 0 when
// the run stopped early, otherwise the result of print_transmittal; the menu ignores the value.
// Every way out leaves the screen to the caller, which shows the pages again.
int run_filing(const std::string& file_name);

// Prints the transmittal Forms 4804 and 4802 of the last run (zero payers and totals before the
// first run). 0 when the printer was not ready and the user aborted, or on Esc while printing;
// otherwise the result of the last page printed.
int print_transmittal();
