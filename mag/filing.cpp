// The filing run: the drive, the estimate and the confirmation, the first disk, the records of the
// current file and of every further payer file, the printer prompt and the transmittal.

#include "mag/filing.h"

#include <cstdio>
#include <string>
#include <vector>

#include "returns/checks.h"
#include "mag/drives.h"
#include "mag/filing_run.h"
#include "mag/maginfo.h"
#include "mag/mag_context.h"
#include "mag/run_ui.h"
#include "mag/writer.h"
#include "returns/return_store.h"
#include "toolkit/line_edit.h"
#include "toolkit/msgbox.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace {

// A payer's Form 1042 into the context: an empty record when it has no file.
bool load_1042(MagContext& ctx, const char* name) { return ReturnStore::load_1042(name, ctx.payer) == StoreStatus::ok; }

constexpr int kProgressWidth = 60;
constexpr const char* kPressWhenReady = "           << PRESS ANY KEY WHEN READY TO CONTINUE >>     ";

// The run's progress window and, once a disk has been changed, the change's window, which from then
// on shows the progress.
struct Progress {
    FilingRun& run;
    int window = 0;
    int top() const { return run.disk_window ? run.disk_window : window; }
    void line(int row, const std::string& text) const { run_line(top(), row, text, kProgressWidth); }
    void close() {
        if (run.disk_window) win_close(run.disk_window);
        run.disk_window = 0;
        if (window) win_close(window);
        window = 0;
    }
};

// A payer file named on page 4 whose Form 1042 cannot be loaded: the run goes on without it.
void box_payer_not_loaded(const std::string& name) {
    const std::string line = "Payer file " + name + " cannot be read.";
    msg_box({10, 8, 60, 4}, {{2, 2, line.c_str()}, {2, 3, "It is not filed.            << PRESS ANY KEY >>"}});
}

std::string disks_line(int disks) {
    return "Depending on disk irregularities, " + std::to_string(disks) + " + formatted disks";
}

// Every way out of the run: the windows and the disk's file are closed, the run's counts are the
// context's last run and the current file's Form 1042 is in memory again, for the pages.
void leave(MagContext& ctx, FilingWriter& writer, Progress& progress, const std::string& current) {
    progress.close();
    if (writer.run.output) std::fclose(writer.run.output);
    writer.run.output = nullptr;
    ctx.last_run = writer.run;
    load_1042(ctx, current.c_str());
}

int stop(MagContext& ctx, FilingWriter& writer, Progress& progress, const std::string& current) {
    leave(ctx, writer, progress, current);
    return 0;
}

}  // namespace

int run_filing(MagContext& ctx, const std::string& file_name) {
    FilingWriter writer(ctx, run_progress_window());
    FilingRun& run = writer.run;
    ctx.last_run = run;  // a new run's transmittal counts only what it files
    const char* current = file_name.c_str();
    int letter = ask_drive_letter();
    if (letter < 0) return 0;
    run.drive_letter = char(letter);
    run.output_path = disk_file_path(run.drive_letter, 1, false);
    load_1042(ctx, current);

    Progress progress{run};
    progress.window = win_open(10, 5, kProgressWidth, 5, kFrameSingle, "", toolkit().video.normal, toolkit().video.reverse);
    win_puts(progress.window, 2, 1, "Determining file sizes.....................................");
    win_show(progress.window);
    long capacity = disk_capacity(ctx.mag.info);

    // The payer files of the run, each once: a slot that repeats the current file or an earlier slot
    // (an older .ad3 may hold repeats) is left out, and one whose Form 1042 cannot be loaded is named
    // and left out. Payers without Forms 1042-S stay in: they get a summary and no records.
    bool any_forms = ctx.payer.form_count > 0;
    std::vector<std::string> further;
    for (int k = 0; k < kPayerSlotsFiled; ++k) {
        if (is_blank(payer_slot_text(ctx.mag.info, k))) continue;
        if (payer_slot_repeats(ctx.mag.info, k, file_name, false)) continue;
        std::string name;
        if (!payer_slot_file(ctx.mag.info, k, name) || !load_1042(ctx, name.c_str())) {
            box_payer_not_loaded(payer_slot_text(ctx.mag.info, k));
            continue;
        }
        any_forms = any_forms || ctx.payer.form_count > 0;
        further.push_back(name);
    }

    int disks = any_forms ? estimate_disks(further, capacity) : 0;
    if (disks == 0) return stop(ctx, writer, progress, file_name);
    if (disks > 1) {
        progress.line(1, "THIS VERSION OF TALVO SUPPORTS ONLY ONE DISK.");
        progress.line(2, "Use a larger disk or ask your supplier for a newer version.");
        progress.line(3, disks_line(disks));
        progress.line(4, "are required.");
        progress.line(5, "                      << PRESS ANY KEY >>                 ");
        run_wait_key();
        return stop(ctx, writer, progress, file_name);
    }

    progress.line(1, "     Press   <RETURN> to continue    <ESCAPE> to abort              ");
    progress.line(2, "");
    progress.line(3, disks_line(1));
    progress.line(4, "are required.");
    progress.line(5, "");
    // The answer is read right after the question.
    win_gotoxy(56, 1);
    char answer[2] = " ";
    if (line_edit(answer, 1, 0, toolkit().video.reverse, 0) == kKeyEsc) return stop(ctx, writer, progress, file_name);

    progress.line(1, "Insert disk # 1 in target drive...........................");
    for (int row = 2; row <= 4; ++row) progress.line(row, "");
    progress.line(5, kPressWhenReady);
    run_wait_key();

    load_1042(ctx, current);
    bool current_is_last = further.empty();
    if (!writer.open_first_disk()) {
        box_write_error();
        return stop(ctx, writer, progress, file_name);
    }
    progress.line(1, "Writing mag-formatted files................................");
    for (int row = 2; row <= 5; ++row) progress.line(row, "");

    if (!writer.file_payer(file_name, current_is_last)) return stop(ctx, writer, progress, file_name);
    for (std::size_t i = 0; i < further.size(); ++i) {
        load_1042(ctx, further[i].c_str());
        if (!writer.file_payer(further[i], i + 1 == further.size())) return stop(ctx, writer, progress, file_name);
    }

    if (!close_disk_file(run)) {
        box_write_error();
        return stop(ctx, writer, progress, file_name);
    }
    progress.line(1, "Please turn on printer for transmittal form 4804...........");
    progress.line(5, kPressWhenReady);
    run_wait_key();

    leave(ctx, writer, progress, file_name);
    return print_transmittal(ctx);
}
