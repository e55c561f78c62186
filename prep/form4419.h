// Form 4419, the application for filing information returns magnetically or electronically:
// three form pages over Record4419, its file <name>.X97 and its printed form.
#pragma once

#include "forms/form.h"
#include "prep/aux_form.h"

struct PrepContext;

// The form over the context's record, made at its first use.
const AuxForm& form4419(PrepContext& ctx);

// Reads the form's file into the context's record (talvo-batch prints it so); false when it
// cannot be read. The screen itself opens from the main menu (form4419_screen).
bool load_4419(PrepContext& ctx);
// Prints the form in the record as one print command.
void print_4419(PrepContext& ctx);
