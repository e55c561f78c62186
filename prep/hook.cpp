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

namespace {

// A field of g_rec: where it lies and how large its slot is.
struct Slot {
    char* p = nullptr;
    std::size_t size = 0;
    constexpr Slot() = default;
    template <std::size_t N>
    constexpr Slot(char (&slot)[N]) : p(slot), size(N) {}
    bool is(const char* buffer) const { return buffer == p; }
    std::string_view text() const { return {p, strnlen(p, size)}; }
};

// No verdict from this rule: the next rule is tried.
constexpr int kNoVerdict = -1;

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

// An X box: when filled it must hold X; when it holds X, none of the others may.
struct XBoxRule {
    Slot box;
    std::array<Slot, 2> others{};
    int other_count = 0;
};

constexpr auto kXBoxRules = [] {
    auto& f2758 = g_rec.r2758;
    auto& f1042 = g_rec.r1042;
    std::array<XBoxRule, 7 + kForm2758BoxCount + 3> t{};
    std::size_t n = 0;
    // Form 2758 item 3 and item 2b: one box of each group.
    t[n++] = {f2758.item3_yes_x, {f2758.item3_no_x}, 1};
    t[n++] = {f2758.item3_no_x, {f2758.item3_yes_x}, 1};
    t[n++] = {f2758.final_return_x, {f2758.change_period_x, f2758.initial_return_x}, 2};
    t[n++] = {f2758.change_period_x, {f2758.final_return_x, f2758.initial_return_x}, 2};
    t[n++] = {f2758.initial_return_x, {f2758.final_return_x, f2758.change_period_x}, 2};
    // Form 2758 item 1: any number of forms may be checked.
    for (auto& box : f2758.line1_forms) t[n++] = {box};
    // Form 1042 line 69: credit or refund.
    t[n++] = {f1042.credit_x, {f1042.refund_x}, 1};
    t[n++] = {f1042.refund_x, {f1042.credit_x}, 1};
    t[n++] = {f1042.self_employed_x};
    t[n++] = {f1042.future_liability_x};
    t[n++] = {f1042.rule90_x};
    return n == t.size() ? t : throw "every X box listed";  // a wrong count stops the build
}();

int xbox_verdict(const XBoxRule& rule) {
    const std::string_view box = rule.box.text();
    if (is_blank(box)) return kNoVerdict;
    if (const int v = xbox_alone_verdict(box); v != kAcceptRedraw) return v;
    for (int i = 0; i < rule.other_count; ++i)
        if (is_x(rule.others[i].text())) return kTwoBoxes;
    return kNoVerdict;
}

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
    for (const XBoxRule& rule : kXBoxRules)
        if (rule.box.is(buffer)) {
            const int v = xbox_verdict(rule);
            return v == kNoVerdict ? kAcceptRedraw : v;
        }
    return kAcceptRedraw;
}
