// magmedia: start-up, the filer menu with its TCC gate, and leaving.

#include "mag/magmedia.h"

#include <cerrno>

#include "mag/filing.h"
#include "mag/info_pages.h"
#include "mag/mag_context.h"
#include "mag/maginfo.h"
#include "platform/printer_port.h"
#include "returns/return_store.h"
#include "toolkit/help.h"
#include "toolkit/kbd.h"
#include "toolkit/menu.h"
#include "toolkit/msgbox.h"
#include "toolkit/printer.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace {

enum FilerCode { kBeginFiling = 66, kPrintTransmittal = 80 };

// The note line of the menu: choosing it keeps the menu open.
int menu_note() { return 0; }

int filer_menu() {
    static const MenuItem items[] = {
        {"Begin mag file process   ", nullptr, kBeginFiling},
        {"Print transmittal form(s)", nullptr, kPrintTransmittal},
        {"(only valid after processing)", menu_note, 0},
        {"", nullptr, 0},
    };
    return menu_popup(items, 1, 1, toolkit().video.normal, toolkit().video.reverse);
}

// Without a Transmitter Control Code the run cannot succeed: the user is told and gets the pages
// to enter it; the run starts either way and its validation stops it if the code is still missing.
void tcc_gate(MagContext& ctx) {
    if (ctx.mag.info.tcc[0] != '\0' && ctx.mag.info.tcc[0] != '_') return;
    msg_box({41, 4, 26, 4},
            {{2, 2, "CANNOT MAG FILE WITHOUT A"}, {2, 3, "TCC NUMBER.  SEE F-4419."}, {2, 4, " << PRESS ANY KEY >>"}});
    info_pages(ctx, ctx.mag.file_name);
}

// Saves the filing information; a save that fails is told with the box of its cause (no room on
// the disk, or another disk error) so that the user can make room and leave again.
bool save_told(const MagReturn& mag) {
    if (save_maginfo(mag.info_path, mag.info)) return true;
    if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)
        box_disk_space();
    else
        box_disk_error();
    return false;
}

// The SWITCHING window stays on the screen, and the program ends with status 0 for the launcher.
[[noreturn]] void switch_programs() {
    int h = win_open(10, 12, 27, 3, kFrameSingle, "", toolkit().video.normal, toolkit().video.reverse);
    win_puts(h, 2, 2, "...............SWITCHING");
    win_show(h);
    host_exit(0);
}

// Ctrl-C/Break and a hang-up or terminate (terminal closed, shutdown) save what leaving saves, the
// field being typed included, and end whether or not the save succeeded.
void save_running(MagContext& ctx) {
    form_settle_typing(mag_pages_engine(ctx));
    save_maginfo(ctx.mag.info_path, ctx.mag.info);
}

// The handlers hold the context while magmedia_main runs, and are taken away when it ends.
struct Handlers {
    explicit Handlers(MagContext& ctx) {
        toolkit().kbd.on_break = [&ctx] {
            save_running(ctx);
            switch_programs();
        };
        toolkit().kbd.on_terminate = [&ctx] {
            save_running(ctx);
            host_exit(0);
        };
    }
    ~Handlers() {
        toolkit().kbd.on_break = nullptr;
        toolkit().kbd.on_terminate = nullptr;
    }
};

}  // namespace

int magmedia_main(Host& host, int argc, const char* const* argv) {
    if (argc < 2 || !argv[1] || !argv[1][0]) return 2;  // no file to work on
    MagContext ctx;
    MagReturn& mag = ctx.mag;
    try {
        toolkit_attach(host);
        video_init();
        video_shadow_query();
        win_init();
        help_request_init();
        const Handlers handlers(ctx);
        mag.file_name = argv[1];
        if (!mag.lock.take(mag.file_name)) {
            box_return_in_use(mag.file_name.c_str());
            win_clear();
            return kExitReturnInUse;
        }
        mag.info_path = data_file_name(mag.file_name.c_str(), ".ad3");
        load_maginfo(mag.info_path, mag.info);

        for (;;) {
            int key = info_pages(ctx, mag.file_name);
            // Esc leaves once the filing information is saved; a failed save stays on the pages.
            if (key == kKeyEsc || key == 0) {
                if (save_told(mag)) switch_programs();
                continue;
            }
            if (key == kScanAltM) {
                switch (filer_menu()) {
                case kBeginFiling:
                    tcc_gate(ctx);
                    run_filing(ctx, mag.file_name);
                    break;
                case kPrintTransmittal: prn_command([&ctx] { print_transmittal(ctx); }); break;
                default: break;
                }
            }
        }
    } catch (const ProgramExit& e) {
        // The last print job of each port ends with the program.
        printer_port_close_all();
        mag.lock.release();
        return e.status;
    }
}
