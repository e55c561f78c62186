#include "prep/hook.h"

#include <array>
#include <cstring>
#include <string>
#include <functional>
#include <string_view>

#include "returns/checks.h"
#include "returns/compute.h"
#include "returns/records.h"
#include "returns/s1042_rules.h"
#include "returns/xbox_rules.h"

namespace {

// A field of g_rec: where it lies and how large its slot is.
struct Slot {
    char* p = nullptr;
    std::size_t size = 0;
    constexpr Slot() = default;
    template <std::size_t N>
    constexpr Slot(char (&slot)[N]) : p(slot), size(N) {}
    bool is(const char* buffer) const { return buffer == p; }
};

// Fields whose leaving recomputes the totals that depend on them: every amount a total is made
// of, so no total is ever left stale. The rules after these still apply to the same field.
struct Trigger {
    Slot field;
    std::string (*recompute)();
};

std::string recompute_2758() { return calc_balance_due(g_rec.r2758); }
std::string recompute_1042() { return form1042_recompute(g_rec.r1042); }

constexpr auto kTriggers = [] {
    std::array<Trigger, 2 + 48 + 5> t{};
    std::size_t n = 0;
    auto& f1042 = g_rec.r1042;
    t[n++] = {g_rec.r2758.line5a_tax, recompute_2758};
    t[n++] = {g_rec.r2758.line5b_credits, recompute_2758};
    for (auto& period : f1042.liability)
        for (auto& month : period) t[n++] = {month, recompute_1042};
    t[n++] = {f1042.form1000_gross, recompute_1042};
    t[n++] = {f1042.form1000_tax, recompute_1042};
    t[n++] = {f1042.line64_deposits, recompute_1042};
    t[n++] = {f1042.line65_credit, recompute_1042};
    t[n++] = {f1042.month_total[11], recompute_1042};  // December, a read-only total
    return n == t.size() ? t : throw "every trigger listed";  // a wrong count stops the build
}();

// The field of the Form 1042-S in memory that buffer is, if it is one.
bool s1042_field_of(const char* buffer, Field1042S& field) {
    const char* s1042 = reinterpret_cast<const char*>(&g_rec.r1042s);
    return std::less_equal<const char*>()(s1042, buffer) &&
           std::less<const char*>()(buffer, s1042 + sizeof g_rec.r1042s) &&
           s1042_field_at(std::size_t(buffer - s1042), field);
}

}  // namespace

int form_hook(const FieldDef* /*table*/, char* buffer, int /*width*/, int /*index*/) {
    for (const Trigger& t : kTriggers)
        if (t.field.is(buffer)) g_form.told = t.recompute();
    if (Field1042S field; s1042_field_of(buffer, field) && s1042_field_recomputes(field))
        g_form.told = s1042_lines_recompute(g_rec.r1042s);
    return form_field_verdict(buffer);
}

int form_field_verdict(char* buffer) {
    // A field of Form 1042-S goes to its own rules; the X box rules are those of Form 1042 and
    // Form 2758.
    if (Field1042S field; s1042_field_of(buffer, field)) return s1042_field_verdict(g_rec.r1042s, field);
    for (const XBoxRule<Record1042>& rule : form1042_xbox_rules())
        if (g_rec.r1042.*rule.box == buffer) return xbox_verdict(g_rec.r1042, rule);
    for (const XBoxRule<Record2758>& rule : form2758_xbox_rules())
        if (g_rec.r2758.*rule.box == buffer) return xbox_verdict(g_rec.r2758, rule);
    for (int box = 0; box < kForm2758BoxCount; ++box)
        if (g_rec.r2758.line1_forms[box] == buffer) return form2758_item1_verdict(g_rec.r2758, box);
    return kAcceptRedraw;
}
