// The computed fields of the returns: Form 1042's totals, the Form 1042-S lines and Form 2758's
// balance due. Every sum is taken in whole cents from the amount texts; a text that is not a
// number counts nothing. A total that does not fit its field is written as the overflow mark, and
// the computation returns the message that names it ("Line 61 exceeds 9,999,999.99."); an empty
// message when every total fits.
#pragma once

#include <array>
#include <span>
#include <string>

#include "returns/checks.h"
#include "returns/records.h"

// An amount field of a record.
template <class Record>
using AmountOf = char (Record::*)[11];

// The fields of Form 1042 whose leaving recomputes its totals: every amount a total is made of, so
// no total is ever left stale, and December's total, read-only, which the cursor passes.
struct Form1042Triggers {
    char (Record1042::*liabilities)[4][12][11];  // every liability of the grid
    std::array<AmountOf<Record1042>, 4> amounts;
    char (Record1042::*month_totals)[12][11];
    int month_total;  // the one of month_totals that recomputes (0 = January)
};
const Form1042Triggers& form1042_recompute_triggers();
// The fields of Form 2758 whose leaving recomputes line 5c.
std::span<const AmountOf<Record2758>> form2758_recompute_triggers();

// Month totals, line 61 and lines 63a to 68 from the typed liabilities and payments.
std::string form1042_recompute(Record1042& r);
// Net income of both lines and the line 3 totals.
std::string s1042_lines_recompute(Record1042S& r);
// The sums of the Forms 1042-S into Form 1042 (the amounts of lines 63a and 63b they carry).
std::string form1042s_sums_write(Record1042& f, const AmountSum& gross, const AmountSum& tax);
// True when both lines carry the same tax rate, income code and country code (all filled in).
bool s1042_same_codes(const Record1042S& r);
// Line 5c = line 5a - line 5b, "%7.2f" not right-aligned; empty when 0.
std::string calc_balance_due(Record2758& r);
