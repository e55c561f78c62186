// The computed fields of the returns: Form 1042's totals, the Form 1042-S lines and Form 2758's
// balance due. Values are the amount values of the texts; each result is rounded to single
// precision, as the amounts are kept.
#pragma once

#include "returns/records.h"

// Month totals, line 61 and lines 63a to 68 from the typed liabilities and payments.
void form1042_recompute(Record1042& r);
// Net income of both lines and the line 3 totals.
void s1042_lines_recompute(Record1042S& r);
// True when both lines carry the same tax rate, income code and country code (all filled in).
bool s1042_same_codes(const Record1042S& r);
// Line 5c = line 5a - line 5b, "%7.2f" not right-aligned; empty when 0.
void calc_balance_due(Record2758& r);
