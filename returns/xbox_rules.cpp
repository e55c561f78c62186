#include "returns/xbox_rules.h"

#include "forms/form.h"
#include "returns/s1042_rules.h"
#include "text/format.h"

namespace {

using R1042 = Record1042;
using R2758 = Record2758;

constexpr XBoxRule<R1042> kRules1042[] = {
    // Line 69: credit or refund.
    {&R1042::credit_x, {&R1042::refund_x}, 1},
    {&R1042::refund_x, {&R1042::credit_x}, 1},
    {&R1042::self_employed_x},
    {&R1042::future_liability_x},
    {&R1042::rule90_x},
};

constexpr XBoxRule<R2758> kRules2758[] = {
    // Item 3 and item 2b: one box of each group.
    {&R2758::item3_yes_x, {&R2758::item3_no_x}, 1},
    {&R2758::item3_no_x, {&R2758::item3_yes_x}, 1},
    {&R2758::final_return_x, {&R2758::change_period_x, &R2758::initial_return_x}, 2},
    {&R2758::change_period_x, {&R2758::final_return_x, &R2758::initial_return_x}, 2},
    {&R2758::initial_return_x, {&R2758::final_return_x, &R2758::change_period_x}, 2},
};

template <class Record>
int group_verdict(const Record& r, const XBoxRule<Record>& rule) {
    const std::string_view box = slot_text(r.*rule.box);
    if (is_blank(box)) return kAcceptRedraw;
    if (const int v = xbox_alone_verdict(box); v != kAcceptRedraw) return v;
    for (int i = 0; i < rule.other_count; ++i)
        if (is_x(r.*rule.others[std::size_t(i)])) return kTwoBoxes;
    return kAcceptRedraw;
}

}  // namespace

std::span<const XBoxRule<Record1042>> form1042_xbox_rules() { return kRules1042; }
std::span<const XBoxRule<Record2758>> form2758_xbox_rules() { return kRules2758; }

int xbox_verdict(const Record1042& r, const XBoxRule<Record1042>& rule) { return group_verdict(r, rule); }
int xbox_verdict(const Record2758& r, const XBoxRule<Record2758>& rule) { return group_verdict(r, rule); }

int form2758_item1_verdict(const Record2758& r, int box) {
    return xbox_alone_verdict(slot_text(r.line1_forms[std::size_t(box)]));
}
