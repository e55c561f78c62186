// The computed fields of the returns: Form 1042's totals, the Form 1042-S lines and Form 2758's
// balance due. Every sum is taken in whole cents from the amount texts; a text that is not a
// number counts nothing. A total that does not fit its field is written as the overflow mark, and
// the computation returns the message that names it ("Line 61 exceeds 9,999,999.99."); an empty
// message when every total fits.
#pragma once

#include <string>

#include "returns/checks.h"
#include "returns/records.h"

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
