// The writer of the magnetic-media file: for each payer file its T record, the Q record(s) of every
// Form 1042-S, its W record and its summary, and after the last payer the Y record. Each writer
// checks its data first, makes room (a disk change) when what is left of the disk's free space is
// below its minimum or the disk turns out to be full, and reports a failure with its box before
// returning 0.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "mag/filing_run.h"
#include "mag/mag_context.h"
#include "mag/mag_records.h"
#include "mag/maginfo.h"

// The transmitter of the payer's T record: the agent or other transmitter of the filing
// information when one of its three kinds is marked, else the payer.
Transmitter transmitter_of(const MagInfo& info, const Record1042& payer);

// What the writer tells of its progress while it files a payer: the payer begun (its file's base
// name), each Form 1042-S before it is filed (n of count), the payer done. The run's screens show
// it in a window; a program without screens prints it or shows nothing. A part left empty is not
// called.
struct FilingProgress {
    std::function<void(const std::string& name)> payer_begun;
    std::function<void(int n, int count)> form;
    std::function<void()> payer_done;
};

// One filing run's writer and everything the run keeps: its disks and counts, the records gathered
// for the disk's file and where its progress goes. It files the payers of the context: their
// filing information (ctx.mag.info) and the Form 1042 of the payer being filed (ctx.payer), which
// the caller loads before each file_payer. A disk's file still open is closed with the writer.
class FilingWriter {
public:
    explicit FilingWriter(const MagContext& ctx, FilingProgress progress = {});
    ~FilingWriter();
    FilingWriter(const FilingWriter&) = delete;
    FilingWriter& operator=(const FilingWriter&) = delete;

    // The target drive, the disk's file and the counts.
    FilingRun run;

    // Opens disk 1's file at run.output_path on run.drive_letter, with that disk's free space;
    // false (no disk begun) when the file cannot be created.
    bool open_first_disk();

    // Files one payer: its records (when its Form 1042 counts Forms 1042-S) read from <name>.J97,
    // opened read-only; its summary; with last, the Y record. 1 when done, 0 when the run must stop.
    int file_payer(const std::string& name, bool last);

private:
    enum class Put { Written, NoRoom, Failed };
    // Whole records gathered for the disk's file, written in blocks: the records and where each ends.
    struct Gathered {
        std::string bytes;
        std::vector<std::size_t> ends;
        void clear() {
            bytes.clear();
            ends.clear();
        }
    };

    // Each works on the payer's Form 1042 (ctx.payer) and the Form 1042-S given, writes to
    // run.output and advances the counts of run: 1 after writing, 0 when the run stops.
    int write_t_record();
    int write_q_record(const Record1042S& form, int form_number);
    int write_q_records_split(const Record1042S& form, int form_number);
    int write_w_record();
    int write_y_record();
    int file_forms(const std::string& name);

    Put write_gathered();
    int flush_gathered();
    int make_room(long minimum);
    void gather(std::string_view record);
    template <typename Build>
    int put_record(Build build, bool names_disk = false);
    bool settle();
    int put_q(std::string_view record);

    const MagContext& ctx_;
    FilingProgress progress_;
    Gathered gathered_;
};
