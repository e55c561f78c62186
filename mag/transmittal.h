// The transmittal of a shipment of magnetic media: Form 4804 with four payers, then a Form 4802
// continuation page for every further eight, from the filing information and the last run.
#pragma once

#include "mag/mag_context.h"

// The pages of a run with this many payer summaries: Form 4804, then the Forms 4802.
int transmittal_pages(int summary_count);

// One Form 4802 page (page i of n) of the context's last run: 0 on Esc, else 1.
int print_continuation(const MagContext& ctx, int page, int pages);

// print_transmittal (declared in mag/filing.h) prints Form 4804 and the pages after it.
