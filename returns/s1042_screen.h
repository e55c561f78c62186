// The Forms 1042-S entry screen: its page, its state and the operations on the records of the
// open <name>.J97 file.
#pragma once

#include <string_view>
#include <vector>

#include "forms/form.h"

constexpr int kMaxForms1042S = 9999;
constexpr int kMaxMatches = 500;

struct S1042ScreenState {
    int current = 1;              // number of the record in memory, 1 to form_count
    int on_screen = 1;            // the slot the record on screen belongs to
    char status_prompt[7] = "Form #";
    char form_pos_text[5] = {};
    char form_count_text[5] = {};
    std::vector<int> matches;     // record numbers found by the search
    int match_pos = 0;
    char phrase[33] = {};
};

extern S1042ScreenState g_s1042;

// The page: index 10 is line 1's income code, where editing starts.
const FieldDef* form1042s_page();
constexpr int kLine1IncomeCodeIndex = 10;

// Deletes record k, moving the following ones down one slot; the file keeps its length. True when
// no record is left.
bool s1042_delete(int k);
// The recipient last-name test of the search: letters compared without case, counting matched
// phrase characters (one back after a miss) until the whole phrase is matched.
bool s1042_name_matches(std::string_view last_name, std::string_view phrase);
// Asks for a phrase and collects the matching records (at most 500); true when one matched.
bool s1042_search();
