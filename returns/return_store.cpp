#include "returns/return_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "returns/checks.h"
#include "returns/compute.h"

namespace {

constexpr int kBlockRecords = 128;

StoreStatus failed_with(int err) {
    errno = err;
    return StoreStatus::failed;
}

}  // namespace

std::string data_file_name(const char* name, const char* ext) { return resolve_name(std::string(name) + ext); }

StoreStatus ReturnStore::load_1042(const char* name, Record1042& r, std::int16_t* stored_count) {
    r = Record1042{};
    long n = read_file_prefix(data_file_name(name, ".H97"), &r, sizeof r);
    if (n < 0) return StoreStatus::missing;
    if (stored_count) *stored_count = r.form_count;
    terminate_slots(r);
    // A count no return can hold (a damaged file), or one above the whole forms the .J97 holds,
    // would drive the Forms 1042-S screen into slots that were never shown: it is read as the
    // number of whole forms the file holds, and line 62 counts them. A count below that stays.
    const std::int64_t size = regular_file_size(data_file_name(name, ".J97"));
    const std::int64_t whole = std::min<std::int64_t>(size > 0 ? size / std::int64_t(sizeof(Record1042S)) : 0,
                                                      kMaxForms1042S);
    if (r.form_count < 0 || r.form_count > whole) {
        r.form_count = std::int16_t(whole);
        format_count_into(r.line62_count, r.form_count);
    }
    return StoreStatus::ok;
}

StoreStatus ReturnStore::save_1042(const char* name, Record1042& r) {
    r.padding[0] = 0;
    form1042_recompute(r);  // the totals saved are always those of their lines
    if (write_file_atomic(data_file_name(name, ".H97"), &r, sizeof r)) return StoreStatus::ok;
    return StoreStatus::failed;
}

StoreStatus ReturnStore::replace_forms(const char* name, const Record1042S* forms, std::size_t count) {
    if (write_file_atomic(data_file_name(name, ".J97"), forms, count * sizeof(Record1042S))) return StoreStatus::ok;
    return StoreStatus::failed;
}

void ReturnStore::delete_return(const char* name) {
    for (const char* ext : kReturnFileExtensions) std::remove(data_file_name(name, ext).c_str());
}

bool ReturnStore::seek_slot(int k) {
    return std::fseek(file_.get(), long(k - 1) * long(sizeof(Record1042S)), SEEK_SET) == 0;
}

StoreStatus ReturnStore::open(const char* name) {
    std::string path = data_file_name(name, ".J97");
    std::FILE* f = fopen_regular(path, "r+b");
    if (!f && !file_exists(path)) f = fopen_regular(path, "w+b");
    file_.reset(f);
    if (!f) return StoreStatus::missing;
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
        read(k, partial);
        return write(k, partial);
    }
    return StoreStatus::ok;
}

StoreStatus ReturnStore::open_existing(const char* name) {
    file_.reset(fopen_regular(data_file_name(name, ".J97"), "rb"));
    return file_ ? StoreStatus::ok : StoreStatus::missing;
}

void ReturnStore::close() { file_.reset(); }

bool ReturnStore::is_open() const { return file_ != nullptr; }

StoreStatus ReturnStore::read(int k, Record1042S& out) {
    if (!file_ || !seek_slot(k)) return StoreStatus::missing;
    std::size_t n = std::fread(&out, 1, sizeof out, file_.get());
    // A slot the file does not hold (a short file) reads as empty.
    std::memset(reinterpret_cast<char*>(&out) + n, 0, sizeof out - n);
    terminate_slots(out);
    return n == sizeof out ? StoreStatus::ok : StoreStatus::missing;
}

StoreStatus ReturnStore::write(int k, const Record1042S& in) {
    std::FILE* f = file_.get();
    struct stat before {};
    bool ok = f && ::fstat(fileno(f), &before) == 0 && seek_slot(k) && std::fwrite(&in, sizeof in, 1, f) == 1 &&
              std::fflush(f) == 0;
    if (ok) return StoreStatus::ok;
    const int err = f ? errno : EBADF;
    // A form added at the end on a full disk may have reached the file in part: the file is cut
    // back to the whole forms it held.
    struct stat after {};
    [[maybe_unused]] bool cut = f && ::fstat(fileno(f), &after) == 0 && after.st_size > before.st_size &&
                                ::ftruncate(fileno(f), before.st_size) == 0;
    if (f) std::clearerr(f);
    return failed_with(err);
}

// Reads records first to first + n - 1 into out; what the file does not hold reads as empty.
bool ReturnStore::read_block(int first, int n, Record1042S* out) {
    if (!file_ || !seek_slot(first)) return false;
    const std::size_t want = sizeof(Record1042S) * std::size_t(n);
    std::size_t got = std::fread(out, 1, want, file_.get());
    std::memset(reinterpret_cast<char*>(out) + got, 0, want - got);
    return !std::ferror(file_.get());
}

StoreStatus ReturnStore::for_each(int count, const std::function<bool(int, const Record1042S&)>& visit) {
    std::vector<Record1042S> block(std::size_t(std::clamp(count, 0, kBlockRecords)));
    for (int k = 1; k <= count; k += kBlockRecords) {
        const int n = std::min(kBlockRecords, count - k + 1);
        if (!read_block(k, n, block.data())) return failed_with(file_ ? errno : EBADF);
        for (int i = 0; i < n; ++i)
            if (!visit(k + i, block[std::size_t(i)])) return StoreStatus::ok;
    }
    return StoreStatus::ok;
}

StoreStatus ReturnStore::move_down(int from, int to, Record1042S* last) {
    std::vector<Record1042S> block(std::size_t(std::clamp(to - from + 1, 0, kBlockRecords)));
    for (int k = from; k <= to; k += kBlockRecords) {
        const int n = std::min(kBlockRecords, to - k + 1);
        bool ok = read_block(k, n, block.data()) && seek_slot(k - 1) &&
                  std::fwrite(block.data(), sizeof(Record1042S), std::size_t(n), file_.get()) == std::size_t(n);
        if (!ok || k + n > to) ok = ok && std::fflush(file_.get()) == 0;
        if (!ok) return StoreStatus::failed;
        if (last) *last = block[std::size_t(n - 1)];
    }
    return StoreStatus::ok;
}

std::string form1042s_summarize(ReturnStore& forms, Record1042& f, Record1042S* last) {
    AmountSum gross, tax;
    forms.for_each(f.form_count, [&](int k, const Record1042S& s) {
        gross.add(s.line1_gross).add(s.line2_gross);
        tax.add(s.line1_tax_withheld).add(s.line2_tax_withheld);
        if (last && k == f.form_count) *last = s;
        return true;
    });
    format_count_into(f.line62_count, f.form_count);
    std::string told = form1042s_sums_write(f, gross, tax);
    std::string total = form1042_recompute(f);
    return told.empty() ? total : told;
}
