#include "prep/return_file.h"

#include <cerrno>
#include <cstring>

#include "returns/current_return.h"
#include "toolkit/msgbox.h"

namespace {

ReturnStore g_j97;  // the .J97 of the return on the Forms 1042-S screen or being printed

}  // namespace

void record1042_clear() {
    g_rec.r1042 = Record1042{};
    g_rec.r1042.form_count = 0;
}

bool record1042_load(const char* name, bool tell_missing) {
    if (ReturnStore::load_1042(name, g_rec.r1042) == StoreStatus::ok) return true;
    if (tell_missing) box_no_file();
    return false;
}

bool record1042_save(const char* name) {
    if (ReturnStore::save_1042(name, g_rec.r1042) == StoreStatus::ok) return true;
    box_save_failed(errno);
    return false;
}

bool record1042_save_and_reset(const char* name) {
    bool ok = record1042_save(name);
    // A failed save keeps everything in memory: the user may make room and save again.
    if (ok && g_current.clear_after_save) {
        // Another return is about to be loaded: nothing of this one may carry over.
        g_rec.r1042s = Record1042S{};
        record1042_clear();
    }
    return ok;
}

void return_delete(const char* name) {
    // Every file of the return goes, so a new return under the name starts with nothing of it.
    ReturnStore::delete_return(name);
    record1042_clear();
    g_rec.r1042s = Record1042S{};
}

bool s1042_open(const char* name) {
    StoreStatus st = g_j97.open(name);
    if (st == StoreStatus::failed) box_save_failed(errno);  // the partial slot could not be made whole
    return g_j97.is_open();
}

bool s1042_open_existing(const char* name) { return g_j97.open_existing(name) == StoreStatus::ok; }

void s1042_close() { g_j97.close(); }

bool s1042_is_open() { return g_j97.is_open(); }

bool s1042_read_into(int k, Record1042S& out) { return g_j97.read(k, out) == StoreStatus::ok; }

bool s1042_read(int k) { return s1042_read_into(k, g_rec.r1042s); }

bool s1042_write_from(int k, const Record1042S& in) {
    if (g_j97.write(k, in) == StoreStatus::ok) return true;
    box_save_failed(errno);
    return false;
}

bool s1042_write(int k) { return s1042_write_from(k, g_rec.r1042s); }

bool s1042_for_each(int count, const std::function<bool(int, const Record1042S&)>& visit) {
    return g_j97.for_each(count, visit) == StoreStatus::ok;
}

bool s1042_move_down(int from, int to) {
    if (g_j97.move_down(from, to, &g_rec.r1042s) == StoreStatus::ok) return true;
    box_save_failed(errno);
    return false;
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
    // The record in memory ends as the last one counted, as with one read per form.
    std::string told = form1042s_summarize(g_j97, g_rec.r1042, &g_rec.r1042s);
    g_j97.close();
    return told;
}
