// The three pages of the Form 1042 control screen.
#pragma once

#include <array>
#include <vector>

#include "forms/form.h"
#include "returns/records.h"

// The field tables of pages 1 to 3, in page order, over the fields of r.
using Form1042Pages = std::array<std::vector<FieldDef>, 3>;
Form1042Pages form1042_pages(Record1042& r);
