// The state of one run of prep1042, made by its main and handed down by reference to its rooms:
// the main control, the Form 1042 pages, the Forms 1042-S screen, Forms 4419 and 2758, printing
// and the record files.
#pragma once

#include <vector>

#include "forms/form.h"
#include "prep/aux_form.h"
#include "prep/print_forms.h"
#include "prep/s1042_screen.h"
#include "returns/current_return.h"
#include "returns/records.h"
#include "returns/return_store.h"

struct PrepContext {
    CurrentReturn current;
    // The records in memory. The field tables of the pages are built once over the one set of
    // records of the process, so every context edits that set.
    PrepRecords& rec = g_rec;
    ReturnStore j97;  // the .J97 of the return on the Forms 1042-S screen or being printed
    AuxState aux;
    FormPrintState form_print;
    S1042ScreenState s1042;
    std::vector<FieldDef> s1042_page;  // the Forms 1042-S page over rec and s1042, made at its first use
    int banner_top = -1, banner_text = -1;  // the start-up banner's windows, or -1 once closed

    PrepContext() = default;
    PrepContext(const PrepContext&) = delete;
    PrepContext& operator=(const PrepContext&) = delete;
};
