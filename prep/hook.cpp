#include "prep/hook.h"

#include <string>
#include <functional>
#include <string_view>

#include "returns/checks.h"
#include "returns/compute.h"
#include "returns/records.h"
#include "returns/s1042_rules.h"
#include "returns/xbox_rules.h"

namespace {

// Whether buffer is a field of the Form 1042 in memory whose leaving recomputes its totals.
bool form1042_triggers(const PrepRecords& rec, const char* buffer) {
    const Record1042& r = rec.r1042;
    const Form1042Triggers& t = form1042_recompute_triggers();
    for (const auto& period : r.*t.liabilities)
        for (const auto& month : period)
            if (month == buffer) return true;
    for (AmountOf<Record1042> amount : t.amounts)
        if (r.*amount == buffer) return true;
    return (r.*t.month_totals)[t.month_total] == buffer;
}

// Whether buffer is a field of the Form 2758 in memory whose leaving recomputes line 5c.
bool form2758_triggers(const PrepRecords& rec, const char* buffer) {
    for (AmountOf<Record2758> amount : form2758_recompute_triggers())
        if (rec.r2758.*amount == buffer) return true;
    return false;
}

// The field of the Form 1042-S in memory that buffer is, if it is one.
bool s1042_field_of(const PrepRecords& rec, const char* buffer, Field1042S& field) {
    const char* s1042 = reinterpret_cast<const char*>(&rec.r1042s);
    return std::less_equal<const char*>()(s1042, buffer) &&
           std::less<const char*>()(buffer, s1042 + sizeof rec.r1042s) &&
           s1042_field_at(std::size_t(buffer - s1042), field);
}

}  // namespace

int form_hook(PrepRecords& rec, std::string& told, const FieldDef* /*table*/, char* buffer, int /*width*/,
              int /*index*/) {
    // The rules after a recomputation still apply to the same field.
    if (form2758_triggers(rec, buffer)) told = calc_balance_due(rec.r2758);
    if (form1042_triggers(rec, buffer)) told = form1042_recompute(rec.r1042);
    if (Field1042S field; s1042_field_of(rec, buffer, field) && s1042_field_recomputes(field))
        told = s1042_lines_recompute(rec.r1042s);
    return form_field_verdict(rec, buffer);
}

int form_field_verdict(PrepRecords& rec, char* buffer) {
    // A field of Form 1042-S goes to its own rules; the X box rules are those of Form 1042 and
    // Form 2758.
    if (Field1042S field; s1042_field_of(rec, buffer, field)) return s1042_field_verdict(rec.r1042s, field);
    for (const XBoxRule<Record1042>& rule : form1042_xbox_rules())
        if (rec.r1042.*rule.box == buffer) return xbox_verdict(rec.r1042, rule);
    for (const XBoxRule<Record2758>& rule : form2758_xbox_rules())
        if (rec.r2758.*rule.box == buffer) return xbox_verdict(rec.r2758, rule);
    for (int box = 0; box < kForm2758BoxCount; ++box)
        if (rec.r2758.line1_forms[box] == buffer) return form2758_item1_verdict(rec.r2758, box);
    return kAcceptRedraw;
}
