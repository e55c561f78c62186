// Start-up of prep1042: the banner, the file-name prompt and the name check.

#include <cstring>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/printer_port.h"
#include "prep/prep1042.h"
#include "platform/return_name.h"
#include "returns/current_return.h"
#include "toolkit/help.h"
#include "toolkit/kbd.h"
#include "toolkit/line_edit.h"
#include "toolkit/msgbox.h"
#include "toolkit/picker.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"
#include "prep/prep_context.h"

namespace {

constexpr int kSlideSteps = 14;
constexpr int kSlideStepMs = 40;  // a few hundredths of a second, so the slide is seen to move

void close_window(int& h) {
    if (h >= 0) win_close(h);
    h = -1;
}

void show_banner(PrepContext& ctx) {
    const std::uint8_t normal = toolkit().video.normal, reverse = toolkit().video.reverse;
    ctx.banner_top = win_open(2, 2, 78, 1, kFrameSingle, "", reverse, normal);
    win_puts(ctx.banner_top, 2, 1, "TALVO 1997  -  Form 1042 and Forms 1042-S preparation and magnetic filing");
    win_show(ctx.banner_top);
    ctx.banner_text = win_open(2, 4, 78, 8, kFrameSingle, "TALVO", normal, normal);
    static constexpr struct {
        int row;
        const char* text;
    } lines[] = {
        {2, "Each individual file name is used to relate the forms 1042-S in a file to its"},
        {3, "respective 1042.  It is recommended that each file be named so as to relate"},
        {4, "to the withholding agent's name for easy recognition.  One Form 1042 will be"},
        {5, "active each time you load a file and will relate to the current 1042-S"},
        {6, "information entered from the control screen (a screen version of form 1042)."},
        {8, "<<<<<<<< HAVE YOU FILED YOUR APPLICATION FORM 4419?  DO IT NOW. >>>>>>>>"},
    };
    for (const auto& l : lines) win_puts(ctx.banner_text, 2, l.row, l.text);
    win_show(ctx.banner_text);
    for (int i = 0; i < kSlideSteps; ++i) {
        win_move_down(ctx.banner_text, 1);
        toolkit().video.host->sleep_ms(kSlideStepMs);
    }
    beep_click();
}

// A command-line name that does not fit the 13-byte name buffer is refused, not cut: a cut name
// would open (or create) a different return than the one asked for.
void refuse_long_name(std::string_view name) {
    std::string first = "File name too long: ";
    first += name.substr(0, 36);
    if (name.size() > 36) first += "...";
    msg_box({10, 8, 60, 4}, {{2, 1, first.c_str()},
                             {2, 2, "A file name has at most 12 characters."},
                             {2, 4, "                 < PRESS ANY KEY >"}});
}

}  // namespace

bool exit_question() {
    int ch = msg_box({1, 3, 22, 3, "", true, false}, {{2, 2, "EXIT TO DOS<Y/N>?"}});
    return ch == 'Y' || ch == 'y';
}

bool exit_without_saving_question() {
    int ch = msg_box({1, 3, 28, 3, "", true, false}, {{2, 2, "EXIT WITHOUT SAVING<Y/N>?"}});
    return ch == 'Y' || ch == 'y';
}

bool return_lock_taken(PrepContext& ctx) {
    if (ctx.current.lock.take(ctx.current.file_name)) return true;
    box_return_in_use(ctx.current.file_name);
    return false;
}

void pick_from_directory(PrepContext& ctx, const char* press_any_key_line, bool tell_when_none_chosen) {
    int dir = win_open(35, 2, 12, 20, kFrameSingle, "", toolkit().video.normal, toolkit().video.normal);
    int r = file_pick("*.H97", ctx.current.file_name);
    if (r == 1 || (tell_when_none_chosen && ctx.current.file_name[0] == '\0'))
        msg_box({24, 8, 40, 5, "", false},
                {{2, 2, "No Files Available or ESC pressed"}, {2, 3, press_any_key_line}});
    win_close(dir);
}

int edit_name_in_prompt(PrepContext& ctx, int width, const char* first_line, const char* question, int& prompt) {
    prompt = win_open(20, 8, width, 5, kFrameSingle, "", toolkit().video.normal, toolkit().video.reverse);
    win_puts(prompt, 2, 2, first_line);
    win_puts(prompt, 2, 4, question);
    win_show(prompt);
    // The name is typed right after the question, in a field of 8 characters.
    return line_edit(ctx.current.file_name, 8, 0, toolkit().video.normal, 0);
}

void startup_prompt_loop(PrepContext& ctx) {
    for (;;) {
        int prompt;
        int key = edit_name_in_prompt(ctx, 45, "    << PRESS RETURN FOR DIRECTORY >>",
                                      "Name of file to load or create:", prompt);
        if (key == kKeyEsc && exit_question()) {
            close_window(ctx.banner_top);
            close_window(ctx.banner_text);
            close_window(prompt);
            win_clear();
            host_exit(0);
        }
        if (ctx.current.file_name[0] == '\0' && key == kKeyEnter) {
            close_window(ctx.banner_top);
            close_window(ctx.banner_text);
            close_window(prompt);
            // At start-up only an empty directory is told; Esc in the list just comes back.
            pick_from_directory(ctx, "         <PRESS ANY KEY>", false);
        }
        close_window(ctx.banner_top);
        close_window(ctx.banner_text);
        close_window(prompt);
        if (file_name_ok(ctx.current.file_name) && return_lock_taken(ctx)) return;
    }
}

int prep1042_main(Host& host, int argc, const char* const* argv) {
    PrepContext ctx;
    // The key handlers reach this context: they go with it, however the run ends.
    struct ForgetHandlers {
        ~ForgetHandlers() {
            toolkit().kbd.on_break = nullptr;
            toolkit().kbd.on_terminate = nullptr;
        }
    } forget;
    return prep1042_main(ctx, host, argc, argv);
}

int prep1042_main(PrepContext& ctx, Host& host, int argc, const char* const* argv) {
    try {
        toolkit_attach(host);
        ctx.current = CurrentReturn{};
        ctx.banner_top = ctx.banner_text = -1;
        video_init();
        video_shadow_query();
        win_init();
        help_request_init();
        std::string_view arg = argc > 1 && argv[1] ? std::string_view(argv[1]) : std::string_view();
        bool named = !arg.empty() && arg[0] != '1';
        bool too_long = named && arg.size() > 12;

        // The driver.
        std::memset(ctx.current.file_name, 0, sizeof ctx.current.file_name);
        install_break_handlers(ctx);
        win_clear();
        if (named && !too_long) {
            std::memcpy(ctx.current.file_name, arg.data(), arg.size());
            if (return_lock_taken(ctx)) main_control(ctx);
            std::memset(ctx.current.file_name, 0, sizeof ctx.current.file_name);  // the name is asked for
        }
        if (too_long) refuse_long_name(arg);
        show_banner(ctx);
        startup_prompt_loop(ctx);
        main_control(ctx);
    } catch (const ProgramExit& e) {
        // The last print job of each port ends with the program, and so does its hold on the return.
        printer_port_close_all();
        ctx.current.lock.release();
        return e.status;
    }
}
