// Form 2758, the application for an extension of time to file: three form pages over Record2758,
// its file <name>.K97 and its printed form. Its boxes and line 5c follow the field hook's rules.
#pragma once

#include "forms/form.h"
#include "prep/aux_form.h"

struct PrepContext;

// The form over the context's record, made at its first use.
const AuxForm& form2758(PrepContext& ctx);

// The screen, from the main menu; returns on Esc. The form opens empty.
void form_2758(PrepContext& ctx);
void clear_2758(PrepContext& ctx);
bool save_2758(PrepContext& ctx);
bool load_2758(PrepContext& ctx);
void print_2758(PrepContext& ctx);
