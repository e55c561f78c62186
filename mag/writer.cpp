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

FilingRun g_run;

namespace {

// Whole records gathered for the disk's file, written in blocks: the records and where each ends.
// Their bytes are already counted off the disk's free space, so the disk changes fall where they
// would with a write per record.
struct Gathered {
    std::string bytes;
    std::vector<std::size_t> ends;
    void clear() {
        bytes.clear();
        ends.clear();
    }
};
Gathered g_gathered;

constexpr std::size_t kGatherBytes = 256 * 1024;

FilingProgress g_progress;

}  // namespace

void filing_run_reset() {
    if (g_run.output) std::fclose(g_run.output);
    g_gathered.clear();
    g_run = FilingRun{};
}

namespace {

// The free space each record needs on the disk before it is written.
constexpr long kRoomT = 1000, kRoomQ = 1500, kRoomW = 500, kRoomY = 500;

// The message for a record whose number field would hold a sign or a letter.
constexpr const char* kBadAmount = "INCORRECT AMOUNT";

enum class Put { Written, NoRoom, Failed };

// Writes the gathered records. A write that does not go out whole is cut back to the last whole
// record it holds: the disk keeps whole records only, and the records after it stay gathered for
// the next disk. Where the file ends is counted, not asked of it.
Put write_gathered() {
    Gathered& g = g_gathered;
    if (g.bytes.empty()) return Put::Written;
    const int fd = ::fileno(g_run.output);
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
        start_writeback(fd, g_run.output_bytes, std::int64_t(sent));
        g_run.output_bytes += long(sent);
        g.clear();
        return Put::Written;
    }
    // The records that went out whole stay; the rest is cut off the file and kept.
    std::size_t whole = 0, records = 0;
    while (records < g.ends.size() && g.ends[records] <= sent) whole = g.ends[records++];
    const long start = g_run.output_bytes;
    if (::ftruncate(fd, off_t(start + long(whole))) == 0) std::fseek(g_run.output, start + long(whole), SEEK_SET);
    g_run.output_bytes += long(whole);
    g.bytes.erase(0, whole);
    g.ends.erase(g.ends.begin(), g.ends.begin() + long(records));
    for (std::size_t& end : g.ends) end -= whole;
    return err == ENOSPC || err == EFBIG || err == EDQUOT ? Put::NoRoom : Put::Failed;
}

// Writes what is gathered. A disk that turns out to be full (its free-space figure was
// optimistic) leads to a disk change, and the records left go to the new disk. A disk that holds
// no record yet and still has no room, and any other write failure, is a write error.
int flush_gathered() {
    for (;;) {
        if (g_gathered.bytes.empty()) return 1;
        if (!g_run.output) {
            g_gathered.clear();
            box_write_error();
            return 0;
        }
        const Put put = write_gathered();
        if (put == Put::Written) return 1;
        if (put == Put::Failed || g_run.output_bytes == 0) {
            g_gathered.clear();
            box_write_error();
            return 0;
        }
        // The new disk's free space is measured afresh; the records carried over count off it.
        const std::size_t carried = g_gathered.bytes.size();
        if (!change_disk()) {
            g_gathered.clear();
            return 0;
        }
        g_run.free_bytes -= std::int32_t(carried);
    }
}

// A disk change when what is left of the disk's free space (measured when its file was opened,
// less what has been gathered and written since) is below the minimum; 0 when that change failed.
// What is gathered goes to the disk first; when that already took a new disk, its free space
// is what counts.
int make_room(long minimum) {
    if (g_run.free_bytes >= minimum) return 1;
    if (!flush_gathered()) return 0;
    return g_run.free_bytes < minimum ? change_disk() : 1;
}

// Gathers one record; a full block is written.
void gather(std::string_view record) {
    g_gathered.bytes += record;
    g_gathered.ends.push_back(g_gathered.bytes.size());
    g_run.free_bytes -= std::int32_t(record.size());
}

// Files the record `build` makes. A record that names its disk (made again for a new disk) is
// written at once, after what is gathered; the others are gathered and written in blocks.
template <typename Build>
int put_record(Build build, bool names_disk = false) {
    if (!g_run.output) {
        g_gathered.clear();
        box_write_error();
        return 0;
    }
    if (!names_disk) {
        gather(build());
        return g_gathered.bytes.size() < kGatherBytes || flush_gathered();
    }
    if (!flush_gathered()) return 0;
    for (;;) {
        gather(build());
        const Put put = write_gathered();
        if (put == Put::Written) return 1;
        g_gathered.clear();  // it is made again for the new disk
        if (put == Put::Failed || g_run.output_bytes == 0) {
            box_write_error();
            return 0;
        }
        if (!change_disk()) return 0;
    }
}

// Before the run stops at a form or payer it refuses, the records before it go to the disk.
bool settle() { return flush_gathered(); }

MagSource form_source(int line) {
    MagSource s;
    s.form = &g_rec.r1042s;
    s.line = line;
    s.correction = is_x(g_mag.info.correction_x);
    return s;
}

// A built record: its characters and CR LF.
struct MagLine {
    char text[kMagLineLength];
    std::string_view view() const { return {text, sizeof text}; }
};

MagLine q_record(int line) {
    MagLine rec;
    mag_build(q_record_layout(), form_source(line), rec.text);
    return rec;
}

int put_q(const MagLine& record) {
    if (!put_record([&] { return record.view(); })) return 0;
    ++g_run.payer_q_count;
    return 1;
}

bool any_type_marked(const MagInfo& info) {
    return is_x(info.original_x) || is_x(info.replacement_x) || is_x(info.correction_x) || is_x(info.test_x);
}

}  // namespace

Transmitter transmitter_of(const MagInfo& info, const Record1042& payer) {
    if (is_x(info.service_bureau_x) || is_x(info.transfer_agent_x) || is_x(info.other_transmitter_x))
        return {slot_text(info.tx_agent_idn),    slot_text(info.tx_agent_name),  slot_text(info.tx_agent_street),
                slot_text(info.tx_agent_city),   slot_text(info.tx_agent_state), slot_text(info.tx_agent_zip)};
    return {slot_text(payer.agent_idn),  slot_text(payer.agent_name),  slot_text(payer.agent_street),
            slot_text(payer.agent_city), slot_text(payer.agent_state), slot_text(payer.agent_zip)};
}

int write_t_record() {
    const MagInfo& info = g_mag.info;
    Transmitter tx = transmitter_of(info, g_rec.r1042);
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
        s.disk_number = g_run.disk_number;
        mag_build(t_record_layout(), s, rec.text);
        return rec.view();
    }, true);
}

int write_q_record(int form_number) {
    if (const char* problem = recipient_problem(g_rec.r1042s)) {
        if (settle()) box_missing_at(form_number, problem);
        return 0;
    }
    if (q_needs_split(g_rec.r1042s)) return write_q_records_split(form_number);
    const MagLine record = q_record(0);
    if (mag_number_fault(q_record_layout(), record.view())) {
        if (settle()) box_missing_at(form_number, kBadAmount);
        return 0;
    }
    if (!make_room(kRoomQ)) return 0;
    return put_q(record);
}

int write_q_records_split(int form_number) {
    if (const char* problem = split_problem(g_rec.r1042s)) {
        if (settle()) box_missing_at(form_number, problem);
        return 0;
    }
    // Both lines are checked before either is written: nothing of a refused form is filed.
    const MagLine line1 = q_record(1), line2 = q_record(2);
    if (mag_number_fault(q_record_layout(), line1.view()) || mag_number_fault(q_record_layout(), line2.view())) {
        if (settle()) box_missing_at(form_number, kBadAmount);
        return 0;
    }
    if (!make_room(kRoomQ)) return 0;
    return put_q(line1) && put_q(line2);
}

int write_w_record() {
    if (const char* problem = agent_problem(g_rec.r1042)) {
        if (settle()) box_missing(problem);
        return 0;
    }
    MagSource s;
    s.payer = &g_rec.r1042;
    s.payer_q_count = g_run.payer_q_count;
    MagLine record;
    mag_build(w_record_layout(), s, record.text);
    if (mag_number_fault(w_record_layout(), record.view())) {
        if (settle()) box_missing(kBadAmount);
        return 0;
    }
    if (!make_room(kRoomW)) return 0;
    if (!put_record([&] { return record.view(); })) return 0;
    ++g_run.w_count;
    return 1;
}

int write_y_record() {
    if (!make_room(kRoomY)) return 0;
    MagLine rec;
    return put_record([&] {
        MagSource s;
        s.w_count = g_run.w_count;
        s.disk_number = g_run.disk_number;
        mag_build(y_record_layout(), s, rec.text);
        return rec.view();
    }, true);
}

namespace {

// The forms and the W record of a payer whose Form 1042 counts Forms 1042-S.
int file_forms(const std::string& name) {
    if (!write_t_record()) return 0;
    ReturnStore j97;
    if (j97.open_existing(name.c_str()) != StoreStatus::ok) return 0;
    int count = g_rec.r1042.form_count;
    bool written = true;
    // A form the file holds only in part, or not at all, keeps the rest of the record empty and is
    // checked as it stands.
    StoreStatus read = j97.for_each(count, [&](int n, const Record1042S& form) {
        if (g_progress.form) g_progress.form(n, count);
        g_rec.r1042s = form;
        return written = write_q_record(n);
    });
    if (!written || read != StoreStatus::ok) return 0;
    return write_w_record();
}

}  // namespace

void set_filing_progress(FilingProgress progress) { g_progress = std::move(progress); }

int file_payer(const std::string& name, bool last) {
    if (g_progress.payer_begun) g_progress.payer_begun(name);
    int ok = g_rec.r1042.form_count > 0 ? file_forms(name) : 1;
    // A run that stops here leaves the records filed so far on the disk.
    if (!ok) settle();
    if (ok) {
        int index = std::min(g_run.summary_count, kMaxPayerSummaries - 1);
        g_run.summaries[index] = payer_summary_of(g_rec.r1042, g_run.payer_q_count);
        ++g_run.summary_count;
        // The run's total counts what the summaries count, so the transmittal agrees with itself
        // after a run that stopped inside a payer.
        g_run.total_q_count += g_run.payer_q_count;
        g_run.payer_q_count = 0;
        if (last) ok = write_y_record();
    }
    if (g_progress.payer_done) g_progress.payer_done();
    return ok;
}
