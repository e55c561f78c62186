// Forms 4419 and 2758: two auxiliary forms of three pages each that work alike. Each has its own
// record, file, pages, menu, help file and printed layout; opening, paging, the form menu, the
// file operations and the emergency save are the same for both and live here once.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "forms/form.h"
#include "toolkit/menu.h"

struct PrepContext;

struct AuxForm {
    const char* label;            // form_label while the form is open: "4419" or "2758"
    const char* ext;              // its file: <name> + ext
    char* record;                 // the record in memory, written to the file as it lies
    std::size_t size;             // and its size: the file's size
    std::array<std::vector<FieldDef>, 3> tables;  // its three pages over the record
    const MenuItem* menu;         // Save, Load, Print, close Menu
    void (*help)(int page);
    void (*print)(PrepContext& ctx);

    std::array<const FieldDef*, 3> pages() const {
        return {tables[0].data(), tables[1].data(), tables[2].data()};
    }
};

// The form's menu codes.
enum AuxMenuCode { kAuxSave = 83, kAuxLoad = 76, kAuxPrint = 80, kAuxCloseMenu = 5 };

// Every field an empty text.
void aux_clear(const AuxForm& form);
// Writes the record to <name><ext> as a whole; the old file stays intact unless the new one is
// completely written. A full disk shows the disk-space box, any other failure the disk-error box.
bool aux_save(PrepContext& ctx, const AuxForm& form);
// Reads <name><ext> into the record: a short file fills what it has, the rest stays empty; a longer
// one is read as far as the record goes. A file that cannot be opened shows the disk-error box
// and leaves the record as it was.
bool aux_load(PrepContext& ctx, const AuxForm& form);
// The form's screen: opens it empty at its first field and runs it until Esc.
void aux_form_run(PrepContext& ctx, const AuxForm& form);

// For an emergency end (Ctrl-Break, the terminal closing): writes the form on screen to its file
// when something has been typed into it since it was opened, loaded or saved. A form left as it
// opened is not written, so an empty form never replaces a saved one.
void aux_form_emergency_save(PrepContext& ctx);

// The forms in memory and which one is on screen; tests reset it.
struct AuxState {
    const AuxForm* open = nullptr;
    char snapshot[512] = {};  // the record as it was opened, loaded or saved
};
