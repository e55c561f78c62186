// The tape calculator: its display format, the operations on the running total, the keypad keys,
// the result kept between openings and pasted into an amount field.

#include <gtest/gtest.h>

#include <cstring>
#include <cstdlib>
#include <string>

#include "forms/form.h"
#include "tests/test_support.h"
#include "toolkit/calc.h"
#include "toolkit/form_status.h"
#include "toolkit/printer.h"
#include "toolkit/toolkit.h"

namespace {

TEST(CalcFormat, BothPrecisionsLimitsAndNegatives) {
    Screen s;
    struct Case {
        char precision;
        CalcValue value;  // ten-thousandths
        const char* shown;
        bool bell;
    } cases[] = {
        {'2', 125000, "     12.50", false},
        {'4', 125000, "   12.5000", false},
        {'2', 0, "      0.00", false},
        {'2', 99999990000, "9999999.00", false},
        {'2', 99999999900, "9999999.99", false},
        {'2', 100000000000, "0000000.00", true},
        {'2', 12345678900, "1234567.89", false},  // every cent of a large amount
        {'2', 50, "      0.01", false},           // shown rounded half away from zero
        {'2', -50, "     -0.01", false},
        {'4', 999999999, "99999.9999", false},
        {'4', 1000000000, "00000.0000", true},
        {'2', -50000, "     -5.00", false},
        {'2', -9999999900, "-999999.99", false},
        // Too negative for the 10 characters of a field: the zero pattern, as above the limit.
        {'2', -10000000000, "0000000.00", true},
        {'4', -100000000, "00000.0000", true},
        {'4', -99995000, "-9999.5000", false},
    };
    for (const Case& c : cases) {
        toolkit().calc.precision = c.precision;
        const int bells = s.host.bells;
        EXPECT_EQ(calc_format(c.value), c.shown) << c.value;
        EXPECT_EQ(s.host.bells - bells, c.bell ? 1 : 0) << c.value;
    }
    toolkit().calc = CalcState{};
}

// Types a key script: '~' stands for F4, '^' for Alt+P, every other character for itself.
void script(Screen& s, std::string_view keys) {
    for (char c : keys) {
        if (c == '~')
            s.host.key(kScanF4);
        else if (c == '^')
            s.host.alt('p');
        else
            s.host.type(std::string(1, c));
    }
}

// One use of the calculator without a tape: "N" kept with Enter, the keys, Esc. Gives the result.
std::string run(Screen& s, std::string_view keys) {
    script(s, "\r");
    script(s, keys);
    script(s, "\x1b");
    calc_run();
    EXPECT_EQ(s.host.keys_left(), 0u) << keys;
    return toolkit().ed.calc_result;
}

TEST(Calc, OperationTable) {
    struct Case {
        const char* name;
        // Each entry ends with Enter (or comes from Alt+P), then comes the operator: a letter
        // operator needs an entry before it as well.
        const char* keys;
        const char* result;
        int bells;
    } cases[] = {
        {"plus, minus, times", "100\r+50\r-3\r*", "    150.00", 0},
        {"divide", "5\r+10\r/", "      0.50", 0},
        {"divide by zero", "5\r+0\r/", "      0.00", 0},
        {"divide by a negative", "5\r+-2\r/", "     -2.50", 0},
        {"clear", "5\r+0\rC", "      0.00", 0},
        {"letters in lower case", "5\r+0\rc7\r+", "      7.00", 0},
        {"total changes nothing", "8\r+0\rT", "      8.00", 0},
        {"another character changes nothing", "8\r+0\rx9\r+", "     17.00", 0},
        {"Enter takes the offered +", "4\r\r6\r\r", "     10.00", 0},
        {"a blank entry is not a number, then 0", "7\r+\r \r", "      7.00", 1},
        {"12a is not a number: taken as 0, never as 12", "12a\r \r", "      0.00", 1},
        {"every cent of large amounts", "234567.89\r+654321.09\r+", " 888888.98", 0},
        {"a product rounded to the cent", "1234.56\r+0.3\r*", "    370.37", 0},
        {"the tape adds up to the totals shown", "10\r+3\r/3\r*", "      9.99", 0},
        {"precision 4 refuses 99999.9995", "~99999.9995\r+", "    0.0000", 1},
        {"precision 2 refuses above 9999999.99", "9999999\r+1\r+", "9999999.00", 1},
        {"an overflowing product is undone", "5000\r+3000\r*", "   5000.00", 1},
        // The bell of the display and again of the closing: the total itself keeps -15000000.
        {"a negative total is not limited", "-5000\r+3000\r*", "0000000.00", 2},
        {"moves keep the total", "5\r+0\rU0\rD0\rL0\rR", "      5.00", 0},
    };
    for (const Case& c : cases) {
        Screen s;
        toolkit().ed = FormStatus{};
        EXPECT_EQ(run(s, c.keys), c.result) << c.name;
        EXPECT_EQ(s.host.bells, c.bells) << c.name;
    }
}

TEST(Calc, KeypadPictureAndPrecisionToggle) {
    Screen s;
    s.host.record_screens = true;
    run(s, "~7~");  // the precision toggled twice, the entry kept
    // The screens at the key waits: the question, the entry (twice), the entry after the toggles.
    ASSERT_GE(s.host.screens.size(), 4u);
    const std::string& keypad = s.host.screens[1];
    EXPECT_NE(keypad.find("╔═════════════════════╗"), std::string::npos);
    EXPECT_NE(keypad.find("║ U  D  R  L  C  T  P ║"), std::string::npos);
    EXPECT_NE(keypad.find("║  Precision:  2      ║"), std::string::npos);
    EXPECT_NE(s.host.screens[2].find("║  Precision:  4      ║"), std::string::npos);
    EXPECT_NE(s.host.screens[4].find("7"), std::string::npos);
}

TEST(Calc, ResultOutlivesTheCalculatorAndPastes) {
    Screen s;
    toolkit().ed = FormStatus{};
    EXPECT_EQ(run(s, "12.5\r+"), "     12.50");
    // Alt+P in the entry at the next opening recalls it; 2 more make 14.50.
    EXPECT_EQ(run(s, "^+2\r+"), "     14.50");

    // Alt+P on an amount field of a form page puts it there; on another field it does nothing.
    char amount[11] = "", name[11] = "", dummy[2] = "";
    FieldDef table[] = {
        {3, 4, "Amount", amount, 10, 0, 2, 0, 7},
        {3, 5, "Name", name, 9, 0, 2, 0, 7},
        {1, 25, "", dummy, 0, 0, 2, 0, 7},
        {0, 0, "", nullptr, 0, 0, 0, 0, 0},
    };
    s.host.alt('p').type("\r").alt('p').type("\x1b");
    form_edit(FormEngine{nullptr}, table, 0);
    EXPECT_STREQ(amount, "     14.50");
    EXPECT_STREQ(name, "");
}

// A printer in the test's directory: "wdprnt" for an Epson on LPT1, whose bytes go to LPT1.PRN.
struct TapePrinter {
    TempDir dir;
    TapePrinter() {
        unsetenv("TALVO_LPT1");
        const PrinterConfig epson{0, 1, 0, 0};
        dir.write("wdprnt", std::string(reinterpret_cast<const char*>(&epson), sizeof epson));
    }
    std::string tape() const { return dir.read("LPT1.PRN"); }
};

// One use of the calculator with a tape: Y, the three headings, the printer notice, the keys, Esc.
std::string run_with_tape(Screen& s, const TapePrinter& printer, std::string_view keys) {
    s.host.polls_see_keys = false;  // the keys come as the calculator waits for them
    script(s, "YHEAD\rSUB\rLIST\r ");
    script(s, keys);
    script(s, "\x1b");
    calc_run();
    EXPECT_EQ(s.host.keys_left(), 0u) << keys;
    return printer.tape();
}

TEST(CalcTape, HeadOperationsSubtotalsAndClosingTotal) {
    TapePrinter printer;
    Screen s;
    const std::string tape = run_with_tape(s, printer, "100\r+50\r-3\r*0\rT0\rC");
    const std::string ul_on = "\x1b-1", ul_off = "\x1b-0";
    // The head: the heading underlined and the subheading, centred; three line ends; the list name
    // underlined over 13 characters.
    EXPECT_NE(tape.find(std::string(38, ' ') + ul_on + "HEAD" + ul_off + "\r\n" + std::string(38, ' ') + "SUB\r\n"),
              std::string::npos);
    const std::string body = "\r\n\r\n\r\n" + ul_on + "LIST         " + ul_off + "\r\n" +
                             " +     100.00\r\n"
                             " -      50.00\r\n"
                             " *       3.00\r\n"
                             "   ==========\r\n"
                             "       150.00   subtotal\r\n"
                             "\r\n"
                             "   __________\r\n"
                             "       150.00   TOTAL\r\n"
                             "\r\n"
                             "\r\n"
                             "   **********\r\n"
                             "         0.00   CLEAR\r\n"
                             "\r\n"
                             "\r\n   __________\r\n         0.00   TOTAL\f";
    ASSERT_GE(tape.size(), body.size());
    EXPECT_EQ(tape.substr(tape.size() - body.size()), body);
}

TEST(CalcTape, DivisionShowsTheSubtotalBeforeAndAfter) {
    TapePrinter printer;
    Screen s;
    const std::string tape = run_with_tape(s, printer, "5\r+10\r/");
    EXPECT_NE(tape.find(" +       5.00\r\n"
                        "   ==========\r\n"
                        "         5.00   subtotal\r\n"
                        " /      10.00\r\n"
                        "   ==========\r\n"
                        "         0.50   subtotal\r\n"
                        "\r\n"),
              std::string::npos);
}

TEST(CalcTape, FormFeedAfterLine60AndRefusedOperationsLeaveNoLine) {
    TapePrinter printer;
    Screen s;
    // The head takes 6 lines: the 55th entry line is line 61, after which a new page begins.
    std::string keys;
    for (int i = 0; i < 56; ++i) keys += "1\r+";
    keys += "9999999\r+";  // refused: above the limit
    const std::string tape = run_with_tape(s, printer, keys);
    const std::size_t first_line = tape.find(" +       1.00\r\n");
    ASSERT_NE(first_line, std::string::npos);
    const std::string line = " +       1.00\r\n";
    std::string expected;
    for (int i = 0; i < 55; ++i) expected += line;
    expected += "\f" + line + "\r\n   __________\r\n        56.00   TOTAL\f";
    EXPECT_EQ(tape.substr(first_line), expected);
    EXPECT_STREQ(toolkit().ed.calc_result, "     56.00");
}

TEST(CalcTape, WithoutATapeOnlyPSendsAFormFeed) {
    TapePrinter printer;
    Screen s;
    s.host.polls_see_keys = false;
    run(s, "5\r+0\rP");
    EXPECT_EQ(printer.tape(), "\f");
}

}  // namespace
