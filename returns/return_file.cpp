#include "returns/return_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "returns/checks.h"
#include "platform/files.h"
#include "returns/compute.h"
#include "returns/session.h"
#include "toolkit/msgbox.h"

namespace {

struct J97 {
    UniqueFile file;
};
J97 g_j97;

bool seek_slot(int k) {
    return std::fseek(g_j97.file.get(), long(k - 1) * long(sizeof(Record1042S)), SEEK_SET) == 0;
}

}  // namespace

std::string data_file_name(const char* name, const char* ext) { return resolve_name(std::string(name) + ext); }

void record1042_clear() {
    g_rec.r1042 = Record1042{};
    g_rec.r1042.form_count = 0;
}

bool record1042_load(const char* name, bool tell_missing) {
    record1042_clear();
    long n = read_file_prefix(data_file_name(name, ".H97"), &g_rec.r1042, sizeof g_rec.r1042);
    if (n < 0) {
        if (tell_missing) box_no_file();
        return false;
    }
    terminate_slots(g_rec.r1042);
    // A count no return can hold (a damaged file), or one above the whole forms the .J97 holds,
    // would drive the Forms 1042-S screen into slots that were never shown: it is read as the
    // number of whole forms the file holds, and line 62 counts them. A count below that stays.
    const std::int64_t size = regular_file_size(data_file_name(name, ".J97"));
    const std::int64_t whole = std::min<std::int64_t>(size > 0 ? size / std::int64_t(sizeof(Record1042S)) : 0,
                                                      kMaxForms1042S);
    if (g_rec.r1042.form_count < 0 || g_rec.r1042.form_count > whole) {
        g_rec.r1042.form_count = std::int16_t(whole);
        format_count_into(g_rec.r1042.line62_count, g_rec.r1042.form_count);
    }
    return true;
}

bool record1042_save(const char* name) {
    g_rec.r1042.padding[0] = 0;
    form1042_recompute(g_rec.r1042);  // the totals saved are always those of their lines
    if (write_file_atomic(data_file_name(name, ".H97"), &g_rec.r1042, sizeof g_rec.r1042)) return true;
    box_save_failed(errno);
    return false;
}

bool record1042_save_and_reset(const char* name) {
    bool ok = record1042_save(name);
    // A failed save keeps everything in memory: the user may make room and save again.
    if (ok && g_session.clear_after_save) {
        // Another return is about to be loaded: nothing of this one may carry over.
        g_rec.r1042s = Record1042S{};
        record1042_clear();
    }
    return ok;
}

void return_delete(const char* name) {
    // Every file of the return goes, so a new return under the name starts with nothing of it.
    for (const char* ext : kReturnFileExtensions) std::remove(data_file_name(name, ext).c_str());
    record1042_clear();
    g_rec.r1042s = Record1042S{};
}

bool s1042_open(const char* name) {
    std::string path = data_file_name(name, ".J97");
    std::FILE* f = fopen_regular(path, "r+b");
    if (!f && !file_exists(path)) f = fopen_regular(path, "w+b");
    g_j97.file.reset(f);
    if (!f) return false;
    // Unbuffered: a form goes to the file in one write, and a write that fails leaves nothing
    // behind in a buffer to reach the file later.
    std::setvbuf(f, nullptr, _IONBF, 0);
    // A file that ends inside a slot (cut short, or with bytes past its last form) is made whole:
    // the partial slot is filled with the zero bytes it is read with, so the file always holds whole
    // forms.
    std::int64_t size = regular_file_size(path);
    std::int64_t whole = std::int64_t(sizeof(Record1042S));
    if (size > 0 && size % whole != 0) {
        Record1042S partial;
        int k = int(size / whole) + 1;
        s1042_read_into(k, partial);
        s1042_write_from(k, partial);  // a failure has shown the "DISK SPACE" box
    }
    return true;
}

bool s1042_open_existing(const char* name) {
    g_j97.file.reset(fopen_regular(data_file_name(name, ".J97"), "rb"));
    return g_j97.file != nullptr;
}

void s1042_close() { g_j97.file.reset(); }

bool s1042_is_open() { return g_j97.file != nullptr; }

bool s1042_read_into(int k, Record1042S& out) {
    if (!g_j97.file || !seek_slot(k)) return false;
    std::size_t n = std::fread(&out, 1, sizeof out, g_j97.file.get());
    // A slot the file does not hold (a short file) reads as empty.
    std::memset(reinterpret_cast<char*>(&out) + n, 0, sizeof out - n);
    terminate_slots(out);
    return n == sizeof out;
}

bool s1042_read(int k) { return s1042_read_into(k, g_rec.r1042s); }

bool s1042_write_from(int k, const Record1042S& in) {
    std::FILE* f = g_j97.file.get();
    struct stat before {};
    bool ok = f && ::fstat(fileno(f), &before) == 0 && seek_slot(k) && std::fwrite(&in, sizeof in, 1, f) == 1 &&
              std::fflush(f) == 0;
    if (!ok) {
        const int err = f ? errno : EBADF;
        // A form added at the end on a full disk may have reached the file in part: the file is cut
        // back to the whole forms it held.
        struct stat after {};
        [[maybe_unused]] bool cut = f && ::fstat(fileno(f), &after) == 0 && after.st_size > before.st_size &&
                                    ::ftruncate(fileno(f), before.st_size) == 0;
        if (f) std::clearerr(f);
        box_save_failed(err);
    }
    return ok;
}

bool s1042_write(int k) { return s1042_write_from(k, g_rec.r1042s); }

namespace {

constexpr int kBlockRecords = 128;

// Reads records first to first + n - 1 into out; what the file does not hold reads as empty.
bool read_block(int first, int n, Record1042S* out) {
    if (!g_j97.file || !seek_slot(first)) return false;
    const std::size_t want = sizeof(Record1042S) * std::size_t(n);
    std::size_t got = std::fread(out, 1, want, g_j97.file.get());
    std::memset(reinterpret_cast<char*>(out) + got, 0, want - got);
    return !std::ferror(g_j97.file.get());
}

}  // namespace

bool s1042_for_each(int count, const std::function<bool(int, const Record1042S&)>& visit) {
    std::vector<Record1042S> block(std::size_t(std::min(count, kBlockRecords)));
    for (int k = 1; k <= count; k += kBlockRecords) {
        const int n = std::min(kBlockRecords, count - k + 1);
        if (!read_block(k, n, block.data())) return false;
        for (int i = 0; i < n; ++i)
            if (!visit(k + i, block[std::size_t(i)])) return true;
    }
    return true;
}

bool s1042_move_down(int from, int to) {
    std::vector<Record1042S> block(std::size_t(std::clamp(to - from + 1, 0, kBlockRecords)));
    for (int k = from; k <= to; k += kBlockRecords) {
        const int n = std::min(kBlockRecords, to - k + 1);
        bool ok = read_block(k, n, block.data()) && seek_slot(k - 1) &&
                  std::fwrite(block.data(), sizeof(Record1042S), std::size_t(n), g_j97.file.get()) == std::size_t(n);
        if (!ok || k + n > to) ok = ok && std::fflush(g_j97.file.get()) == 0;
        if (!ok) {
            box_save_failed(errno);
            return false;
        }
        g_rec.r1042s = block[std::size_t(n - 1)];
    }
    return true;
}

void s1042_clear() {
    Record1042S& r = g_rec.r1042s;
    Record1042S kept{};
    std::memcpy(kept.void_x, r.void_x, sizeof r.void_x);
    std::memcpy(kept.corrected_x, r.corrected_x, sizeof r.corrected_x);
    std::memcpy(kept.agent_state, r.agent_state, sizeof r.agent_state);
    std::memcpy(kept.agent_zip, r.agent_zip, sizeof r.agent_zip);
    r = kept;
}

std::string form1042s_summarize() {
    Record1042& f = g_rec.r1042;
    AmountSum gross, tax;
    s1042_for_each(f.form_count, [&](int k, const Record1042S& s) {
        gross.add(s.line1_gross).add(s.line2_gross);
        tax.add(s.line1_tax_withheld).add(s.line2_tax_withheld);
        // The record in memory ends as the last one counted, as with one read per form.
        if (k == f.form_count) g_rec.r1042s = s;
        return true;
    });
    format_count_into(f.line62_count, f.form_count);
    std::string told = form1042s_sums_write(f, gross, tax);
    s1042_close();
    std::string total = form1042_recompute(f);
    return told.empty() ? total : told;
}
