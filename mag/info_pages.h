// The four filing-information pages of magmedia, their field hook and their editor.
#pragma once

#include <string>

#include "forms/form.h"
#include "mag/mag_context.h"
#include "mag/maginfo.h"

// magmedia's form engine for the pages of the context's return: filer_hook on that return, the
// filer's own message boxes, no date check, a line editor that takes a field as empty only when it
// holds nothing but underscores, and the context's editing state.
FormEngine mag_pages_engine(MagContext& ctx);

// The field tables of the four pages (ended by an all-zero entry), built over the filing
// information given (again only when it is another).
const FieldDef* const* mag_pages(MagInfo& info);
constexpr int kMagPageCount = 4;

// The check made when the cursor leaves a field of the return's pages (the field's buffer): 2
// (accept) or a verdict with a box (105 only X, 112 two boxes, 117 no TCC, 121 no type of file).
// Fields outside mag.info pass. The pages' engine calls it for the return being edited.
int filer_hook(MagReturn& mag, char* buffer);

// Alt+L on page 4: picks a file of the current directory and adds its base name to the first free
// payer slot among the first 104, unless it is the current file.
void pick_payer_file(MagInfo& info, const std::string& file_name);

// The status text of the pages, 78 characters.
inline constexpr char kMagStatusText[] =
    "     <Esc>Exit       Alt + (M)enu (C)alc (H)elp (L)ist                        ";
static_assert(sizeof kMagStatusText == 79);
