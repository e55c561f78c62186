// The form-page editor on a small page: drawing, the amount and date checks, the hold rule,
// read-only fields, pasting and the keys that end a page.

#include <gtest/gtest.h>

#include <cstring>

#include "forms/form.h"
#include "forms/form_cursor.h"
#include "tests/test_support.h"
#include "toolkit/form_status.h"
#include "toolkit/toolkit.h"

namespace {

struct Page {
    char name[21] = "";
    char amount[11] = "";
    char total[11] = "   5.00";
    char date[9] = "";
    char other[9] = "";  // width 8 but not a date
    char dummy[2] = "";
    FieldDef table[10];

    Page()
        : table{
              {2, 2, "TITLE", dummy, 0, 0, 2, 0, 3, FieldKind::Title},
              {3, 4, "Name", name, 20, 0, 2, 0, 7},
              {3, 5, "Amount", amount, 10, 0, 2, 0, 7},
              {3, 6, "Total", total, 10, 0, 3, 0, 7, FieldKind::ReadOnly},
              {3, 7, "Date", date, 8, 0, 2, 0, 7},
              {3, 8, "Code", other, 8, 0, 2, 3, 7, FieldKind::NotDate},
              {1, 25, "", toolkit().ed.key_help, 49, 3, 2, 0, 7, FieldKind::Status},
              {51, 25, "FORM:", toolkit().ed.form_label, 6, 3, 2, 0, 7, FieldKind::Status},
              {63, 25, "FILE:", toolkit().ed.file_label, 12, 3, 2, 0, 7, FieldKind::Status},
              {0, 0, "", nullptr, 0, 0, 0, 0, 0},
          } {}
};

int g_hook_calls;
int count_hook(const FieldDef*, char*, int, int) {
    ++g_hook_calls;
    return kAcceptRedraw;
}

FormEditState g_editing;
const FormEngine kEngine{.hook = count_hook, .state = &g_editing};

// The cursor alone: where a page starts, and where each ending key takes it or that it ends the page.
TEST(FormCursor, StartsAndKeyTable) {
    Page p;
    const int count = 9;  // stops: Name 1, Amount 2, Total 3 (read-only), Date 4, Code 5
    struct Start {
        int mode, resume, field;
    } starts[] = {{0, 7, 1}, {1, 3, 3}, {2, 6, 5}, {1, 0, 1}, {4, 0, 5}};
    for (const auto& c : starts) {
        SCOPED_TRACE(c.mode * 100 + c.resume);
        FormCursor cur(p.table, count);
        ASSERT_TRUE(cur.start(c.mode, c.mode == 1 ? c.resume : 0, c.mode == 2 ? c.resume : 0));
        EXPECT_EQ(cur.field(), c.field);
    }
    struct Step {
        const char* name;
        int from, key, ends, field;
    } steps[] = {
        {"Enter goes to the next stop", 2, kKeyEnter, 0, 3},
        {"Down from the last stop ends the page", 5, kScanDown, kScanDown, 5},
        {"Up skips what is no stop", 1, kScanUp, kScanUp, 1},
        {"Up goes back", 4, kScanUp, 0, 3},
        {"Alt+H ends as the help key", 2, kScanAltH, kFormAltH, 2},
        {"Alt+P stays on the field", 2, kScanAltP, 0, 2},
        {"PgDn ends the page", 2, kScanPgDn, kScanPgDn, 2},
        {"another key stays", 2, 9, 0, 2},
    };
    for (const auto& c : steps) {
        SCOPED_TRACE(c.name);
        FormCursor cur(p.table, count);
        cur.start(1, c.from, 0);
        EXPECT_EQ(cur.apply(c.key, c.from), c.ends);
        EXPECT_EQ(cur.field(), c.field);
    }
    FormCursor none(p.table + 6, 3);  // only the status line: nothing to stop on
    EXPECT_FALSE(none.start(0, 0, 0));
    FormCursor held(p.table, count);
    held.start(1, 2, 0);
    held.hold(false);
    EXPECT_EQ(held.field(), 1);  // Enter then brings it back to 2
    held.hold(true);
    EXPECT_EQ(held.field(), 2);
}

TEST(FormEdit, DrawsFrameUnderscoresAndStatusLine) {
    Screen s;
    Page p;
    std::strcpy(toolkit().ed.form_label, "1042  ");
    std::strcpy(toolkit().ed.file_label, "        ACME");
    s.host.record_screens = true;
    s.host.type("\x1b");
    EXPECT_EQ(form_edit(kEngine, p.table, 0), 27);
    const std::string& screen = s.host.screens.at(0);
    EXPECT_EQ(s.row(1), "╓" + [] { std::string r; for (int i = 0; i < 78; ++i) r += "─"; return r; }() + "╖");
    EXPECT_NE(screen.find("Amount __________"), std::string::npos);
    EXPECT_NE(screen.find("Date ________"), std::string::npos);
    EXPECT_NE(s.row(25).find("<Esc>Exit  Alt + (M)enu (C)alc (H)elp"), std::string::npos);
    EXPECT_NE(s.row(25).find("FORM: 1042  "), std::string::npos);
    EXPECT_NE(s.row(25).find("FILE:         ACME"), std::string::npos);
    EXPECT_EQ(cell_attr(screen_cell(1, 1)), 0x24);         // frame red on green
    EXPECT_EQ(cell_attr(screen_cell(3, 4)), 0x20);         // prompt black on green
    EXPECT_EQ(cell_attr(screen_cell(3, 6)), 0x30);         // read-only prompt black on cyan
    EXPECT_EQ(cell_attr(screen_cell(2, 2)), 0x0F);         // title bright
    EXPECT_EQ(cell_attr(screen_cell(51, 25)), 0x30);       // status prompt
    EXPECT_EQ(cell_attr(screen_cell(57, 25)), 0x70);       // status text in the edit colours
    EXPECT_STREQ(p.name, "");  // the field left by Esc had its underscores removed
    EXPECT_STREQ(p.amount, "__________");
}

constexpr const char* kNotNumber = "Not a valid number.";
constexpr const char* kTooLarge = "The amount is too large for its field.";

TEST(FormEdit, AmountCheckHoldRuleAndFormatting) {
    struct Case {
        const char* name;
        const char* typed;     // into the amount field (reached with Down from Name)
        std::uint8_t ending;   // key that leaves the amount field
        int result;
        const char* stored;
        const char* message;  // the box shown, null: none
    } cases[] = {
        {"12a then Enter comes back to the field", "12a", 13, 27, "12a", kNotNumber},
        {"12a then PgDn leaves the page as typed", "12a", kScanPgDn, kScanPgDn, "12a", kNotNumber},
        {"1234.5 is formatted", "1234.5", kScanPgDn, kScanPgDn, "   1234.50", nullptr},
        {"-5 is formatted", "-5", kScanPgDn, kScanPgDn, "     -5.00", nullptr},
        {"1234567.89 keeps every cent", "1234567.89", kScanPgDn, kScanPgDn, "1234567.89", nullptr},
        {"9999999.99 is the largest", "9999999.99", kScanPgDn, kScanPgDn, "9999999.99", nullptr},
        {"10000000 is refused and kept for correcting", "10000000", 13, 27, "10000000", kTooLarge},
        {"-1000000 does not fit either", "-1000000", kScanPgDn, kScanPgDn, "-1000000", kTooLarge},
        {"12 and a blank is not a number", "12 ", kScanPgDn, kScanPgDn, "12 ", kNotNumber},
        {"1,000 is not a number", "1,000", kScanPgDn, kScanPgDn, "1,000", kNotNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        Page p;
        s.host.record_screens = true;
        s.host.key(kScanDown).type(c.typed);
        if (c.ending == 13) {
            // Enter after the message: the cursor is back on the amount field; Esc leaves.
            s.host.type("\r").type(" ").type("\x1b").type(" ");  // the check runs again on Esc
        } else {
            s.host.key(c.ending);
            if (c.message) s.host.type(" ");
        }
        EXPECT_EQ(form_edit(kEngine, p.table, 0), c.result);
        EXPECT_STREQ(p.amount, c.stored);
        int shown = 0, others = 0;
        for (const auto& scr : s.host.screens) {
            for (const char* m : {kNotNumber, kTooLarge}) {
                if (scr.find(m) == std::string::npos) continue;
                (c.message && std::strcmp(m, c.message) == 0 ? shown : others) += 1;
            }
        }
        // Back on the amount field after Enter, so the Esc that left it showed the message again.
        EXPECT_EQ(shown, c.message ? (c.ending == 13 ? 2 : 1) : 0);
        EXPECT_EQ(others, 0);
        EXPECT_EQ(s.host.keys_left(), 0u);
        EXPECT_EQ(s.host.bells, c.message ? (c.ending == 13 ? 2 : 1) : 0);
    }
}

TEST(FormEdit, DateCheckAndNormalisation) {
    struct Case {
        const char* typed;
        const char* stored;
        bool message;
    } cases[] = {
        {"1/2/97", "010297", false},
        {"123456", "123456", false},
        {"1-2-3", "01023", true},
        {"12-25-97", "122597", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Screen s;
        Page p;
        s.host.record_screens = true;
        s.host.key(kScanDown).key(kScanDown).key(kScanDown).type(c.typed).key(kScanPgDn);
        if (c.message) s.host.type(" ");
        EXPECT_EQ(form_edit(kEngine, p.table, 0), kScanPgDn);
        EXPECT_STREQ(p.date, c.stored);
        bool shown = false;
        for (const auto& scr : s.host.screens) shown |= scr.find("Invalid date: number-number-number") != std::string::npos;
        EXPECT_EQ(shown, c.message);
    }
    // A width-8 field marked as not a date is left as typed.
    Screen s;
    Page p;
    s.host.type("\x1b");
    std::strcpy(p.other, "1/2/97");
    toolkit().ed.resume_field = 5;
    EXPECT_EQ(form_edit(kEngine, p.table, 1), 27);
    EXPECT_STREQ(p.other, "1/2/97");
}

TEST(FormEdit, ReadOnlyFieldCannotBeTyped) {
    Screen s;
    Page p;
    s.host.key(kScanDown).key(kScanDown).type("99").type("\r").type("\x1b");
    EXPECT_EQ(form_edit(kEngine, p.table, 0), 27);
    EXPECT_STREQ(p.total, "   5.00");  // a computed value passed over is never changed
    EXPECT_EQ(toolkit().ed.cur_field, 4);         // Enter moved on to the date
}

TEST(FormEdit, PageEndsAndStartModes) {
    struct Case {
        const char* name;
        int start_mode;
        std::vector<KeyEvent> keys;
        int result;
        int field;
    } cases[] = {
        {"Up on the first stop", 0, {{0, kScanUp}}, kScanUp, 1},
        {"Enter on the last stop", 4, {{13, 0}}, 13, 5},
        {"Down on the last stop", 4, {{0, kScanDown}}, kScanDown, 5},
        {"Alt+H comes back as 114", 0, {{0, kScanAltH}}, kFormAltH, 1},
        {"Alt+M", 0, {{0, kScanAltM}}, kScanAltM, 1},
        {"F4", 0, {{0, kScanF4}}, kScanF4, 1},
        {"Alt+C", 0, {{0, kScanAltC}}, kScanAltC, 1},
        {"resume field", 1, {{27, 0}}, 27, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        Page p;
        for (auto k : c.keys) k.ch ? (void)s.host.type(std::string(1, char(k.ch))) : (void)s.host.key(k.scan);
        toolkit().ed.resume_field = 4;
        EXPECT_EQ(form_edit(kEngine, p.table, c.start_mode), c.result);
        EXPECT_EQ(toolkit().ed.cur_field, c.field);
    }
}

TEST(FormEdit, AltPPastesTheCalculatorResultIntoAmountsOnly) {
    struct Case {
        const char* name;
        const char* result;  // the calculator's last result
        const char* amount;  // the amount field before
        const char* after;
    } cases[] = {
        {"a result is pasted", "    150.25", "", "    150.25"},
        {"no result yet: the field keeps its value", "", "     50.00", "     50.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        Page p;
        std::strcpy(toolkit().ed.calc_result, c.result);
        std::strcpy(p.amount, c.amount);
        s.host.key(kScanAltP).key(kScanDown).key(kScanAltP).key(kScanPgDn);
        EXPECT_EQ(form_edit(kEngine, p.table, 0), kScanPgDn);
        EXPECT_STREQ(p.name, "");
        EXPECT_STREQ(p.amount, c.after);
    }
}

TEST(FormEdit, AComputedTotalWiderThanAnAmountSurvivesTheCursor) {
    Screen s;
    Page p;
    std::strcpy(p.total, "10000000.0");
    s.host.key(kScanDown).key(kScanDown).type("\r").key(kScanUp).key(kScanUp).key(kScanPgDn);
    EXPECT_EQ(form_edit(kEngine, p.table, 0), kScanPgDn);
    EXPECT_STREQ(p.total, "10000000.0");
    EXPECT_EQ(s.host.bells, 0);
    EXPECT_NE(s.host.row_text(5).find("10000000.0"), std::string::npos);
}

TEST(FormEdit, SettlingTheFieldBeingTypedFormatsItAsLeavingWould) {
    struct Case {
        const char* name;
        int downs;           // stops to pass before typing
        const char* typed;
        const char *amount, *date;  // a field not reached yet still shows its underscores
    } cases[] = {
        {"an amount gets its layout", 1, "250", "    250.00", "________"},
        {"an amount that is not a number stays as typed", 1, "25x", "25x", "________"},
        {"a date gets its six digits", 3, "1/2/97", "", "010297"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        Page p;
        for (int i = 0; i < c.downs; ++i) s.host.key(kScanDown);
        s.host.type(c.typed);
        // The script runs out while the field is being typed, as an emergency end interrupts it.
        EXPECT_THROW(form_edit(kEngine, p.table, 0), ScriptExhausted);
        form_settle_typing(kEngine);
        EXPECT_STREQ(p.amount, c.amount);
        EXPECT_STREQ(p.date, c.date);
        form_settle_typing(kEngine);  // a second call has nothing left to settle
        EXPECT_STREQ(p.amount, c.amount);
    }
}

TEST(FormEdit, HookRunsForEveryFieldLeftAndVerdictsShowBoxes) {
    Screen s;
    Page p;
    g_hook_calls = 0;
    s.host.key(kScanDown).key(kScanDown).key(kScanPgDn);
    form_edit(kEngine, p.table, 0);
    EXPECT_EQ(g_hook_calls, 3);

    Screen s2;
    Page p2;
    s2.host.record_screens = true;
    FormEngine two_boxes{[](const FieldDef*, char*, int, int) { return int(kTwoBoxes); }};
    s2.host.key(kScanPgDn).type(" ");
    EXPECT_EQ(form_edit(two_boxes, p2.table, 0), kScanPgDn);
    ASSERT_EQ(s2.host.screens.size(), 2u);
    EXPECT_NE(s2.host.screens[1].find("You marked TWO boxes"), std::string::npos);
    EXPECT_EQ(s2.host.bells, 1);
}

}  // namespace
