// The fields of a Form 1042-S by name, and the rules a field must pass when it has been entered:
// pure functions over a Record1042S and a field id, shared by the entry screen's field hook and
// talvo-csv's import.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "returns/records.h"

// Every field of Record1042S, in record order, with the member's own name.
#define TALVO_1042S_FIELDS(X)                                                                             \
    X(void_x) X(corrected_x) X(line1_income_code) X(line1_gross) X(line1_tax_withheld) X(line1_allowances) \
    X(line1_tax_rate) X(line1_exemption_code) X(line1_country_code) X(line1_net_income)                    \
    X(line2_income_code) X(line2_gross) X(line2_tax_withheld) X(line2_allowances) X(line2_tax_rate)        \
    X(line2_exemption_code) X(line2_country_code) X(line2_net_income) X(recipient_first_name)              \
    X(recipient_last_name) X(awaiting_w8_x) X(recipient_code) X(recipient_idn) X(account_number)           \
    X(recipient_street) X(recipient_city) X(recipient_country) X(recipient_province) X(recipient_state)    \
    X(recipient_postal_code) X(agent_name) X(agent_street) X(agent_city) X(agent_state) X(agent_zip)       \
    X(agent_idn) X(payer_name) X(payer_idn) X(state_tax_withheld) X(payer_state_tax_no) X(state_name)      \
    X(record_number) X(total_gross) X(total_allowances) X(total_net_income) X(total_tax_withheld)

enum class Field1042S : std::uint8_t {
#define TALVO_FIELD_ID(name) name,
    TALVO_1042S_FIELDS(TALVO_FIELD_ID)
#undef TALVO_FIELD_ID
};

#define TALVO_FIELD_COUNT(name) +1
inline constexpr std::size_t kFields1042SCount = 0 TALVO_1042S_FIELDS(TALVO_FIELD_COUNT);
#undef TALVO_FIELD_COUNT

// What a field is: where its slot lies in the record and how the entry screen treats it.
struct Field1042SInfo {
    const char* name;    // the member's name
    std::size_t offset;  // of its slot in Record1042S
    std::size_t size;    // the slot's size, NUL included: the field is size - 1 characters wide
    bool x_box;          // an X box ("Void", "Corrected", awaiting Form W-8)
    bool amount;         // an amount ("%7.2f", right-aligned)
    bool computed;       // computed or set by the screen (net income, line 3, the record number)
};

// All fields, in record order: field id f is entry std::size_t(f).
// (The table is declared here so that these look-ups, made for every field of every form, are
// inline; it is made once, in s1042_rules.cpp.)
extern const std::array<Field1042SInfo, kFields1042SCount> kS1042Fields;
inline std::span<const Field1042SInfo> s1042_fields() { return kS1042Fields; }
inline const Field1042SInfo& s1042_field(Field1042S f) { return kS1042Fields[std::size_t(f)]; }
// The field whose slot starts offset bytes into the record; false when none does.
bool s1042_field_at(std::size_t offset, Field1042S& out);

// The slot of a field in r, and its text (up to its NUL or the end of its slot).
inline char* s1042_slot(Record1042S& r, Field1042S f) { return reinterpret_cast<char*>(&r) + s1042_field(f).offset; }
inline std::string_view s1042_text(const Record1042S& r, Field1042S f) {
    const Field1042SInfo& info = s1042_field(f);
    const char* p = reinterpret_cast<const char*>(&r) + info.offset;
    return {p, strnlen(p, info.size)};
}

// The fields the entry screen's cursor stops at that a user enters, in the order it visits them.
std::span<const Field1042S> s1042_entry_order();

// The verdict (forms/form.h's Verdict) on field f of r as it is left: the code lists, the codes
// a line with gross income needs, the allowance code rule, the exemption and rate rule, the
// recipient's code and identification number (an SSN or an EIN) and the recipient fields a form
// with income needs. kAcceptRedraw when no rule objects. A rule may rewrite its field as the screen
// shows it afterwards: codes 0 to 9 padded to two digits, blanks before an SSN dropped, allowances
// not allowed for the income code emptied.
int s1042_field_verdict(Record1042S& r, Field1042S f);
// True for a field whose change changes the computed lines (s1042_lines_recompute).
bool s1042_field_recomputes(Field1042S f);

// The rule of an X box on its own: blank, or holding X (or x); kOnlyX otherwise, else kAcceptRedraw.
int xbox_alone_verdict(std::string_view box);

// Agent fields left blank on a Form 1042-S take the return's agent (name, street, city, state, ZIP
// and identification number), as when the screen opens on a form.
void s1042_take_agent(Record1042S& r, const Record1042& f);
// The message that keeps a form with the same codes on both lines from being left.
inline constexpr const char* kSameCodesText[] = {"All coded sections of both entries are the same.",
                                                 "The two entries should be combined into one entry."};
