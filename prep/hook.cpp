#include "prep/hook.h"

#include <array>
#include <cstring>
#include <string>
#include <functional>
#include <string_view>

#include "returns/checks.h"
#include "returns/compute.h"
#include "returns/records.h"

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
std::string recompute_1042s() { return s1042_lines_recompute(g_rec.r1042s); }

constexpr auto kTriggers = [] {
    std::array<Trigger, 2 + 48 + 5 + 7> t{};
    std::size_t n = 0;
    auto& f1042 = g_rec.r1042;
    auto& f1042s = g_rec.r1042s;
    t[n++] = {g_rec.r2758.line5a_tax, recompute_2758};
    t[n++] = {g_rec.r2758.line5b_credits, recompute_2758};
    for (auto& period : f1042.liability)
        for (auto& month : period) t[n++] = {month, recompute_1042};
    t[n++] = {f1042.form1000_gross, recompute_1042};
    t[n++] = {f1042.form1000_tax, recompute_1042};
    t[n++] = {f1042.line64_deposits, recompute_1042};
    t[n++] = {f1042.line65_credit, recompute_1042};
    t[n++] = {f1042.month_total[11], recompute_1042};  // December, a read-only total
    t[n++] = {f1042s.line1_gross, recompute_1042s};
    t[n++] = {f1042s.line2_gross, recompute_1042s};
    t[n++] = {f1042s.line1_allowances, recompute_1042s};
    t[n++] = {f1042s.line2_allowances, recompute_1042s};
    t[n++] = {f1042s.line1_tax_withheld, recompute_1042s};
    t[n++] = {f1042s.line2_tax_withheld, recompute_1042s};
    t[n++] = {f1042s.line2_country_code, recompute_1042s};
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

// The coded columns of one income line of Form 1042-S.
struct IncomeLine {
    Slot income_code, gross, allowances, tax_rate, exemption_code, country_code;
};

constexpr IncomeLine kIncomeLines[] = {
    {g_rec.r1042s.line1_income_code, g_rec.r1042s.line1_gross, g_rec.r1042s.line1_allowances,
     g_rec.r1042s.line1_tax_rate, g_rec.r1042s.line1_exemption_code,
     g_rec.r1042s.line1_country_code},
    {g_rec.r1042s.line2_income_code, g_rec.r1042s.line2_gross, g_rec.r1042s.line2_allowances,
     g_rec.r1042s.line2_tax_rate, g_rec.r1042s.line2_exemption_code,
     g_rec.r1042s.line2_country_code},
};

// A gross amount that is not a number is not known to be 0: the line is taken as with income.
bool has_gross(const IncomeLine& line) { return amount_parse(line.gross.text()).value_or(1) != 0; }

// A code that must be there when the line has gross income.
int required_code(const IncomeLine& line, std::string_view code) {
    return is_blank(code) && has_gross(line) ? kNeedCode : kNoVerdict;
}

int income_line_verdict(const IncomeLine& line, const char* buffer) {
    if (line.income_code.is(buffer)) {
        const std::string_view code = line.income_code.text();
        if (is_blank(code)) return required_code(line, code);
        if (!income_code_ok(code_parse(code).value_or(-1))) return kBadCode;
        pad_code(line.income_code.p);
        return kNoVerdict;
    }
    if (line.gross.is(buffer)) return required_code(line, line.income_code.text());
    if (line.allowances.is(buffer)) {
        if (is_blank(line.allowances.text())) return kNoVerdict;
        const int income_code = code_parse(line.income_code.text()).value_or(-1);
        if (income_code == 15 || income_code == 16) return kNoVerdict;
        std::memset(line.allowances.p, 0, line.allowances.size);
        return kAllowanceCode;
    }
    if (line.tax_rate.is(buffer)) {
        if (is_blank(line.tax_rate.text())) return required_code(line, line.tax_rate.text());
        pad_code(line.tax_rate.p);  // the rate is padded before its test
        return tax_rate_ok(code_parse(line.tax_rate.text()).value_or(-1)) ? kNoVerdict : kBadCode;
    }
    if (line.exemption_code.is(buffer)) {
        const std::string_view code = line.exemption_code.text();
        if (is_blank(code)) return required_code(line, code);
        const int exemption = code_parse(code).value_or(-1);
        const int rate = code_parse(line.tax_rate.text()).value_or(0);
        if (!exemption_code_ok(exemption)) return kBadCode;
        if (exemption == 0 && rate == 0) return kBadCode;
        if (exemption != 0 && rate > 0) return kExemptionWithRate;
        return kNoVerdict;
    }
    if (line.country_code.is(buffer)) {
        const std::string_view code = line.country_code.text();
        if (is_blank(code)) return required_code(line, code);
        return country_code_ok(code) ? kNoVerdict : kBadCode;
    }
    return kNoVerdict;
}

// The recipient's fields, required on a Form 1042-S with income.
constexpr Slot kRecipientCode = g_rec.r1042s.recipient_code;
constexpr Slot kRecipientIdn = g_rec.r1042s.recipient_idn;
constexpr Slot kRequiredWithIncome[] = {g_rec.r1042s.recipient_last_name,
                                        g_rec.r1042s.recipient_street, g_rec.r1042s.recipient_city,
                                        g_rec.r1042s.recipient_country};

int recipient_verdict(const char* buffer) {
    // Whether the form has income, read only for the fields that ask.
    const auto with_income = [] { return has_gross(kIncomeLines[0]) || has_gross(kIncomeLines[1]); };
    if (kRecipientCode.is(buffer)) {
        const std::string_view code = kRecipientCode.text();
        if (is_blank(code)) return with_income() ? kNeedCode : kNoVerdict;
        if (!recipient_code_ok(code_parse(code).value_or(-1))) return kBadCode;
        pad_code(kRecipientCode.p);
        return kNoVerdict;
    }
    if (kRecipientIdn.is(buffer)) {
        if (!with_income()) return kNoVerdict;
        if (is_blank(kRecipientIdn.text())) return kNeedCode;
        // An SSN or an EIN; ssn_check first, as it empties a text that starts with a blank.
        const int ssn = ssn_check(kRecipientIdn.p, kRecipientIdn.size);
        return ssn != 0 && ein_check(kRecipientIdn.text()) != 0 ? kBadIdn : kNoVerdict;
    }
    for (const Slot& field : kRequiredWithIncome)
        if (field.is(buffer)) return is_blank(field.text()) && with_income() ? kNeedEntry : kNoVerdict;
    return kNoVerdict;
}

}  // namespace

int xbox_alone_verdict(std::string_view box) { return is_blank(box) || is_x(box) ? kAcceptRedraw : kOnlyX; }

int form_hook(const FieldDef* /*table*/, char* buffer, int /*width*/, int /*index*/) {
    for (const Trigger& t : kTriggers)
        if (t.field.is(buffer)) g_form.told = t.recompute();
    return form_field_verdict(buffer);
}

int form_field_verdict(char* buffer) {
    // The X box rules are those of Form 1042 and Form 2758; a field of Form 1042-S goes to its own.
    const char* s1042 = reinterpret_cast<const char*>(&g_rec.r1042s);
    const bool of_1042s = std::less_equal<const char*>()(s1042, buffer) &&
                          std::less<const char*>()(buffer, s1042 + sizeof g_rec.r1042s);
    if (!of_1042s)
        for (const XBoxRule& rule : kXBoxRules)
            if (rule.box.is(buffer)) {
                const int v = xbox_verdict(rule);
                return v == kNoVerdict ? kAcceptRedraw : v;
            }
    for (const IncomeLine& line : kIncomeLines)
        if (const int v = income_line_verdict(line, buffer); v != kNoVerdict) return v;
    if (const int v = recipient_verdict(buffer); v != kNoVerdict) return v;
    return kAcceptRedraw;
}
