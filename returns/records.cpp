#include "returns/records.h"

#include <cstring>
#include <iterator>

namespace {

#define SLOT(R, m) SlotRun{offsetof(R, m), sizeof(R::m), 1}
#define SLOTS(R, m, n) SlotRun{offsetof(R, m), sizeof(R::m) / (n), (n)}

constexpr SlotRun k1042[] = {
    SLOT(Record1042, line62a_magnetic), SLOT(Record1042, line62b_paper), SLOT(Record1042, agent_name),
    SLOT(Record1042, agent_street), SLOT(Record1042, agent_city), SLOT(Record1042, agent_idn),
    SLOT(Record1042, agent_zip), SLOT(Record1042, agent_state), SLOT(Record1042, final_income_date),
    SLOT(Record1042, future_liability_x), SLOT(Record1042, rule90_x), SLOT(Record1042, credit_x),
    SLOT(Record1042, refund_x), SLOT(Record1042, self_employed_x), SLOT(Record1042, preparer_firm),
    SLOT(Record1042, preparer_address), SLOT(Record1042, preparer_zip), SLOT(Record1042, preparer_zip4),
    SLOT(Record1042, preparer_ssn), SLOTS(Record1042, liability, 48), SLOT(Record1042, form1000_gross),
    SLOT(Record1042, form1000_tax), SLOT(Record1042, line64_deposits), SLOT(Record1042, line65_credit),
    SLOTS(Record1042, month_total, 12), SLOT(Record1042, line61_total), SLOT(Record1042, line62_count),
    SLOT(Record1042, s1042_gross), SLOT(Record1042, s1042_tax), SLOT(Record1042, line63a_gross),
    SLOT(Record1042, line63b_tax), SLOT(Record1042, line66_payments), SLOT(Record1042, line67_balance_due),
    SLOT(Record1042, line68_overpayment), SLOT(Record1042, padding),
};

constexpr SlotRun k1042S[] = {
    SLOT(Record1042S, void_x), SLOT(Record1042S, corrected_x), SLOT(Record1042S, line1_income_code),
    SLOT(Record1042S, line1_gross), SLOT(Record1042S, line1_tax_withheld), SLOT(Record1042S, line1_allowances),
    SLOT(Record1042S, line1_tax_rate), SLOT(Record1042S, line1_exemption_code),
    SLOT(Record1042S, line1_country_code), SLOT(Record1042S, line1_net_income),
    SLOT(Record1042S, line2_income_code), SLOT(Record1042S, line2_gross), SLOT(Record1042S, line2_tax_withheld),
    SLOT(Record1042S, line2_allowances), SLOT(Record1042S, line2_tax_rate), SLOT(Record1042S, line2_exemption_code),
    SLOT(Record1042S, line2_country_code), SLOT(Record1042S, line2_net_income),
    SLOT(Record1042S, recipient_first_name), SLOT(Record1042S, recipient_last_name),
    SLOT(Record1042S, awaiting_w8_x), SLOT(Record1042S, recipient_code), SLOT(Record1042S, recipient_idn),
    SLOT(Record1042S, account_number), SLOT(Record1042S, recipient_street), SLOT(Record1042S, recipient_city),
    SLOT(Record1042S, recipient_country), SLOT(Record1042S, recipient_province),
    SLOT(Record1042S, recipient_state), SLOT(Record1042S, recipient_postal_code), SLOT(Record1042S, agent_name),
    SLOT(Record1042S, agent_street), SLOT(Record1042S, agent_city), SLOT(Record1042S, agent_state),
    SLOT(Record1042S, agent_zip), SLOT(Record1042S, agent_idn), SLOT(Record1042S, payer_name),
    SLOT(Record1042S, payer_idn), SLOT(Record1042S, state_tax_withheld), SLOT(Record1042S, payer_state_tax_no),
    SLOT(Record1042S, state_name), SLOT(Record1042S, record_number), SLOT(Record1042S, total_gross),
    SLOT(Record1042S, total_allowances), SLOT(Record1042S, total_net_income),
    SLOT(Record1042S, total_tax_withheld),
};

constexpr SlotRun k2758[] = {
    SLOT(Record2758, name), SLOT(Record2758, employer_idn), SLOT(Record2758, street),
    SLOT(Record2758, city_state_zip), SLOT(Record2758, extension_date), SLOT(Record2758, extension_year),
    SLOT(Record2758, calendar_year), SLOT(Record2758, tax_year_begin), SLOT(Record2758, tax_year_end),
    SLOTS(Record2758, reason, 3), SLOT(Record2758, line5a_tax), SLOT(Record2758, line5b_credits),
    SLOT(Record2758, line5c_balance), SLOTS(Record2758, line1_forms, kForm2758BoxCount),
    SLOT(Record2758, no_us_office_x), SLOT(Record2758, initial_return_x), SLOT(Record2758, final_return_x),
    SLOT(Record2758, change_period_x), SLOT(Record2758, item3_yes_x), SLOT(Record2758, item3_no_x),
};

#undef SLOT
#undef SLOTS

// The runs follow one another without a gap from `from` to the record's end.
template <std::size_t N>
constexpr bool covers(const SlotRun (&runs)[N], std::size_t from, std::size_t size) {
    for (const SlotRun& r : runs) {
        if (r.offset != from) return false;
        from += r.size * r.count;
    }
    return from == size;
}
static_assert(covers(k1042, offsetof(Record1042, line62a_magnetic), sizeof(Record1042)));
static_assert(covers(k1042S, 0, sizeof(Record1042S)));
static_assert(covers(k2758, 0, sizeof(Record2758)));

}  // namespace

const SlotTable kSlots1042{k1042, std::size(k1042)};
const SlotTable kSlots1042S{k1042S, std::size(k1042S)};
const SlotTable kSlots2758{k2758, std::size(k2758)};

void terminate_slots(void* record, const SlotTable& slots) {
    auto* bytes = static_cast<char*>(record);
    for (std::size_t i = 0; i < slots.count; ++i) {
        const SlotRun& r = slots.runs[i];
        for (std::size_t k = 0; k < r.count; ++k) bytes[r.offset + (k + 1) * r.size - 1] = '\0';
    }
}
