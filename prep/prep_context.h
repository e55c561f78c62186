// The state of one run of prep1042, made by its main and handed down by reference to its rooms:
// the main control, the Form 1042 pages, the Forms 1042-S screen, Forms 4419 and 2758, printing
// and the record files.
#pragma once

#include <optional>
#include <vector>

#include "forms/form.h"
#include "prep/aux_form.h"
#include "prep/print_forms.h"
#include "prep/s1042_screen.h"
#include "returns/current_return.h"
#include "returns/form1042_pages.h"
#include "returns/records.h"
#include "returns/return_store.h"

struct PrepContext {
    CurrentReturn current;
    PrepRecords rec{};  // the records in memory: the return, the Form 1042-S on screen, Forms 2758, 4419
    ReturnStore j97;  // the .J97 of the return on the Forms 1042-S screen or being printed
    AuxState aux;
    FormPrintState form_print;
    S1042ScreenState s1042;
    // The pages over rec (and s1042), each made at its first use, and the form editor whose field
    // hook checks them.
    std::vector<FieldDef> s1042_page;
    std::optional<Form1042Pages> form1042_pages;
    std::optional<AuxForm> form4419, form2758;
    FormEngine engine;
    FormEditState form;  // the field being typed on engine's pages, and what its hook has to tell
    int banner_top = -1, banner_text = -1;  // the start-up banner's windows, or -1 once closed

    PrepContext();
    PrepContext(const PrepContext&) = delete;
    PrepContext& operator=(const PrepContext&) = delete;
};
