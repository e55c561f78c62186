// Form 4419, the application for filing information returns magnetically or electronically:
// three form pages over Record4419, its file <name>.X97 and its printed form.
#pragma once

#include "forms/form.h"
#include "prep/aux_form.h"

struct PrepContext;

// The form over the context's record, made at its first use.
const AuxForm& form4419(PrepContext& ctx);

// The screen, from the main menu; returns on Esc. The form opens empty.
void form_4419(PrepContext& ctx);
void clear_4419(PrepContext& ctx);
bool save_4419(PrepContext& ctx);
bool load_4419(PrepContext& ctx);
void print_4419(PrepContext& ctx);
