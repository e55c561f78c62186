// Form 2758, the application for an extension of time to file: three form pages over Record2758,
// its file <name>.K97 and its printed form. Its boxes and line 5c follow the field hook's rules.
#pragma once

#include "forms/form.h"
#include "prep/aux_form.h"

struct PrepContext;

// The form over the context's record, made at its first use.
const AuxForm& form2758(PrepContext& ctx);

// Reads the form's file into the context's record (talvo-batch prints it so); false when it
// cannot be read. The screen itself opens from the main menu (form2758_screen).
bool load_2758(PrepContext& ctx);
// Prints the form in the record as one print command.
void print_2758(PrepContext& ctx);
