// prep1042's field hook: the checks made when the cursor leaves a field of the Form 1042,
// Form 1042-S or Form 2758 pages, and the recomputations those fields start.
#pragma once

#include <string>
#include <string_view>

#include "forms/form.h"
#include "returns/records.h"
#include "returns/s1042_rules.h"

// Recognises the field by which member of rec the buffer is (table, width and index are not
// needed) and returns its verdict; kAcceptRedraw when no rule objects. What a recomputation it
// starts has to tell (a total too large for its field) goes into told.
int form_hook(PrepRecords& rec, std::string& told, const FieldDef* table, char* buffer, int width, int index);

// The checks of form_hook without the recomputations it starts: for a caller that puts every
// field of a form through them and recomputes the form once afterwards.
int form_field_verdict(PrepRecords& rec, char* buffer);
