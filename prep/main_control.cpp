// The main control of prep1042: opening the working file, the main loop over the three Form 1042
// pages, the main menu and its sub-menus, loading and deleting files, the switch to the filer and
// the Ctrl-C/Break handler.

#include <cstdio>
#include <cstring>

#include "prep/hook.h"
#include "platform/files.h"
#include "prep/aux_form.h"
#include "prep/commands.h"
#include "prep/prep1042.h"
#include "prep/convert.h"
#include "returns/form1042_pages.h"
#include "platform/return_name.h"
#include "toolkit/file_label.h"
#include "returns/records.h"
#include "prep/return_file.h"
#include "prep/s1042_screen.h"
#include "returns/current_return.h"
#include "toolkit/form_status.h"
#include "toolkit/kbd.h"
#include "toolkit/menu.h"
#include "toolkit/msgbox.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"
#include "prep/prep_context.h"

namespace {

// Main menu codes.
enum MenuCode {
    kStart1042S = 2,
    kPrintThisForm = 3,
    kPrintReturn = 4,
    kCloseMenu = 5,
    kExtension = 6,
    kExitNoSave = 1,
    kConvert = 67,
    kDelete = 68,
    kApply4419 = 70,
    kHelpMenu = 72,
    kLoad = 76,
    kPrinterType = 89,
    kLaserLabels = 100,
    kDotMatrixLabels = 101,
    kSwitchToFiler = 109,
};

int menu_labels() {
    static const MenuItem items[] = {
        {" print to Laser sheets           ", nullptr, kLaserLabels},
        {" print to Dot matrix 1-up labels ", nullptr, kDotMatrixLabels},
        // Code 1 travels up through both menus: the main loop answers it with the exit question.
        {" Close menu                      ", nullptr, kExitNoSave},
        {"", nullptr, 0},
    };
    return menu_popup(items, 31, 12, toolkit().video.normal, toolkit().video.reverse);
}

int menu_printer() {
    static const MenuItem items[] = {
        {" set printer tYpe                ", nullptr, kPrinterType},
        {" print This form 1042            ", nullptr, kPrintThisForm},
        {" Print this 1042 + 1042-s forms  ", nullptr, kPrintReturn},
        {" print rEcipient labels          ", menu_labels, 0},
        {" Close menu                      ", nullptr, kCloseMenu},
        {"", nullptr, 0},
    };
    return menu_popup(items, 31, 8, toolkit().video.normal, toolkit().video.reverse);
}

const MenuItem kMainMenu[] = {
    {" start 1042-S                    ", nullptr, kStart1042S},
    {" Load file                       ", nullptr, kLoad},
    {" Delete file                     ", nullptr, kDelete},
    {" convert prior-year fIles        ", nullptr, kConvert},
    {" Help menu                       ", nullptr, kHelpMenu},
    {" Printer functions               ", menu_printer, 0},
    {" apply to file maGnetically      ", nullptr, kApply4419},
    {" Format for mag media filing     ", nullptr, kSwitchToFiler},
    {" file Request for extension      ", nullptr, kExtension},
    {" eXit to dos                     ", nullptr, kExitNoSave},
    {" Close menu                      ", nullptr, kCloseMenu},
    {"", nullptr, 0},
};

struct HelpChoice {
    int code;
    void (*show)(int page);
};

// The help menu: each choice shows one help file from its first page. "Quit" returns the code of
// the first item and so shows the Form 1042 help.
const MenuItem kHelpMenuItems[] = {
    {"General help form 1042     ", nullptr, 1},  {"general help form 1042-S   ", nullptr, 2},
    {"generaL Program   help      ", nullptr, 76}, {"Magnetic filing   help      ", nullptr, 77},
    {"Electronic filing help      ", nullptr, 69}, {"calcUlator        help      ", nullptr, 85},
    {"F2758 (extension) help      ", nullptr, 70}, {"f4419 Application help      ", nullptr, 65},
    {"Quit                        ", nullptr, 1},  {"", nullptr, 0},
};
const HelpChoice kHelpChoices[] = {
    {1, help_f1042},    {2, help_f1042s}, {76, help_program}, {77, help_infomag},
    {69, help_infoelf}, {85, help_calc},  {70, help_f2758},   {65, help_f4419},
};

void help_menu() {
    int code = menu_popup(kHelpMenuItems, 1, 1, toolkit().video.normal, toolkit().video.reverse);
    for (const HelpChoice& c : kHelpChoices)
        if (c.code == code) c.show(1);
}

void set_form_labels(PrepContext& ctx) {
    show_file_name(ctx.current.file_name);
    std::memcpy(toolkit().ed.form_label, "1042  ", 7);
}

// Opening the file: the status line, then the return from <name>.H97 (a new one when missing).
void open_file(PrepContext& ctx) {
    set_form_labels(ctx);
    record1042_load(ctx, ctx.current.file_name, true);
    ctx.current.return_open = true;
}

// Leaves the program; with save, only once the return is safely written: after a failed save (the
// disk-space box has been shown) the user stays on the return with everything typed.
void exit_to_dos(PrepContext& ctx, bool save) {
    if (save && !record1042_save_and_reset(ctx, ctx.current.file_name)) return;
    win_clear();
    host_exit(0);
}

enum class AfterDelete { No, Yes };

// The name prompt of Load file and of Delete file. Esc after Load gives back the kept name;
// after Delete it asks the exit question, and a "no" asks for a name again.
void name_prompt(PrepContext& ctx, AfterDelete after_delete, const char* kept) {
    for (;;) {
        int prompt;
        int key = edit_name_in_prompt(ctx, 44, "PRESS RETURN FOR DIRECTORY", "Name of file to load:", prompt);
        if (key == kKeyEsc) {
            if (after_delete == AfterDelete::No) {
                win_close(prompt);
                std::snprintf(ctx.current.file_name, sizeof ctx.current.file_name, "%s", kept);
                return;
            }
            if (exit_question()) {
                win_close(prompt);
                win_clear();
                host_exit(0);
            }
            win_close(prompt);
            continue;
        }
        if (ctx.current.file_name[0] == '\0' && key == kKeyEnter) {
            win_close(prompt);
            pick_from_directory(ctx, "      <PRESS ANY KEY>", true);
        }
        win_close(prompt);
        if (file_name_ok(ctx.current.file_name) && return_lock_taken(ctx)) return;
    }
}

void load_file(PrepContext& ctx) {
    char kept[13];
    std::memcpy(kept, ctx.current.file_name, sizeof kept);
    ctx.current.clear_after_save = 1;
    // Nothing else is opened while this return could not be saved.
    if (!record1042_save_and_reset(ctx, ctx.current.file_name)) return;
    toolkit().ed.resume_field = 0;
    ctx.current.return_open = false;
    std::memset(ctx.current.file_name, 0, sizeof ctx.current.file_name);
    name_prompt(ctx, AfterDelete::No, kept);
    open_file(ctx);
}

void delete_file(PrepContext& ctx) {
    int ch = msg_box({1, 3, 27, 3, "", true, false}, {{2, 2, "DELETE ENTIRE FILE<Y/N>?"}});
    if (ch == 'Y' || ch == 'y') {
        return_delete(ctx, ctx.current.file_name);
        ctx.current.return_open = false;
        std::memset(ctx.current.file_name, 0, sizeof ctx.current.file_name);
        name_prompt(ctx, AfterDelete::Yes, "");
        open_file(ctx);
    }
    // Answered no: nothing changes, and the return on screen stays as typed.
}

void switch_to_filer(PrepContext& ctx) {
    int h = win_open(10, 12, 27, 3, kFrameSingle, "", toolkit().video.normal, toolkit().video.reverse);
    win_puts(h, 2, 2, "...............SWITCHING");
    win_show(h);
    ctx.current.clear_after_save = 0;
    // The filer reads the return from its file: without a good save the user stays here.
    if (!record1042_save_and_reset(ctx, ctx.current.file_name)) {
        win_close(h);
        return;
    }
    // The hand-over file holds the whole 13-byte name buffer; its outcome is not looked at.
    // Whatever stands under its name (a link, a FIFO) is replaced, never written through.
    write_file_atomic(kHandOverFile, ctx.current.file_name, sizeof ctx.current.file_name, WriteTarget::Replace);
    host_exit(0);
}

void main_menu(PrepContext& ctx) {
    switch (menu_popup(kMainMenu, 1, 1, toolkit().video.normal, toolkit().video.reverse)) {
    case kStart1042S:
        s1042_screen(ctx, ctx.current.file_name, {calculator, [&ctx] { print_this_form(ctx); }});
        record1042_save(ctx, ctx.current.file_name);
        break;
    case kLoad: load_file(ctx); break;
    case kDelete: delete_file(ctx); break;
    case kConvert:
        // Files of the open return were replaced: it is read again as Load would open it.
        if (convert_prior_year(ctx.current.file_name)) {
            ctx.rec.r1042s = Record1042S{};
            open_file(ctx);
        }
        break;
    case kHelpMenu: help_menu(); break;
    case kPrinterType: printer_type_select(); break;
    case kPrintThisForm: print_this_form(ctx); break;
    case kPrintReturn: print_return(ctx); break;
    case kLaserLabels: print_labels(ctx, true); break;
    case kDotMatrixLabels: print_labels(ctx, false); break;
    case kApply4419: form4419_screen(ctx); break;
    case kSwitchToFiler: switch_to_filer(ctx); break;
    case kExtension: form2758_screen(ctx); break;
    case kExitNoSave:
        if (exit_without_saving_question()) exit_to_dos(ctx, false);
        break;
    default: break;  // Close menu, Esc
    }
}

// What an emergency end saves: the Forms 1042-S screen's work or the Form 4419 or 2758 on screen
// first, then the return.
void save_for_emergency(PrepContext& ctx) {
    form_settle_typing(ctx.engine);
    if (ctx.current.s1042_active) s1042_emergency_save(ctx);
    aux_form_emergency_save(ctx);
    if (ctx.current.return_open) record1042_save(ctx, ctx.current.file_name);
}

[[noreturn]] void on_break(PrepContext& ctx) {
    msg_box({16, 5, 45, 3, "CTRL-C/BREAK", false, false},
            {{2, 1, "You pressed an emergency escape sequence."}, {2, 3, "     << PRESS ANY KEY TO EXIT >>"}});
    save_for_emergency(ctx);
    win_clear();
    host_exit(0);
}

// The terminal closed or the system is shutting down: save as Ctrl-Break would, without a key.
[[noreturn]] void on_terminate(PrepContext& ctx) {
    save_for_emergency(ctx);
    host_exit(0);
}

}  // namespace

void install_break_handlers(PrepContext& ctx) {
    toolkit().kbd.on_break = [&ctx] { on_break(ctx); };
    toolkit().kbd.on_terminate = [&ctx] { on_terminate(ctx); };
}

void main_control(PrepContext& ctx) {
    open_file(ctx);
    if (!ctx.form1042_pages) ctx.form1042_pages = form1042_pages(ctx.rec.r1042);
    const Form1042Pages& pages = *ctx.form1042_pages;
    int page = 0;
    int key = form_edit(ctx.engine, pages[0].data(), 0);
    ctx.current.s1042_active = false;
    ctx.current.form1042_active = true;
    for (;;) {
        int mode = form_page_key(key, page, 3);
        if (mode < 0) mode = 0;
        switch (key) {
        case kKeyEsc:
            toolkit().ed.resume_field = toolkit().ed.cur_field;
            if (exit_question()) exit_to_dos(ctx, true);
            mode = 1;
            break;
        case kScanAltM:
            toolkit().ed.resume_field = toolkit().ed.cur_field;
            main_menu(ctx);
            mode = 1;
            break;
        case kScanAltC:
            toolkit().ed.resume_field = toolkit().ed.cur_field;
            calculator();
            mode = 1;
            break;
        case kFormAltH:
            toolkit().ed.resume_field = toolkit().ed.cur_field;
            help_f1042(1);
            mode = 1;
            break;
        default: break;
        }
        key = form_edit(ctx.engine, pages[page].data(), mode);
    }
}
