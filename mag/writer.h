// The writer of the magnetic-media file: for each payer file its T record, the Q record(s) of every
// Form 1042-S, its W record and its summary, and after the last payer the Y record. Each writer
// checks its data first, makes room (a disk change) when what is left of the disk's free space is
// below its minimum or the disk turns out to be full, and reports a failure with its box before
// returning 0.
#pragma once

#include <functional>
#include <string>

#include "mag/mag_records.h"
#include "mag/maginfo.h"

// The transmitter of the payer's T record: the agent or other transmitter of the filing
// information when one of its three kinds is marked, else the payer.
Transmitter transmitter_of(const MagInfo& info, const Record1042& payer);

// Each works on the payer's Form 1042 (g_rec.r1042) and the Form 1042-S in memory (g_rec.r1042s),
// writes to g_run.output and advances the counts of g_run: 1 after writing, 0 when the run stops.
int write_t_record();
int write_q_record(int form_number);
int write_q_records_split(int form_number);
int write_w_record();
int write_y_record();

// What the writer tells of its progress while it files a payer: the payer begun (its file's base
// name), each Form 1042-S before it is filed (n of count), the payer done. The run's screens show
// it in a window; a program without screens prints it or shows nothing. A part left empty is not
// called.
struct FilingProgress {
    std::function<void(const std::string& name)> payer_begun;
    std::function<void(int n, int count)> form;
    std::function<void()> payer_done;
};
// The progress of the payers filed from now on (the default shows nothing).
void set_filing_progress(FilingProgress progress);

// Files one payer: its records (when its Form 1042 counts Forms 1042-S) read from <name>.J97,
// opened read-only; its summary; with last, the Y record. 1 when done, 0 when the run must stop.
int file_payer(const std::string& name, bool last);
