// The pop-up tape calculator of both programs: a keypad with a running total, an optional printed
// tape, and a last result (FormStatus::calc_result) that the form pages paste with Alt+P.
#pragma once

#include <cstdint>
#include <string>

// A calculator value: whole ten-thousandths (12.5 is 125000).
using CalcValue = std::int64_t;

// One use of the calculator at the current window stack, whatever program or page it is called
// from: from the printing question to the closing of the keypad. Leaves the last total in
// toolkit().ed.calc_result; the caller redraws its page.
void calc_run();
// What a form page's Alt+C calls in either program.
void calculator();

// The display text of a value for the current precision, right-aligned in 10 characters. A value
// above the precision's limit, or one too negative to fit in 10 characters, rings the bell and
// gives the zero pattern ("0000000.00" or "00000.0000").
std::string calc_format(CalcValue value);

// The state of one use of the calculator; only toolkit().ed.calc_result outlives it.
struct CalcState {
    CalcValue total = 0;
    CalcValue backup = 0;       // the total before the last "+" or "*"
    char entry[11] = {};        // 10 characters
    char op[2] = {};            // 1 character
    char precision = '2';       // decimals shown: '2' or '4'
    bool printing = false;      // a tape is being printed
    char heading[40] = {};
    char subheading[40] = {};
    char list_name[20] = {};
    int line_count = 0;         // lines on the tape's current page
    int keypad = -1;            // the keypad's window
};

// The tape's page length: after this many lines a form feed starts a new page.
constexpr int kTapePageLines = 60;
