// prep1042: the preparation program, as a function of the host it runs on.
#pragma once

#include "platform/host.h"

struct PrepContext;

// Runs the whole program on a context of its own; returns its exit status.
int prep1042_main(Host& host, int argc, const char* const* argv);
// The same on the caller's context, which keeps what the run left in it (the name, the lock).
int prep1042_main(PrepContext& ctx, Host& host, int argc, const char* const* argv);

// The start-up prompt loop: asks for a name until it passes the name check (or the user leaves).
void startup_prompt_loop(PrepContext& ctx);
// Opens a file-name prompt window (column 20, row 8, width by 5) with its two lines and edits the
// current file name after the second; returns the editor's key and the window's handle.
int edit_name_in_prompt(PrepContext& ctx, int width, const char* first_line, const char* question, int& prompt);
// "EXIT TO DOS<Y/N>?": true for Y or y.
bool exit_question();
// "EXIT WITHOUT SAVING<Y/N>?", the question of "eXit to dos": true for Y or y.
bool exit_without_saving_question();
// Takes the lock of the return named by ctx.current.file_name; when another program has it open,
// says so and returns false (the name is to be asked again).
bool return_lock_taken(PrepContext& ctx);
// Runs the directory picker for *.H97 into the current file name; shows the "No Files
// Available or ESC pressed" box (second line as given) when there was nothing to choose from
// and, if asked, when the user left the list with Esc.
void pick_from_directory(PrepContext& ctx, const char* press_any_key_line, bool tell_when_none_chosen);

// The main control: opens the file named by the current return and runs the main loop; never returns.
[[noreturn]] void main_control(PrepContext& ctx);

// Installs the Ctrl-C/Break handler and the hang-up handler (SIGHUP, SIGTERM).
void install_break_handlers(PrepContext& ctx);
