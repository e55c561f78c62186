// What magmedia's screens and its filing run share, made by the program's main (or by talvo-batch)
// and handed down by reference: the return open, the payer's Form 1042 in memory and what the last
// filing run filed.
#pragma once

#include "forms/form.h"
#include "mag/filing_run.h"
#include "mag/maginfo.h"
#include "returns/records.h"

struct MagContext {
    MagReturn mag;
    // The Form 1042 of the payer being filed; the current file's again after a run.
    Record1042 payer{};
    // The disks, counts and payer summaries of the last run (none before the first), which the
    // transmittal prints, also again from the menu after the run.
    FilingRun last_run;
    // The field being typed on the pages, for an emergency end that saves it.
    FormEditState pages;
};
