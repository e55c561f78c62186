#include "mag/writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "returns/checks.h"
#include "mag/drives.h"
#include "mag/filing_run.h"
#include "mag/validate.h"
#include "platform/files.h"
#include "returns/return_store.h"

FilingWriter::FilingWriter(const MagContext& ctx, FilingProgress progress) : ctx_(ctx), progress_(std::move(progress)) {}

FilingWriter::~FilingWriter() {
    if (run.output) std::fclose(run.output);
}

namespace {

// The records are written in blocks of this size.
constexpr std::size_t kGatherBytes = 256 * 1024;

// The free space each record needs on the disk before it is written.
constexpr long kRoomT = 1000, kRoomQ = 1500, kRoomW = 500, kRoomY = 500;

// The message for a record whose number field would hold a sign or a letter.
constexpr const char* kBadAmount = "INCORRECT AMOUNT";

}  // namespace

// Writes the gathered records. A write that does not go out whole is cut back to the last whole
// record it holds: the disk keeps whole records only, and the records after it stay gathered for
// the next disk. Where the file ends is counted, not asked of it.
FilingWriter::Put FilingWriter::write_gathered() {
    Gathered& g = gathered_;
    if (g.bytes.empty()) return Put::Written;
    const int fd = ::fileno(run.output);
    std::size_t sent = 0;
    int err = 0;
    while (sent < g.bytes.size()) {
        const ssize_t n = ::write(fd, g.bytes.data() + sent, g.bytes.size() - sent);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        err = n < 0 ? errno : EIO;
        break;
    }
    if (sent == g.bytes.size()) {
        // The block goes out to the disk while the next one is built: the fsync that closes the
        // file then waits for little.
        start_writeback(fd, run.output_bytes, std::int64_t(sent));
        run.output_bytes += long(sent);
        g.clear();
        return Put::Written;
    }
    // The records that went out whole stay; the rest is cut off the file and kept.
    std::size_t whole = 0, records = 0;
    while (records < g.ends.size() && g.ends[records] <= sent) whole = g.ends[records++];
    const long start = run.output_bytes;
    if (::ftruncate(fd, off_t(start + long(whole))) == 0) std::fseek(run.output, start + long(whole), SEEK_SET);
    run.output_bytes += long(whole);
    g.bytes.erase(0, whole);
    g.ends.erase(g.ends.begin(), g.ends.begin() + long(records));
    for (std::size_t& end : g.ends) end -= whole;
    return err == ENOSPC || err == EFBIG || err == EDQUOT ? Put::NoRoom : Put::Failed;
}

// Writes what is gathered. A disk that turns out to be full (its free-space figure was
// optimistic) leads to a disk change, and the records left go to the new disk. A disk that holds
// no record yet and still has no room, and any other write failure, is a write error.
int FilingWriter::flush_gathered() {
    for (;;) {
        if (gathered_.bytes.empty()) return 1;
        if (!run.output) {
            gathered_.clear();
            box_write_error();
            return 0;
        }
        const Put put = write_gathered();
        if (put == Put::Written) return 1;
        if (put == Put::Failed || run.output_bytes == 0) {
            gathered_.clear();
            box_write_error();
            return 0;
        }
        // The new disk's free space is measured afresh; the records carried over count off it.
        const std::size_t carried = gathered_.bytes.size();
        if (!change_disk(run)) {
            gathered_.clear();
            return 0;
        }
        run.free_bytes -= std::int32_t(carried);
    }
}

// A disk change when what is left of the disk's free space (measured when its file was opened,
// less what has been gathered and written since) is below the minimum; 0 when that change failed.
// What is gathered goes to the disk first; when that already took a new disk, its free space
// is what counts.
int FilingWriter::make_room(long minimum) {
    if (run.free_bytes >= minimum) return 1;
    if (!flush_gathered()) return 0;
    return run.free_bytes < minimum ? change_disk(run) : 1;
}

// Gathers one record; a full block is written.
void FilingWriter::gather(std::string_view record) {
    gathered_.bytes += record;
    gathered_.ends.push_back(gathered_.bytes.size());
    run.free_bytes -= std::int32_t(record.size());
}

// Files the record `build` makes. A record that names its disk (made again for a new disk) is
// written at once, after what is gathered; the others are gathered and written in blocks.
template <typename Build>
int FilingWriter::put_record(Build build, bool names_disk) {
    if (!run.output) {
        gathered_.clear();
        box_write_error();
        return 0;
    }
    if (!names_disk) {
        gather(build());
        return gathered_.bytes.size() < kGatherBytes || flush_gathered();
    }
    if (!flush_gathered()) return 0;
    for (;;) {
        gather(build());
        const Put put = write_gathered();
        if (put == Put::Written) return 1;
        gathered_.clear();  // it is made again for the new disk
        if (put == Put::Failed || run.output_bytes == 0) {
            box_write_error();
            return 0;
        }
        if (!change_disk(run)) return 0;
    }
}

// Before the run stops at a form or payer it refuses, the records before it go to the disk.
bool FilingWriter::settle() { return flush_gathered(); }

namespace {

MagSource form_source(const Record1042S& form, int line, bool correction) {
    MagSource s;
    s.form = &form;
    s.line = line;
    s.correction = correction;
    return s;
}

// A built record: its characters and CR LF.
struct MagLine {
    char text[kMagLineLength];
    std::string_view view() const { return {text, sizeof text}; }
};

MagLine q_record(const Record1042S& form, int line, bool correction) {
    MagLine rec;
    mag_build(q_record_layout(), form_source(form, line, correction), rec.text);
    return rec;
}

bool any_type_marked(const MagInfo& info) {
    return is_x(info.original_x) || is_x(info.replacement_x) || is_x(info.correction_x) || is_x(info.test_x);
}

}  // namespace

int FilingWriter::put_q(std::string_view record) {
    if (!put_record([&] { return record; })) return 0;
    ++run.payer_q_count;
    return 1;
}

Transmitter transmitter_of(const MagInfo& info, const Record1042& payer) {
    if (is_x(info.service_bureau_x) || is_x(info.transfer_agent_x) || is_x(info.other_transmitter_x))
        return {slot_text(info.tx_agent_idn),    slot_text(info.tx_agent_name),  slot_text(info.tx_agent_street),
                slot_text(info.tx_agent_city),   slot_text(info.tx_agent_state), slot_text(info.tx_agent_zip)};
    return {slot_text(payer.agent_idn),  slot_text(payer.agent_name),  slot_text(payer.agent_street),
            slot_text(payer.agent_city), slot_text(payer.agent_state), slot_text(payer.agent_zip)};
}

int FilingWriter::write_t_record() {
    const MagInfo& info = ctx_.mag.info;
    Transmitter tx = transmitter_of(info, ctx_.payer);
    if (const char* problem = transmitter_problem(any_type_marked(info), tx, slot_text(info.tcc))) {
        if (settle()) box_missing(problem);
        return 0;
    }
    if (!make_room(kRoomT)) return 0;
    // Made for the disk it lands on: its disk number changes with a disk change.
    MagLine rec;
    return put_record([&] {
        MagSource s;
        s.tx = &tx;
        s.tcc = slot_text(info.tcc);
        s.disk_number = run.disk_number;
        mag_build(t_record_layout(), s, rec.text);
        return rec.view();
    }, true);
}

int FilingWriter::write_q_record(const Record1042S& form, int form_number) {
    if (const char* problem = recipient_problem(form)) {
        if (settle()) box_missing_at(form_number, problem);
        return 0;
    }
    if (q_needs_split(form)) return write_q_records_split(form, form_number);
    const MagLine record = q_record(form, 0, is_x(ctx_.mag.info.correction_x));
    if (mag_number_fault(q_record_layout(), record.view())) {
        if (settle()) box_missing_at(form_number, kBadAmount);
        return 0;
    }
    if (!make_room(kRoomQ)) return 0;
    return put_q(record.view());
}

int FilingWriter::write_q_records_split(const Record1042S& form, int form_number) {
    if (const char* problem = split_problem(form)) {
        if (settle()) box_missing_at(form_number, problem);
        return 0;
    }
    // Both lines are checked before either is written: nothing of a refused form is filed.
    const bool correction = is_x(ctx_.mag.info.correction_x);
    const MagLine line1 = q_record(form, 1, correction), line2 = q_record(form, 2, correction);
    if (mag_number_fault(q_record_layout(), line1.view()) || mag_number_fault(q_record_layout(), line2.view())) {
        if (settle()) box_missing_at(form_number, kBadAmount);
        return 0;
    }
    if (!make_room(kRoomQ)) return 0;
    return put_q(line1.view()) && put_q(line2.view());
}

int FilingWriter::write_w_record() {
    if (const char* problem = agent_problem(ctx_.payer)) {
        if (settle()) box_missing(problem);
        return 0;
    }
    MagSource s;
    s.payer = &ctx_.payer;
    s.payer_q_count = run.payer_q_count;
    MagLine record;
    mag_build(w_record_layout(), s, record.text);
    if (mag_number_fault(w_record_layout(), record.view())) {
        if (settle()) box_missing(kBadAmount);
        return 0;
    }
    if (!make_room(kRoomW)) return 0;
    if (!put_record([&] { return record.view(); })) return 0;
    ++run.w_count;
    return 1;
}

int FilingWriter::write_y_record() {
    if (!make_room(kRoomY)) return 0;
    MagLine rec;
    return put_record([&] {
        MagSource s;
        s.w_count = run.w_count;
        s.disk_number = run.disk_number;
        mag_build(y_record_layout(), s, rec.text);
        return rec.view();
    }, true);
}

// The forms and the W record of a payer whose Form 1042 counts Forms 1042-S.
int FilingWriter::file_forms(const std::string& name) {
    if (!write_t_record()) return 0;
    ReturnStore j97;
    if (j97.open_existing(name.c_str()) != StoreStatus::ok) return 0;
    int count = ctx_.payer.form_count;
    bool written = true;
    // A form the file holds only in part, or not at all, keeps the rest of the record empty and is
    // checked as it stands.
    StoreStatus read = j97.for_each(count, [&](int n, const Record1042S& form) {
        if (progress_.form) progress_.form(n, count);
        return written = write_q_record(form, n);
    });
    if (!written || read != StoreStatus::ok) return 0;
    return write_w_record();
}

bool FilingWriter::open_first_disk() {
    run.free_bytes = free_disk_bytes(run.drive_letter);
    run.output = mag_file_create(run.output_path);
    run.output_bytes = 0;
    if (!run.output) return false;
    run.disk_number = 1;
    return true;
}

int FilingWriter::file_payer(const std::string& name, bool last) {
    if (progress_.payer_begun) progress_.payer_begun(name);
    int ok = ctx_.payer.form_count > 0 ? file_forms(name) : 1;
    // A run that stops here leaves the records filed so far on the disk.
    if (!ok) settle();
    if (ok) {
        int index = std::min(run.summary_count, kMaxPayerSummaries - 1);
        run.summaries[index] = payer_summary_of(ctx_.payer, run.payer_q_count);
        ++run.summary_count;
        // The run's total counts what the summaries count, so the transmittal agrees with itself
        // after a run that stopped inside a payer.
        run.total_q_count += run.payer_q_count;
        run.payer_q_count = 0;
        if (last) ok = write_y_record();
    }
    if (progress_.payer_done) progress_.payer_done();
    return ok;
}
