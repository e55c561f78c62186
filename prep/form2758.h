// Form 2758, the application for an extension of time to file: three form pages over Record2758,
// its file <name>.K97 and its printed form. Its boxes and line 5c follow the field hook's rules.
#pragma once

#include "forms/form.h"
#include "prep/aux_form.h"

struct PrepContext;

extern const AuxForm kForm2758;

// The field tables of pages 1 to 3.
const FieldDef* const* form2758_pages();

// The screen, from the main menu; returns on Esc. The form opens empty.
void form_2758(PrepContext& ctx);
void clear_2758();
bool save_2758(PrepContext& ctx);
bool load_2758(PrepContext& ctx);
void print_2758(PrepContext& ctx);
