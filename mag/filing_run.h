// The state of one filing run: the target drive, the open magnetic-media file, the disk and record
// counts and the payer summaries that the transmittal forms print. The run's writer holds it while
// the run goes; the program's context keeps a copy of the last one for the transmittal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// One payer file filed in a run, as Forms 4804 and 4802 show it.
struct PayerSummary {
    char name[31];
    char idn[12];
    char street[41];
    char city[30];
    char state[3];
    char zip[10];
    char payee_count[11];  // Q records of the payer, right-aligned in 10
};

constexpr int kMaxPayerSummaries = 301;

struct FilingRun {
    char drive_letter = 0;     // as typed; NUL for the current directory
    std::string output_path;   // the first disk's file on the target drive
    std::FILE* output = nullptr;
    long output_bytes = 0;     // written to output so far, whole records (its size and position)
    int disk_number = 0;       // 0 before the first disk, then 1, 2, ...
    std::int32_t free_bytes = 0;  // measured when the disk's file was opened, less what was written since
    // The counts are wider than the 16 bits of old: 105 payers of 9,999 two-line forms would wrap.
    long payer_q_count = 0;   // Q records written for the payer being filed
    long total_q_count = 0;   // Q records of the payers filed whole (those with a summary)
    long w_count = 0;
    int summary_count = 0;
    PayerSummary summaries[kMaxPayerSummaries] = {};
    int disk_window = 0;  // the window of the last disk change, closed with the progress window
};
