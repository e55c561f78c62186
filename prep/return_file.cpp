#include "prep/return_file.h"

#include <cerrno>
#include <cstring>

#include "returns/current_return.h"
#include "toolkit/msgbox.h"
#include "prep/prep_context.h"

void record1042_clear(PrepContext& ctx) {
    ctx.rec.r1042 = Record1042{};
    ctx.rec.r1042.form_count = 0;
}

bool record1042_load(PrepContext& ctx, const char* name, bool tell_missing) {
    if (ReturnStore::load_1042(name, ctx.rec.r1042) == StoreStatus::ok) return true;
    if (tell_missing) box_no_file();
    return false;
}

bool record1042_save(PrepContext& ctx, const char* name) {
    if (ReturnStore::save_1042(name, ctx.rec.r1042) == StoreStatus::ok) return true;
    box_save_failed(errno);
    return false;
}

bool record1042_save_and_reset(PrepContext& ctx, const char* name) {
    bool ok = record1042_save(ctx, name);
    // A failed save keeps everything in memory: the user may make room and save again.
    if (ok && ctx.current.clear_after_save) {
        // Another return is about to be loaded: nothing of this one may carry over.
        ctx.rec.r1042s = Record1042S{};
        record1042_clear(ctx);
    }
    return ok;
}

void return_delete(PrepContext& ctx, const char* name) {
    // Every file of the return goes, so a new return under the name starts with nothing of it.
    ReturnStore::delete_return(name);
    record1042_clear(ctx);
    ctx.rec.r1042s = Record1042S{};
}

bool s1042_open(PrepContext& ctx, const char* name) {
    StoreStatus st = ctx.j97.open(name);
    if (st == StoreStatus::failed) box_save_failed(errno);  // the partial slot could not be made whole
    return ctx.j97.is_open();
}

bool s1042_open_existing(PrepContext& ctx, const char* name) { return ctx.j97.open_existing(name) == StoreStatus::ok; }

void s1042_close(PrepContext& ctx) { ctx.j97.close(); }

bool s1042_is_open(PrepContext& ctx) { return ctx.j97.is_open(); }

bool s1042_read_into(PrepContext& ctx, int k, Record1042S& out) { return ctx.j97.read(k, out) == StoreStatus::ok; }

bool s1042_read(PrepContext& ctx, int k) { return s1042_read_into(ctx, k, ctx.rec.r1042s); }

bool s1042_write_from(PrepContext& ctx, int k, const Record1042S& in) {
    if (ctx.j97.write(k, in) == StoreStatus::ok) return true;
    box_save_failed(errno);
    return false;
}

bool s1042_write(PrepContext& ctx, int k) { return s1042_write_from(ctx, k, ctx.rec.r1042s); }

bool s1042_for_each(PrepContext& ctx, int count, const std::function<bool(int, const Record1042S&)>& visit) {
    return ctx.j97.for_each(count, visit) == StoreStatus::ok;
}

bool s1042_move_down(PrepContext& ctx, int from, int to) {
    if (ctx.j97.move_down(from, to, &ctx.rec.r1042s) == StoreStatus::ok) return true;
    box_save_failed(errno);
    return false;
}

void s1042_clear(PrepContext& ctx) {
    Record1042S& r = ctx.rec.r1042s;
    Record1042S kept{};
    std::memcpy(kept.void_x, r.void_x, sizeof r.void_x);
    std::memcpy(kept.corrected_x, r.corrected_x, sizeof r.corrected_x);
    std::memcpy(kept.agent_state, r.agent_state, sizeof r.agent_state);
    std::memcpy(kept.agent_zip, r.agent_zip, sizeof r.agent_zip);
    r = kept;
}

std::string form1042s_summarize(PrepContext& ctx) {
    // The record in memory ends as the last one counted, as with one read per form.
    std::string told = form1042s_summarize(ctx.j97, ctx.rec.r1042, &ctx.rec.r1042s);
    ctx.j97.close();
    return told;
}
