/*
 * Describes the fields of a Form 1042-S record in tables built at compile time, and judges a
 * record one field at a time. A verdict starts with a lookup of whether the field has rules at
 * all, then tries both income lines and last the recipient; the first rule with something to say
 * decides, and silence from all means the entry is accepted. The rules read neighbouring fields of
 * the same record and may change it, padding a code or emptying an entry, so callers must expect
 * the record to differ afterwards. Nothing is remembered between calls.
 */
#include "returns/s1042_rules.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "forms/form.h"
#include "returns/checks.h"
#include "text/format.h"

namespace {

using F = Field1042S;

constexpr bool is_x_box(F f) { return f == F::void_x || f == F::corrected_x || f == F::awaiting_w8_x; }
constexpr bool is_amount(F f) {
    switch (f) {
    case F::line1_gross: case F::line1_tax_withheld: case F::line1_allowances: case F::line1_net_income:
    case F::line2_gross: case F::line2_tax_withheld: case F::line2_allowances: case F::line2_net_income:
    case F::state_tax_withheld: case F::total_gross: case F::total_allowances: case F::total_net_income:
    case F::total_tax_withheld:
        return true;
    default: return false;
    }
}
// Computed is independent of is_amount: the net incomes and totals are both, while record_number
// is computed without being an amount.
constexpr bool is_computed(F f) {
    switch (f) {
    case F::line1_net_income: case F::line2_net_income: case F::record_number: case F::total_gross:
    case F::total_allowances: case F::total_net_income: case F::total_tax_withheld:
        return true;
    default: return false;
    }
}

}  // namespace

// The place of an entry must equal the value of its Field1042S enumerator, because s1042_field_at
// turns a table index straight into the enum.
constexpr std::array<Field1042SInfo, kFields1042SCount> kS1042Fields = [] {
    std::array<Field1042SInfo, kFields1042SCount> t{};
    std::size_t n = 0;
#define TALVO_INFO(name)                                                                              \
    t[n] = {#name, offsetof(Record1042S, name), sizeof(Record1042S::name), is_x_box(F::name), is_amount(F::name), \
            is_computed(F::name)};                                                                    \
    ++n;
    TALVO_1042S_FIELDS(TALVO_INFO)
#undef TALVO_INFO
    return t;
}();

namespace {

constexpr const auto& kFields = kS1042Fields;

// Adds up the sizes and demands that each field start exactly where the one before it ended. With
// sizes 2 and 10 the third field must have offset 12. A field left out, listed out of order or
// followed by padding therefore stops the build. The rising offsets proved here are also what the
// binary search in s1042_field_at needs.
constexpr bool covers_record() {
    std::size_t at = 0;
    for (const Field1042SInfo& f : kFields) {
        if (f.offset != at) return false;
        at += f.size;
    }
    return at == sizeof(Record1042S);
}
static_assert(covers_record(), "every field of Record1042S is listed, in record order");

// The order differs from that of the record and leaves out the computed fields. Within an income
// line the income code comes before the allowances and the tax rate before the exemption code,
// since the later rule reads the earlier field.
constexpr F kEntryOrder[] = {
    F::void_x, F::corrected_x,
    F::line1_income_code, F::line1_gross, F::line1_allowances, F::line1_tax_rate, F::line1_exemption_code,
    F::line1_tax_withheld, F::line1_country_code,
    F::line2_income_code, F::line2_gross, F::line2_allowances, F::line2_tax_rate, F::line2_exemption_code,
    F::line2_tax_withheld, F::line2_country_code,
    F::recipient_code, F::recipient_idn, F::account_number, F::recipient_first_name, F::recipient_last_name,
    F::recipient_street, F::recipient_city, F::recipient_province, F::recipient_state, F::recipient_postal_code,
    F::recipient_country, F::awaiting_w8_x,
    F::agent_name, F::agent_street, F::agent_city, F::agent_state, F::agent_zip, F::agent_idn,
    F::payer_name, F::payer_idn, F::state_tax_withheld, F::payer_state_tax_no, F::state_name,
};

// No verdict from this rule: the next rule is tried.
constexpr int kNoVerdict = -1;

// The coded columns of one income line of Form 1042-S.
struct IncomeLine {
    // Holds field names, not values, so one set of rules serves both lines. The tax withheld is
    // absent because no rule here judges it.
    F income_code, gross, allowances, tax_rate, exemption_code, country_code;
};

constexpr IncomeLine kIncomeLines[] = {
    {F::line1_income_code, F::line1_gross, F::line1_allowances, F::line1_tax_rate, F::line1_exemption_code,
     F::line1_country_code},
    {F::line2_income_code, F::line2_gross, F::line2_allowances, F::line2_tax_rate, F::line2_exemption_code,
     F::line2_country_code},
};

// A gross amount that is not a number is not known to be 0: the line is taken as with income.
bool has_gross(const Record1042S& r, const IncomeLine& line) {
    return amount_parse(s1042_text(r, line.gross)).value_or(1) != 0;
}

// A code that must be there when the line has gross income.
int required_code(const Record1042S& r, const IncomeLine& line, std::string_view code) {
    return is_blank(code) && has_gross(r, line) ? kNeedCode : kNoVerdict;
}

// A field that belongs to the other line or to the recipient matches no branch and falls through
// to kNoVerdict, which lets the caller go on.
int income_line_verdict(Record1042S& r, const IncomeLine& line, F f) {
    const auto text = [&r](F g) { return s1042_text(r, g); };
    if (f == line.income_code) {
        const std::string_view code = text(line.income_code);
        if (is_blank(code)) return required_code(r, line, code);
        if (!income_code_ok(code_parse(code).value_or(-1))) return kBadCode;
        pad_code(s1042_slot(r, line.income_code));
        return kNoVerdict;
    }
    // The gross is judged by its income code: a gross of 500 beside a blank code gives kNeedCode
    // on the gross itself.
    if (f == line.gross) return required_code(r, line, text(line.income_code));
    if (f == line.allowances) {
        if (is_blank(text(line.allowances))) return kNoVerdict;
        const int income_code = code_parse(text(line.income_code)).value_or(-1);
        if (income_code == 15 || income_code == 16) return kNoVerdict;
        // Allowances stand only with income code 15 or 16. With any other code, or one that does
        // not parse, the whole slot is zeroed before the verdict is returned, so the refused
        // amount is already gone from the record.
        std::memset(s1042_slot(r, line.allowances), 0, s1042_field(line.allowances).size);
        return kAllowanceCode;
    }
    if (f == line.tax_rate) {
        if (is_blank(text(line.tax_rate))) return required_code(r, line, text(line.tax_rate));
        pad_code(s1042_slot(r, line.tax_rate));  // the rate is padded before its test
        // The text is fetched again to test the padded form. A refused rate stays padded, whereas
        // an income code is padded only once it has passed.
        return tax_rate_ok(code_parse(text(line.tax_rate)).value_or(-1)) ? kNoVerdict : kBadCode;
    }
    if (f == line.exemption_code) {
        const std::string_view code = text(line.exemption_code);
        if (is_blank(code)) return required_code(r, line, code);
        const int exemption = code_parse(code).value_or(-1);
        // A rate that does not parse counts as 0 here. Exactly one of the two may be nonzero:
        // exemption 0 with rate 30 passes, 0 with 0 is kBadCode, and a valid nonzero exemption
        // with rate 30 is kExemptionWithRate.
        const int rate = code_parse(text(line.tax_rate)).value_or(0);
        if (!exemption_code_ok(exemption)) return kBadCode;
        if (exemption == 0 && rate == 0) return kBadCode;
        if (exemption != 0 && rate > 0) return kExemptionWithRate;
        return kNoVerdict;
    }
    if (f == line.country_code) {
        const std::string_view code = text(line.country_code);
        if (is_blank(code)) return required_code(r, line, code);
        return country_code_ok(code) ? kNoVerdict : kBadCode;
    }
    return kNoVerdict;
}

// The recipient's fields required on a Form 1042-S with income, besides the code and the IDN.
constexpr F kRequiredWithIncome[] = {F::recipient_last_name, F::recipient_street, F::recipient_city,
                                     F::recipient_country};

int recipient_verdict(Record1042S& r, F f) {
    // Whether the form has income, read only for the fields that ask.
    const auto with_income = [&r] { return has_gross(r, kIncomeLines[0]) || has_gross(r, kIncomeLines[1]); };
    if (f == F::recipient_code) {
        const std::string_view code = s1042_text(r, f);
        if (is_blank(code)) return with_income() ? kNeedCode : kNoVerdict;
        if (!recipient_code_ok(code_parse(code).value_or(-1))) return kBadCode;
        pad_code(r.recipient_code);
        return kNoVerdict;
    }
    if (f == F::recipient_idn) {
        // Without income the number is not examined, whatever it holds.
        if (!with_income()) return kNoVerdict;
        if (is_blank(s1042_text(r, f))) return kNeedCode;
        // An SSN or an EIN; ssn_check first, as it empties a text that starts with a blank.
        const int ssn = ssn_check(r.recipient_idn);
        // The text is read anew because ssn_check may have emptied it. Passing either check is
        // enough.
        return ssn != 0 && ein_check(s1042_text(r, f)) != 0 ? kBadIdn : kNoVerdict;
    }
    for (F required : kRequiredWithIncome)
        if (f == required) return is_blank(s1042_text(r, f)) && with_income() ? kNeedEntry : kNoVerdict;
    return kNoVerdict;
}

// The fields the rules above look at as they are left (those of the income lines and the
// recipient's); every other field is accepted as it is, without going through them.
constexpr auto kRuled = [] {
    std::array<bool, kFields1042SCount> t{};
    for (const IncomeLine& l : kIncomeLines)
        for (const F f : {l.income_code, l.gross, l.allowances, l.tax_rate, l.exemption_code, l.country_code})
            t[std::size_t(f)] = true;
    // A rule added for another field needs its entry here too, or s1042_field_verdict returns
    // before reaching it.
    t[std::size_t(F::recipient_code)] = t[std::size_t(F::recipient_idn)] = true;
    for (const F f : kRequiredWithIncome) t[std::size_t(f)] = true;
    return t;
}();

}  // namespace

bool s1042_field_at(std::size_t offset, Field1042S& out) {
    const auto at = std::lower_bound(kFields.begin(), kFields.end(), offset,
                                     [](const Field1042SInfo& f, std::size_t o) { return f.offset < o; });
    // The search yields the first field at or after the offset. With fields at 0 and 10, offset 4
    // finds the one at 10 and is refused, leaving out untouched.
    if (at == kFields.end() || at->offset != offset) return false;
    out = Field1042S(at - kFields.begin());
    return true;
}

std::span<const Field1042S> s1042_entry_order() { return kEntryOrder; }

int s1042_field_verdict(Record1042S& r, Field1042S f) {
    if (!kRuled[std::size_t(f)]) return kAcceptRedraw;
    for (const IncomeLine& line : kIncomeLines)
        if (const int v = income_line_verdict(r, line, f); v != kNoVerdict) return v;
    if (const int v = recipient_verdict(r, f); v != kNoVerdict) return v;
    return kAcceptRedraw;
}

bool s1042_field_recomputes(Field1042S f) {
    switch (f) {
    case F::line1_gross: case F::line2_gross: case F::line1_allowances: case F::line2_allowances:
    case F::line1_tax_withheld: case F::line2_tax_withheld: case F::line2_country_code:
        return true;
    default: return false;
    }
}

// The X boxes are not in kRuled, so s1042_field_verdict accepts them with any content; this is the
// test of what they hold.
int xbox_alone_verdict(std::string_view box) { return is_blank(box) || is_x(box) ? kAcceptRedraw : kOnlyX; }

void s1042_take_agent(Record1042S& r, const Record1042& f) {
    struct Default {
        char* to;
        std::size_t size;
        const char* from;
        std::size_t from_size;
    } defaults[] = {
        {r.agent_name, sizeof r.agent_name, f.agent_name, sizeof f.agent_name},
        {r.agent_street, sizeof r.agent_street, f.agent_street, sizeof f.agent_street},
        {r.agent_city, sizeof r.agent_city, f.agent_city, sizeof f.agent_city},
        {r.agent_state, sizeof r.agent_state, f.agent_state, sizeof f.agent_state},
        {r.agent_zip, sizeof r.agent_zip, f.agent_zip, sizeof f.agent_zip},
        {r.agent_idn, sizeof r.agent_idn, f.agent_idn, sizeof f.agent_idn},
    };
    // Each field is decided alone, so an entry already made is kept while blank ones around it are
    // filled from the Form 1042. strnlen bounds the look at a slot with no NUL, and the smaller of
    // the two sizes keeps the copy inside both.
    for (const Default& d : defaults)
        if (is_blank(std::string_view(d.to, strnlen(d.to, d.size))))
            std::memcpy(d.to, d.from, std::min(d.size, d.from_size));
}
