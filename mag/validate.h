// The checks made on the data of each record just before it is written, and the two boxes that
// report missing information. The first failed check ends the filing run.
#pragma once

#include <string_view>

#include "mag/mag_records.h"
#include "returns/records.h"

// The characters "0" to "9" in a text.
int digit_count(std::string_view text);

// Each check gives the message of the first failed condition, or nullptr when all pass.
// Before a T record: a type-of-files box marked, the transmitter's data, the Transmitter Control
// Code.
const char* transmitter_problem(bool type_marked, const Transmitter& tx, std::string_view tcc);
// Before the Q record(s) of a Form 1042-S.
const char* recipient_problem(const Record1042S& form);
// When its two lines are filed as two Q records, after recipient_problem.
const char* split_problem(const Record1042S& form);
// Before a payer's W record, on its Form 1042.
const char* agent_problem(const Record1042& payer);

// The report box for transmitter and agent data, titled with the message.
void box_missing(const char* message);
// The report box for Form 1042-S number form_number of its file.
void box_missing_at(int form_number, const char* message);
