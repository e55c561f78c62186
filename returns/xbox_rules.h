// The X boxes of Form 1042 and Form 2758 and their rules, by field: a box when filled must hold X,
// and when it holds X, none of the other boxes of its group may.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "returns/records.h"

template <class Record>
using XBoxOf = char (Record::*)[2];

template <class Record>
struct XBoxRule {
    XBoxOf<Record> box;
    std::array<XBoxOf<Record>, 2> others{};  // the other boxes of its group
    int other_count = 0;
};

// Every X box of the form but Form 2758's item 1 boxes, each with its group.
std::span<const XBoxRule<Record1042>> form1042_xbox_rules();
std::span<const XBoxRule<Record2758>> form2758_xbox_rules();

// The verdict (forms/form.h's Verdict) on a box of r as it is left: kOnlyX, kTwoBoxes, or
// kAcceptRedraw when no rule objects.
int xbox_verdict(const Record1042& r, const XBoxRule<Record1042>& rule);
int xbox_verdict(const Record2758& r, const XBoxRule<Record2758>& rule);
// Form 2758 item 1, box (Form2758Box): any number of forms may be checked.
int form2758_item1_verdict(const Record2758& r, int box);
