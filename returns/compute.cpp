#include "returns/compute.h"

#include "forms/checks.h"

namespace {

// value(a) + value(b), rounded as an amount is kept.
template <std::size_t N>
float sum_of(const char (&a)[N], const char (&b)[N]) {
    return to_single(amount_value(a) + amount_value(b));
}

template <std::size_t N>
float difference_of(const char (&a)[N], const char (&b)[N]) {
    return to_single(amount_value(a) - amount_value(b));
}

// Writes a formatted amount, or empties the slot when the amount is 0.
template <std::size_t N>
void format_unless_zero(char (&slot)[N], float value) {
    if (value != 0.0f)
        format_amount_into(slot, value);
    else
        slot_clear(slot);
}

}  // namespace

void form1042_recompute(Record1042& r) {
    float total[12];
    for (int m = 0; m < 12; ++m) {
        double sum = 0.0;
        for (int p = 0; p < 4; ++p) sum += amount_value(r.liability[p][m]);
        total[m] = to_single(sum);
    }
    const float gross63 = sum_of(r.s1042_gross, r.form1000_gross);
    const float tax63 = sum_of(r.s1042_tax, r.form1000_tax);
    const float pay66 = sum_of(r.line64_deposits, r.line65_credit);

    // Line 61 adds the month totals in month order, kept in single precision after each month.
    float tot61 = 0.0f;
    for (float t : total) tot61 = to_single(double(tot61) + double(t));

    float due67 = to_single(double(tot61) - double(pay66));
    float over68 = to_single(double(pay66) - double(tot61));
    if (due67 < 0.0f) due67 = 0.0f;
    if (over68 < 0.0f) over68 = 0.0f;

    for (int m = 0; m < 12; ++m) format_amount_into(r.month_total[m], total[m]);
    format_amount_into(r.line61_total, tot61);
    format_amount_into(r.line63a_gross, gross63);
    format_amount_into(r.line63b_tax, tax63);
    format_amount_into(r.line66_payments, pay66);
    format_unless_zero(r.line67_balance_due, due67);
    format_unless_zero(r.line68_overpayment, over68);
}

void s1042_lines_recompute(Record1042S& r) {
    const float net1 = difference_of(r.line1_gross, r.line1_allowances);
    const float net2 = difference_of(r.line2_gross, r.line2_allowances);
    const float gross = sum_of(r.line1_gross, r.line2_gross);
    const float allowances = sum_of(r.line1_allowances, r.line2_allowances);
    const float net = to_single(double(gross) - double(allowances));
    const float withheld = sum_of(r.line1_tax_withheld, r.line2_tax_withheld);

    format_amount_into(r.line1_net_income, net1);
    format_amount_into(r.line2_net_income, net2);
    format_amount_into(r.total_gross, gross);
    format_amount_into(r.total_allowances, allowances);
    format_amount_into(r.total_net_income, net);
    format_amount_into(r.total_tax_withheld, withheld);
}

bool s1042_same_codes(const Record1042S& r) {
    const auto same_value = [](const auto& a, const auto& b) {
        return !is_blank(a) && !is_blank(b) && code_value(a) == code_value(b);
    };
    const bool same_country = !is_blank(r.line1_country_code) && !is_blank(r.line2_country_code) &&
                              slot_text(r.line1_country_code).substr(0, 2) ==
                                  slot_text(r.line2_country_code).substr(0, 2);
    return same_value(r.line1_tax_rate, r.line2_tax_rate) &&
           same_value(r.line1_income_code, r.line2_income_code) && same_country;
}

void calc_balance_due(Record2758& r) {
    const float balance = difference_of(r.line5a_tax, r.line5b_credits);
    if (balance != 0.0f)
        format_fixed_into(r.line5c_balance, balance);  // not right-aligned
    else
        slot_clear(r.line5c_balance);
}
