#include "returns/compute.h"

#include <string>

#include "returns/checks.h"

namespace {

// The first line of every month on Form 1042, January to December; its total is on line L + 4.
constexpr int kMonthFirstLine[12] = {1, 21, 41, 6, 11, 16, 26, 31, 36, 46, 51, 56};
constexpr const char* kMonthNames[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Collects the name of the first total that does not fit.
struct Overflows {
    // Empty means that nothing has failed so far; message() relies on this.
    std::string first;
    bool below = false;  // the first one is too negative rather than too large
    template <std::size_t N>
    void write(char (&slot)[N], const AmountSum& total, const char* name) {
        // The formatting comes first in the condition so that every slot is attempted, even after
        // an earlier failure; only the name and direction of the first failure are kept.
        if (!format_total_into(slot, total) && first.empty()) {
            first = name;
            below = !total.overflow && total.cents < 0;
        }
    }
    // A zero leaves the slot blank. The fits() test comes first so that an overflowed total goes
    // on to write() and is reported rather than blanked.
    template <std::size_t N>
    void write_unless_zero(char (&slot)[N], const AmountSum& total, const char* name) {
        if (total.fits() && total.cents == 0)
            slot_clear(slot);
        else
            write(slot, total, name);
    }
    std::string message() const {
        if (first.empty()) return {};
        return first + (below ? " is below -999,999.99." : " exceeds 9,999,999.99.");
    }
};

AmountSum sum(std::string_view a, std::string_view b) { return AmountSum{}.add(a).add(b); }

// A difference replaced by 0 when negative.
AmountSum at_least_zero(AmountSum s) {
    // An overflowed sum passes through unchanged, since replacing it by 0 would hide the failure
    // from write().
    if (!s.overflow && s.cents < 0) s.cents = 0;
    return s;
}

}  // namespace

std::string form1042_recompute(Record1042& r) {
    Overflows out;
    AmountSum total[12];
    for (int m = 0; m < 12; ++m)
        for (int p = 0; p < 4; ++p) total[m].add(r.liability[p][m]);
    const AmountSum gross63 = sum(slot_text(r.s1042_gross), slot_text(r.form1000_gross));
    const AmountSum tax63 = sum(slot_text(r.s1042_tax), slot_text(r.form1000_tax));
    const AmountSum pay66 = sum(slot_text(r.line64_deposits), slot_text(r.line65_credit));
    AmountSum tot61;
    for (const AmountSum& t : total) tot61.add(t);
    const AmountSum due67 = at_least_zero(AmountSum(tot61).subtract(pay66));
    const AmountSum over68 = at_least_zero(AmountSum(pay66).subtract(tot61));

    for (int m = 0; m < 12; ++m) {
        // Named as the form names it: "Line 5 (JAN TOTAL)".
        const std::string name =
            "Line " + std::to_string(kMonthFirstLine[m] + 4) + " (" + kMonthNames[m] + " TOTAL)";
        out.write(r.month_total[m], total[m], name.c_str());
    }
    out.write(r.line61_total, tot61, "Line 61");
    out.write(r.line63a_gross, gross63, "Line 63a");
    out.write(r.line63b_tax, tax63, "Line 63b");
    out.write(r.line66_payments, pay66, "Line 66");
    out.write_unless_zero(r.line67_balance_due, due67, "Line 67");
    out.write_unless_zero(r.line68_overpayment, over68, "Line 68");
    return out.message();
}

std::string s1042_lines_recompute(Record1042S& r) {
    Overflows out;
    // Each amount read once.
    const AmountSum gross1 = AmountSum{}.add(r.line1_gross), gross2 = AmountSum{}.add(r.line2_gross);
    const AmountSum allow1 = AmountSum{}.add(r.line1_allowances), allow2 = AmountSum{}.add(r.line2_allowances);
    // Net income is not held at zero: a gross of 100.00 with allowances of 150.00 gives -50.00.
    const AmountSum net1 = AmountSum(gross1).subtract(allow1);
    const AmountSum net2 = AmountSum(gross2).subtract(allow2);
    const AmountSum gross = AmountSum(gross1).add(gross2);
    const AmountSum allowances = AmountSum(allow1).add(allow2);
    // Taken from the two totals rather than from the net slots, so it does not depend on whether
    // those could be written.
    const AmountSum net = AmountSum(gross).subtract(allowances);
    const AmountSum withheld = AmountSum{}.add(r.line1_tax_withheld).add(r.line2_tax_withheld);

    out.write(r.line1_net_income, net1, "Line 1 net income");
    out.write(r.line2_net_income, net2, "Line 2 net income");
    out.write(r.total_gross, gross, "Line 3 gross income");
    out.write(r.total_allowances, allowances, "Line 3 allowances");
    out.write(r.total_net_income, net, "Line 3 net income");
    out.write(r.total_tax_withheld, withheld, "Line 3 tax withheld");
    return out.message();
}

// Fills only the two input slots; the lines derived from them stay as they were until
// form1042_recompute runs.
std::string form1042s_sums_write(Record1042& f, const AmountSum& gross, const AmountSum& tax) {
    Overflows out;
    out.write(f.s1042_gross, gross, "The Forms 1042-S gross income");
    out.write(f.s1042_tax, tax, "The Forms 1042-S tax withheld");
    return out.message();
}

// A blank on either line makes the answer false, even if both are blank. Rate and income code are
// compared by value, the country by its first two characters exactly as stored.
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

std::string calc_balance_due(Record2758& r) {
    const AmountSum balance = AmountSum{}.add(r.line5a_tax).subtract(r.line5b_credits);
    if (balance.fits() && balance.cents == 0) {
        slot_clear(r.line5c_balance);
        return {};
    }
    if (format_fixed_total_into(r.line5c_balance, balance)) return {};  // not right-aligned
    return balance.cents < 0 ? "Line 5c is below -999,999.99." : "Line 5c exceeds 9,999,999.99.";
}

// Lists inputs of form1042_recompute. The two Forms 1042-S sums it also reads are absent here;
// they are filled by form1042s_sums_write.
const Form1042Triggers& form1042_recompute_triggers() {
    static constexpr Form1042Triggers kTriggers{
        &Record1042::liability,
        {&Record1042::form1000_gross, &Record1042::form1000_tax, &Record1042::line64_deposits,
         &Record1042::line65_credit},
        &Record1042::month_total,
        11,  // December
    };
    return kTriggers;
}

// These are the two amounts calc_balance_due reads. The array is static, so the returned span
// stays valid after the call.
std::span<const AmountOf<Record2758>> form2758_recompute_triggers() {
    static constexpr AmountOf<Record2758> kTriggers[] = {&Record2758::line5a_tax, &Record2758::line5b_credits};
    return kTriggers;
}
