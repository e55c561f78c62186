// The three pages of the Form 1042 control screen.
#pragma once

#include "forms/form.h"

// The field tables of pages 1 to 3, in page order.
const FieldDef* const* form1042_pages();
