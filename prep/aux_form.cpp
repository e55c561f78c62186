// The screen, the form menu, the file operations and the emergency save shared by Forms 4419
// and 2758.

#include "prep/aux_form.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "returns/checks.h"
#include "prep/hook.h"
#include "platform/files.h"
#include "prep/return_file.h"
#include "returns/current_return.h"
#include "toolkit/calc.h"
#include "toolkit/form_status.h"
#include "toolkit/msgbox.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"
#include "prep/prep_context.h"

namespace {

constexpr int kPageCount = 3;

// The input fields of the form that lie in its record, page after page.
template <class Visit>
void for_each_field(const AuxForm& form, Visit visit) {
    const std::array<const FieldDef*, 3> pages = form.pages();
    for (int p = 0; p < kPageCount; ++p)
        for (const FieldDef* f = pages[p]; f->column != 0; ++f)
            if (is_stop(*f) && f->buffer >= form.record && f->buffer + f->width < form.record + form.size)
                visit(*f);
}

// A field's text as the checks read it: blank when it is empty, blanks or underscores.
std::string_view field_value(const char* buffer, int width) {
    std::string_view text(buffer, strnlen(buffer, std::size_t(width) + 1));
    return is_blank(text) ? std::string_view() : text;
}

void take_snapshot(PrepContext& ctx, const AuxForm& form) { std::memcpy(ctx.aux.snapshot, form.record, form.size); }

bool typed_since_snapshot(PrepContext& ctx, const AuxForm& form) {
    bool changed = false;
    for_each_field(form, [&](const FieldDef& f) {
        const char* before = ctx.aux.snapshot + (f.buffer - form.record);
        if (field_value(f.buffer, f.width) != field_value(before, f.width)) changed = true;
    });
    return changed;
}

std::string file_of(PrepContext& ctx, const AuxForm& form) { return data_file_name(ctx.current.file_name, form.ext); }

void form_menu(PrepContext& ctx, const AuxForm& form) {
    switch (menu_popup(form.menu, 1, 1, toolkit().video.normal, toolkit().video.reverse)) {
    case kAuxSave: aux_save(ctx, form); break;
    case kAuxLoad: aux_load(ctx, form); break;
    case kAuxPrint: form.print(ctx); break;
    default: break;  // close Menu, Esc
    }
}

// Esc on the form: with typing not yet saved, asks whether to save it. Y saves (a save that fails
// keeps the user on the form), N leaves it unsaved, Esc stays on the form.
bool may_leave(PrepContext& ctx, const AuxForm& form) {
    if (!typed_since_snapshot(ctx, form)) return true;
    const std::string question = std::string("SAVE FORM ") + form.label + "<Y/N>?";
    for (;;) {
        int ch = msg_box({1, 3, int(question.size()) + 5, 3, "", true, false}, {{2, 2, question.c_str()}});
        if (ch == 'Y' || ch == 'y') return aux_save(ctx, form);
        if (ch == 'N' || ch == 'n') return true;
        if (ch == kKeyEsc) return false;
    }
}

}  // namespace

void aux_clear(const AuxForm& form) { std::memset(form.record, 0, form.size); }

bool aux_save(PrepContext& ctx, const AuxForm& form) {
    if (write_file_atomic(file_of(ctx, form), form.record, form.size)) {
        if (ctx.aux.open == &form) take_snapshot(ctx, form);
        return true;
    }
    box_save_failed(errno);
    return false;
}

bool aux_load(PrepContext& ctx, const AuxForm& form) {
    char bytes[sizeof ctx.aux.snapshot];
    long n = read_file_prefix(file_of(ctx, form), bytes, form.size);
    if (n < 0) {
        box_disk_error();
        return false;
    }
    aux_clear(form);
    std::memcpy(form.record, bytes, std::size_t(n));
    // A slot of a damaged file may lack its NUL: each field ends at its slot's end.
    for_each_field(form, [](const FieldDef& f) { f.buffer[f.width] = '\0'; });
    if (ctx.aux.open == &form) take_snapshot(ctx, form);
    return true;
}

void aux_form_run(PrepContext& ctx, const AuxForm& form) {
    char outer_label[sizeof toolkit().ed.form_label];
    std::memcpy(outer_label, toolkit().ed.form_label, sizeof outer_label);
    // The form opens as the return's saved form, or empty when the return has none.
    aux_clear(form);
    if (file_exists(file_of(ctx, form))) aux_load(ctx, form);
    std::memset(toolkit().ed.form_label, 0, sizeof toolkit().ed.form_label);
    std::memcpy(toolkit().ed.form_label, form.label, std::strlen(form.label));
    ctx.aux.open = &form;
    take_snapshot(ctx, form);

    const std::array<const FieldDef*, 3> pages = form.pages();
    int page = 0;
    int key = form_edit(ctx.engine, pages[page], 0);
    for (;;) {
        toolkit().ed.resume_field_alt = toolkit().ed.cur_field;
        int mode = form_page_key(key, page, kPageCount);
        if (mode < 0) mode = 2;
        if (key == kKeyEsc && may_leave(ctx, form)) break;
        switch (key) {
        case kFormAltH: form.help(1); break;
        case kScanAltC: calculator(); break;
        case kScanAltM: form_menu(ctx, form); break;
        default: break;  // any other key: the same field again
        }
        key = form_edit(ctx.engine, pages[page], mode);
    }
    // Left unsaved when the user said so: the next opening shows the saved form again.
    ctx.aux.open = nullptr;
    std::memcpy(toolkit().ed.form_label, outer_label, sizeof outer_label);
}

void aux_form_emergency_save(PrepContext& ctx) {
    const AuxForm* form = ctx.aux.open;
    if (form && typed_since_snapshot(ctx, *form)) aux_save(ctx, *form);
}
