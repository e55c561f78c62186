// The filing run of magmedia and the transmittal it prints: the two actions of the filer menu.
#pragma once

#include <string>

#include "mag/mag_context.h"

// One filing run for the current file and the further payer files listed on page 4 of the
// context's filing information: validates every record, writes the magnetic-media file and prints
// the transmittal. Returns 0 when the run stopped early, otherwise the result of
// print_transmittal; the menu ignores the value. Every way out leaves the screen to the caller,
// which shows the pages again, the run's counts in ctx.last_run and the current file's Form 1042
// in ctx.payer.
int run_filing(MagContext& ctx, const std::string& file_name);

// Prints the transmittal Forms 4804 and 4802 of the context's last run (zero payers and totals
// before the first run). 0 when the printer was not ready and the user aborted, or on Esc while
// printing; otherwise the result of the last page printed.
int print_transmittal(const MagContext& ctx);
