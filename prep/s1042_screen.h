// The Forms 1042-S entry screen: its page, its state and the operations on the records of the
// open <name>.J97 file.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "forms/form.h"
#include "returns/records.h"
#include "returns/s1042_rules.h"

struct PrepContext;

constexpr int kMaxMatches = 500;

// The program's commands that the screen reaches: the calculator (Alt+C) and the printing of the
// form on screen (the form menu's Print). One left empty does nothing.
struct S1042Commands {
    std::function<void()> calculator;
    std::function<void()> print_this_form;
};

struct S1042ScreenState {
    int current = 1;              // number of the record in memory, 1 to form_count
    int on_screen = 1;            // the slot the record on screen belongs to
    char status_prompt[7] = "Form #";
    char form_pos_text[5] = {};
    char form_count_text[5] = {};
    std::vector<int> matches;     // record numbers found by the search
    int match_pos = 0;
    char phrase[33] = {};
    S1042Commands commands;       // what the program that opened the screen gave it
};

// The page: index 10 is line 1's income code, where editing starts.
const FieldDef* form1042s_page(PrepContext& ctx);
constexpr int kLine1IncomeCodeIndex = 10;

// Deletes record k, moving the following ones down one slot; the file keeps its length. True when
// no record is left.
bool s1042_delete(PrepContext& ctx, int k);
// The recipient last-name test of the search: true when the last name holds the phrase anywhere,
// letters compared without case (an empty phrase matches every name that is not blank).
bool s1042_name_matches(std::string_view last_name, std::string_view phrase);
// Asks for a phrase and collects the matching records (at most 500); true when one matched.
bool s1042_search(PrepContext& ctx);

// The entry screen of the return's Forms 1042-S, with the program's commands; returns when the
// user leaves it, with the forms counted into Form 1042.
void s1042_screen(PrepContext& ctx, const char* name, const S1042Commands& commands = {});
// While the screen is open: writes the form on screen, recounts the forms into Form 1042 and
// closes the file, as a Ctrl-Break or a hang-up must.
void s1042_emergency_save(PrepContext& ctx);

