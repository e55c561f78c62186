// The form-page editor: draws a page from its field table and edits it field by field.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "text/format.h"
#include "forms/form.h"
#include "forms/form_cursor.h"
#include "toolkit/form_status.h"
#include "toolkit/kbd.h"
#include "toolkit/line_edit.h"
#include "toolkit/msgbox.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace {

// Runs one screen page of a form: form_edit draws the table, then loops, letting line_edit change
// a field's buffer in place, judging the text with the built-in amount and date checks and the
// engine's hook, and asking FormCursor where the key leads. A refusal with a box holds the cursor
// on its field. The drawing attribute, the current field index and the moved-up flag live in the
// shared toolkit() state, so each step relies on what the one before left there.
// form_settle_typing uses the same FormEditState to finish a field whose typing was interrupted.
constexpr std::uint8_t kFrameColour = 0x24;   // red on green
constexpr std::uint8_t kStatusColour = 0x30;  // black on cyan
constexpr std::uint8_t kMonoHighlight = 0x70;

// The message of every verdict and of the two built-in checks.
constexpr int kAmountBox = kVerdictNotNumber, kDateBox = kVerdictNotDate, kTooLargeBox = kVerdictTooLarge;
// The two numbers that close an entry are count, the lines shown, and text_lines, the leading ones
// that verdict_text repeats. For kBadCode they are 3 and 1, so the Alt+H hint and the key prompt
// stay out of the one-line text. kNoTcc and kNoFileType have no entry here: a program that returns
// them needs boxes of its own, or the field is just edited again.
const VerdictBox kVerdictBoxes[] = {
    {kAmountBox, {5, 5, 20, 4}, {{2, 2, "Not a valid number."}, {3, 4, "< PRESS ANY KEY >"}}, 2, 1},
    {kTooLargeBox,
     {5, 5, 40, 4},
     {{2, 1, "The amount is too large for its field."},
      {2, 2, "From -999,999.99 to 9,999,999.99 only."},
      {2, 4, "          < PRESS ANY KEY >"}},
     3, 2},
    {kDateBox,
     {30, 4, 36, 4},
     {{2, 1, "Invalid date: number-number-number"},
      {2, 2, "          or: number/number/number"},
      {2, 3, "          or: 123456"},
      {6, 4, "       < PRESS ANY KEY >"}},
     4, 3},
    {kOnlyX, {25, 2, 30, 5}, {{2, 2, "Please enter  X (or x) only."}, {2, 4, "   < PRESS ANY KEY >"}}, 2, 1},
    {kBadEinFormat,
     {30, 2, 20, 4},
     {{2, 1, "Invalid Format EIN"}, {2, 2, "  EIN: 00-0000000"}, {2, 4, " < PRESS ANY KEY >"}},
     3, 2},
    {kBadEin,
     {20, 2, 41, 4},
     {{2, 1, "            Invalid EIN"},
      {2, 2, "CHECK FIRST TWO DIGITS OF EMPLOYER IDN."},
      {2, 4, "          < PRESS ANY KEY >"}},
     3, 2},
    {kBadSsnFormat,
     {30, 2, 20, 4},
     {{2, 1, "Invalid Format SSN"}, {2, 2, " SSN: 000-00-0000"}, {2, 4, " < PRESS ANY KEY >"}},
     3, 2},
    {kBadSsn,
     {16, 2, 49, 4},
     {{2, 1, "            Invalid SSN"},
      {2, 2, "CHECK FIRST THREE DIGITS OF SOCIAL SECURITY NO."},
      {2, 4, "          < PRESS ANY KEY >"}},
     3, 2},
    {kBadIdn,
     {16, 2, 49, 4},
     {{2, 1, "Your entry does not fit the category of a"},
      {2, 2, "social security number or other idn."},
      {2, 4, "          < PRESS ANY KEY >"}},
     3, 2},
    {kBadCode,
     {16, 2, 52, 4},
     {{2, 1, "            Invalid Code Entered"},
      {2, 2, "Press Alt+H to access help file with code listings"},
      {2, 4, "             < PRESS ANY KEY >"}},
     3, 1},
    {kNeedCode,
     {6, 2, 68, 4},
     {{2, 1, "There MUST be a code entered to reference the gross amount listed."},
      {2, 2, "       Press Alt+H to access help file with code listings"},
      {2, 4, "                     < PRESS ANY KEY >"}},
     3, 1},
    {kNeedEntry,
     {2, 2, 76, 4},
     {{2, 1, "There MUST be an entry at this field to reference the gross amount listed."},
      {2, 2, "            Press Alt+H to access help file with code listings"},
      {2, 4, "                          < PRESS ANY KEY >"}},
     3, 1},
    {kExemptionWithRate,
     {20, 2, 39, 4},
     {{2, 1, "The tax rate listed is greater than 0."},
      {2, 2, "Your exemption code should be 0 here."},
      {2, 4, "        < PRESS ANY KEY >"}},
     3, 2},
    {kAllowanceCode,
     {16, 2, 51, 4},
     {{2, 1, "Allowance amounts valid for income code 15 only."}, {2, 4, "             < PRESS ANY KEY >"}},
     2, 1},
    {kTwoMethods, {28, 2, 25, 4}, {{2, 2, "You entered TWO methods"}, {2, 4, "   < PRESS ANY KEY >"}}, 2, 1},
    {kTwoBoxes, {29, 2, 22, 4}, {{2, 2, "You marked TWO boxes"}, {2, 4, " < PRESS ANY KEY >"}}, 2, 1},
};

// A program's own list replaces the shared one for hook verdicts, with no fallback to it;
// otherwise verdicts_with_box may narrow the shared list. The editor's checks have negative
// numbers and pass both filters, which is why form_edit can dereference their result without a
// null test.
const VerdictBox* box_for(const FormEngine& engine, int verdict) {
    // A program's own boxes stand for the hook's verdicts; the built-in checks keep theirs.
    if (engine.boxes && verdict > 0) {
        for (int i = 0; i < engine.box_count; ++i)
            if (engine.boxes[i].verdict == verdict) return &engine.boxes[i];
        return nullptr;
    }
    if (verdict > 0 && engine.verdicts_with_box) {
        bool listed = false;
        for (const int* v = engine.verdicts_with_box; *v; ++v) listed |= *v == verdict;
        if (!listed) return nullptr;
    }
    for (const VerdictBox& b : kVerdictBoxes)
        if (b.verdict == verdict) return &b;
    return nullptr;
}

// Mode 7 is the PC's monochrome text mode, where the colours of the field table are not used.
bool mono() { return toolkit().video.mode == 7; }

// Background in the high four bits, foreground in the low four: foreground 0 on background 3 gives
// 0x30.
std::uint8_t colour(int fg, int bg) { return std::uint8_t((bg & 0x0F) << 4 | (fg & 0x0F)); }

// Bit 0x08 brightens the foreground, so a normal 0x07 becomes 0x0F.
std::uint8_t resting_attr() { return std::uint8_t(toolkit().video.normal | 0x08); }

std::uint8_t edit_attr(const FieldDef& f) { return mono() ? kMonoHighlight : colour(f.edit_fg, f.edit_bg); }

// A prompt of 4 characters at column 5 fills 5 to 8, column 9 stays free and the field starts at
// 10.
int field_col(const FieldDef& f) { return f.column + int(std::strlen(f.prompt)) + 1; }

// Bounded by the width, so a buffer that lacks its NUL is not read past the field.
std::string_view field_text(const FieldDef& f) { return {f.buffer, strnlen(f.buffer, std::size_t(f.width))}; }

// Puts the shared attribute back, so a caller's colour survives the write.
void write_at(int col, int row, std::string_view text, std::uint8_t attr) {
    std::uint8_t saved = toolkit().video.attr;
    toolkit().video.attr = attr;
    win_write(col, row, text);
    toolkit().video.attr = saved;
}

// Blanks the whole width first because the new text can be shorter: 12-31-97 becomes 123197 and
// would leave two old characters behind.
void redraw_resting(const FieldDef& f) {
    win_blank(field_col(f), f.row, f.width, resting_attr());
    write_at(field_col(f), f.row, field_text(f), resting_attr());
}

// The frame goes first, since its side rows are full 80-column strings of blanks that would wipe
// out prompts and fields. The loop counts in the shared cur_field, which ends up equal to count.
void draw_page(const FieldDef* table, int count) {
    std::uint8_t frame = mono() ? toolkit().video.normal : kFrameColour;
    std::string top(80, char(0xC4)), side(80, ' ');
    top.front() = char(0xD6), top.back() = char(0xB7);
    side.front() = char(0xBA), side.back() = char(0xBA);
    write_at(1, 1, top, frame);
    for (int r = 2; r <= 24; ++r) write_at(1, r, side, frame);
    for (toolkit().ed.cur_field = 0; toolkit().ed.cur_field < count; ++toolkit().ed.cur_field) {
        const FieldDef& f = table[toolkit().ed.cur_field];
        std::uint8_t prompt = mono() ? toolkit().video.normal : colour(f.prompt_fg, f.prompt_bg);
        if (f.kind == FieldKind::Title) prompt = std::uint8_t(toolkit().video.normal | 0x08);
        bool status = f.kind == FieldKind::Status;
        if (status) {
            prompt = mono() ? kMonoHighlight : kStatusColour;
            win_blank(f.column, f.row, f.width, prompt);
        }
        write_at(f.column, f.row, f.prompt, prompt);
        if (f.width <= 0) continue;
        if (status) {
            write_at(field_col(f), f.row, field_text(f), edit_attr(f));
        } else {
            // An empty field is filled in the buffer itself, not just on screen, and takes width +
            // 1 bytes with the NUL. Code that reads the buffers must therefore take a leading
            // underscore as blank, as is_blank does.
            if (f.buffer[0] == '\0') std::memset(f.buffer, '_', std::size_t(f.width)), f.buffer[f.width] = '\0';
            write_at(field_col(f), f.row, field_text(f), resting_attr());
        }
    }
}

// Relies on moved_up as line_edit left it for this field, to choose the direction of the hold.
void show_box(const VerdictBox& b, FormCursor& cursor) {
    MsgBox box = b.box;
    box.raw_key = b.raw_key;
    msg_box(box, b.lines, b.count);
    // The cursor stays on the field: the key that ended it brings it back.
    if (!b.hold_unless_up || toolkit().ed.moved_up == 0) {
        cursor.hold(toolkit().ed.moved_up != 0);
        toolkit().ed.cur_field = cursor.field();
    }
}

}  // namespace

// Searches the shared boxes only, never an engine's own. Trimming removes the blanks that centre a
// line: kBadEin gives "Invalid EIN CHECK FIRST TWO DIGITS OF EMPLOYER IDN."
std::string verdict_text(int verdict) {
    std::string text;
    for (const VerdictBox& b : kVerdictBoxes) {
        if (b.verdict != verdict) continue;
        for (int i = 0; i < b.text_lines; ++i) {
            if (!text.empty()) text += ' ';
            text += trim_blanks(b.lines[i].text);
        }
    }
    return text;
}

// Does nothing without a shared state or outside line_edit, when typing is null. It clears typing
// before it touches the buffer, so a second call finds no field. No hook runs and no box appears.
void form_settle_typing(const FormEngine& engine) {
    if (!engine.state) return;
    const FieldDef* f = engine.state->typing;
    if (!f) return;
    engine.state->typing = nullptr;
    if (f->kind == FieldKind::ReadOnly) return;
    // As leaving the field would: a valid amount gets its format, a valid date its six digits.
    if (f->width == 10) fmt_amount(f->buffer);  // leaves a text that is no amount as it is
    if (f->width == 8 && f->kind != FieldKind::NotDate && engine.date_check) date_normalize(f->buffer);
}

int form_edit(const FormEngine& engine, const FieldDef* table, int start_mode) {
    std::uint8_t saved_attr = toolkit().video.attr;
    FormEditState own;
    FormEditState& state = engine.state ? *engine.state : own;
    state.typing = nullptr;
    state.told.clear();
    win_clear();
    // The scan stops at the entry with column 0 or once count passes the limit, so a table without
    // an end mark is refused instead of being read on and on.
    int count = 0;
    while (count <= kMaxFieldEntries && table[count].column != 0) ++count;
    if (count > kMaxFieldEntries) {
        win_clear();
        return 1;
    }
    draw_page(table, count);

    FormCursor cursor(table, count);
    if (!cursor.start(start_mode, toolkit().ed.resume_field, toolkit().ed.resume_field_alt)) {
        toolkit().video.attr = saved_attr;
        return 1;  // a table without a cursor stop cannot be edited
    }
    // draw_page left cur_field at count; the hook takes its index from here.
    toolkit().ed.cur_field = cursor.field();

    for (;;) {
        const int here = cursor.field();
        const FieldDef& f = table[here];
        win_gotoxy(field_col(f), f.row);
        const bool read_only = f.kind == FieldKind::ReadOnly;
        state.typing = &f;
        // The rule is shared toolkit state, so the engine's choice holds for this one line_edit
        // call and not for the hook or the boxes.
        const UnderscoreRule caller_rule = toolkit().underscore_rule;
        toolkit().underscore_rule = engine.underscores;
        int key = line_edit(f.buffer, f.width, 0, edit_attr(f), read_only, &toolkit().ed.moved_up);
        toolkit().underscore_rule = caller_rule;
        state.typing = nullptr;

        // The built-in checks judge what the user typed: a read-only field holds a computed value
        // that passing over it must never change (a total wider than an amount slot included).
        // A text that is not a number, or an amount too large for the field, is kept as typed
        // for correcting; the totals never count it as another figure.
        if (f.width == 10 && !read_only) {
            if (!is_number(field_text(f)))
                show_box(*box_for(engine, kAmountBox), cursor);
            else if (fmt_amount(f.buffer))
                redraw_resting(f);
            else
                show_box(*box_for(engine, kTooLargeBox), cursor);
        }
        if (f.width == 8 && f.kind != FieldKind::NotDate && engine.date_check && !read_only) {
            // date_check wants separators, so a date already reduced to six digits, such as 010297
            // on a second visit, would fail it; the length test lets it through.
            if (!date_check(field_text(f)) && std::strlen(f.buffer) != 6) show_box(*box_for(engine, kDateBox), cursor);
            date_normalize(f.buffer);
            redraw_resting(f);
        }
        // Without a hook the field is accepted and redrawn. The hook also runs when a check above
        // has shown its box.
        int verdict = engine.hook ? engine.hook(table, f.buffer, f.width, toolkit().ed.cur_field) : kAcceptRedraw;
        if (verdict == kAcceptRedraw) {
            redraw_resting(f);
        } else if (verdict != kAccept) {
            const VerdictBox* b = box_for(engine, verdict);
            // The continue skips cursor.apply: the key that ended the field is dropped and typing
            // resumes where the cursor stands.
            if (!b) {
                if (verdict == kBellRetry) bell();
                continue;
            }
            show_box(*b, cursor);
        }
        if (!state.told.empty()) {
            box_total_too_large(state.told);
            state.told.clear();
        }

        // Only into an amount the user may type: computed totals keep their figures. Without a
        // result yet there is nothing to paste: the field keeps its value.
        if (key == kScanAltP && f.width == 10 && !read_only && toolkit().ed.calc_result[0] != '\0')
            std::snprintf(f.buffer, 11, "%.10s", toolkit().ed.calc_result);
        // Must follow the boxes, because apply starts from the position a hold has set. It gets
        // `here` as well, for Alt+P, which returns to the edited field whatever the hold did.
        int ends = cursor.apply(key, here);
        toolkit().ed.cur_field = cursor.field();
        if (ends) {
            toolkit().video.attr = saved_attr;
            return ends;
        }
    }
}

// Pages count from 0 and page_count must be above 0 for the remainder. With 3 pages, Enter on page
// 2 gives (2 + 1) % 3 = 0; Up on page 0 stays there but still returns 4, so the cursor starts on
// that page's last field.
int form_page_key(int key, int& page, int page_count) {
    switch (key) {
    case kKeyEnter:
    case kScanDown:
    case kScanPgDn: page = (page + 1) % page_count; return 0;
    case kScanUp:
    case kScanPgUp:
        page = page > 0 ? page - 1 : 0;
        return 4;
    default: return -1;
    }
}
