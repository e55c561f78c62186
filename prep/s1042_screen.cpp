// The Forms 1042-S entry screen.

#include "prep/s1042_screen.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "returns/checks.h"
#include "prep/hook.h"
#include "forms/page.h"
#include "returns/compute.h"
#include "returns/records.h"
#include "prep/return_file.h"
#include "returns/current_return.h"
#include "toolkit/form_status.h"
#include "toolkit/line_edit.h"
#include "toolkit/menu.h"
#include "toolkit/msgbox.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"
#include "prep/prep_context.h"

namespace {

// Each code is also the letter stored with its row in kMenu1042S, and form_menu switches on the
// same values, so a new command needs an entry here, a row there and a case in the switch.
enum FormMenuCode { kAdd = 'A', kDelete = 'D', kPrint = 'P', kSearch = 'S' };

const MenuItem kMenu1042S[] = {
    {"Add another form to this file  ", nullptr, kAdd},
    {"Delete this form from file     ", nullptr, kDelete},
    {"Print this form                ", nullptr, kPrint},
    {"Search by recipient name       ", nullptr, kSearch},
    {"", nullptr, 0},
};

// Fields are bound to the buffers inside ctx.rec.r1042s and ctx.s1042, not to one form's text.
// That is why one page serves for every form: reading another record into the same place changes
// what the page shows. Buffers that moved to another address would leave the page pointing at the
// old ones.
std::vector<FieldDef> build_page(PrepContext& ctx) {
    Record1042S& r = ctx.rec.r1042s;
    S1042ScreenState& s = ctx.s1042;
    PageBuilder b;
    b.status_label(5, 1, "PGDN for next form in file...PGUP for last form..")
        .status(61, 1, s.status_prompt, s.form_pos_text, 4)
        .status(72, 1, "of", s.form_count_text, 4)
        .input(50, 2, "[", r.void_x, 1)
        .input(54, 2, "] Void  [", r.corrected_x, 1)
        .label(66, 2, "] Corrected")
        .label(2, 3, "1042-S    FOREIGN PERSON'S U.S. SOURCE INCOME SUBJECT TO WITHHOLDING     1997", true)
        .label(2, 4, "   (a)       (b)         (c)        (d)     (e)   (f)     (g)       (h)")
        .label(2, 5, "  Income   Gross inc  Withholding Net inc   Tax  Exempt   Tax     Country")
        .label(2, 6, "   Code       paid    Allowances   (b-c)    rate  Code   Withheld   Code");
    struct Line {
        int row;
        const char* first;
        char *code, *gross, *allowances, *net, *rate, *exemption, *withheld, *country;
    } lines[] = {
        {7, "1  ", r.line1_income_code, r.line1_gross, r.line1_allowances, r.line1_net_income, r.line1_tax_rate,
         r.line1_exemption_code, r.line1_tax_withheld, r.line1_country_code},
        {8, "2  ", r.line2_income_code, r.line2_gross, r.line2_allowances, r.line2_net_income, r.line2_tax_rate,
         r.line2_exemption_code, r.line2_tax_withheld, r.line2_country_code},
    };
    for (const Line& l : lines) {
        b.input(2, l.row, l.first, l.code, 2)
            .input(11, l.row, "", l.gross, 10)
            .input(22, l.row, "", l.allowances, 10)
            .read_only(33, l.row, "", l.net, 10)
            .input(46, l.row, "", l.rate, 2)
            .input(52, l.row, "", l.exemption, 1)
            .input(58, l.row, "", l.withheld, 10)
            .input(70, l.row, "", l.country, 2);
    }
    // The totals, like net income in column (d), are read-only: they are derived figures, brought
    // up to date when write_on_screen recomputes the lines before storing the record.
    b.read_only(2, 9, "3  Total ", r.total_gross, 10)
        .read_only(22, 9, "", r.total_allowances, 10)
        .read_only(33, 9, "", r.total_net_income, 10)
        .read_only(58, 9, "", r.total_tax_withheld, 10)
        .input(2, 10, "4  Recipient code", r.recipient_code, 2)
        .input(26, 10, "5 Recipient's IDN ", r.recipient_idn, 11)
        .label(56, 10, " (if any)")
        .input(2, 11, "6  Account number (optional)", r.account_number, 11)
        .input(2, 12, "7  Recipient's Name", r.recipient_first_name, 17)
        .input(40, 12, "(first)  ", r.recipient_last_name, 17)
        .label(68, 12, "(last)")
        .input(2, 13, "   Street address  ", r.recipient_street, 40)
        .input(2, 14, "   City            ", r.recipient_city, 25)
        .input(2, 15, "   or Province     ", r.recipient_province, 15)
        .input(38, 15, "State", r.recipient_state, 2)
        .input(47, 15, "Postal code", r.recipient_postal_code, 9)
        .label(2, 16, "8  Recipient's country of residence for tax purposes:")
        .input(4, 17, "", r.recipient_country, 20)
        .input(27, 17, "Check if awaiting Form W-8 for this recipient", r.awaiting_w8_x, 1)
        .input(2, 18, "9  Withholding Agent", r.agent_name, 35)
        .input(2, 19, "   Street address   ", r.agent_street, 35)
        .input(2, 20, "   City             ", r.agent_city, 20)
        .input(45, 20, "State", r.agent_state, 2)
        .input(54, 20, "ZIP", r.agent_zip, 9)
        .input(2, 21, "10 Agent's IDN     ", r.agent_idn, 11)
        .label(53, 21, "11 If dif from w/h agent:")
        .input(2, 22, "   Payer's name ", r.payer_name, 33)
        .input(54, 22, "Payer's IDN ", r.payer_idn, 11)
        .input(2, 23, "12 State income tax withheld", r.state_tax_withheld, 10)
        .input(42, 23, "13 Payer's state tax no ", r.payer_state_tax_no, 11)
        .input(2, 24, "14 Name of state", r.state_name, 22);
    return b.finish();
}

// The size comes from the array type, so a pointer is rejected at compile time. Text that is too
// long is cut to N - 1 characters and still ends in a zero byte: "FOUND" into a char[5] gives
// "FOUN".
template <std::size_t N>
void copy_slot(char (&to)[N], const char* from) {
    std::snprintf(to, N, "%s", from);
}

// The two status fields serve both walks: form number and form count in the file, or match number
// and match count while browse_matches runs.
void show_position(PrepContext& ctx, int pos, int count) {
    // Both lie in 0..9999 (the count is kept in that range when a return is read).
    std::snprintf(ctx.s1042.form_pos_text, sizeof ctx.s1042.form_pos_text, "%d", std::clamp(pos, 0, 9999));
    std::snprintf(ctx.s1042.form_count_text, sizeof ctx.s1042.form_count_text, "%d",
                  std::clamp(count, 0, 9999));
}

// Touches the status line and the record number but reads no record. When a clear or a read
// follows, as in read_current, the number set here is replaced along with the rest of the record.
void show_current(PrepContext& ctx) {
    show_position(ctx, ctx.s1042.current, ctx.rec.r1042.form_count);
    std::snprintf(ctx.rec.r1042s.record_number, sizeof ctx.rec.r1042s.record_number, "%d", ctx.s1042.current);
}

// Clearing first keeps the names and amounts of the previous form from lingering if the read
// delivers nothing. on_screen must follow, because write_on_screen stores to that slot and not to
// current.
void read_current(PrepContext& ctx) {
    s1042_clear(ctx);
    s1042_read(ctx, ctx.s1042.current);
    ctx.s1042.on_screen = ctx.s1042.current;
}

// The record on screen is recomputed and written back to its slot.
void write_on_screen(PrepContext& ctx, bool tell = true) {
    // Recomputing comes before the write so that the slot holds totals that agree with the lines
    // as typed.
    const std::string told = s1042_lines_recompute(ctx.rec.r1042s);
    if (tell) box_total_too_large(told);
    // on_screen is the slot the record in memory came from. It differs from current while search
    // matches are browsed; writing to current then would put a match over another form.
    s1042_write(ctx, ctx.s1042.on_screen);
}

int edit_from_line1(PrepContext& ctx) {
    toolkit().ed.resume_field_alt = kLine1IncomeCodeIndex;
    return form_edit(ctx.engine, form1042s_page(ctx), 2);
}

// Calling an empty std::function throws, so a command the caller did not supply simply does
// nothing.
void run_command(const std::function<void()>& command) {
    if (command) command();
}

// The field is noted before the action runs, since the action may use the editor itself and change
// cur_field. The record is neither written nor read again, so what was typed stays as it was.
int resume_after(PrepContext& ctx, const std::function<void()>& action) {
    toolkit().ed.resume_field_alt = toolkit().ed.cur_field;
    run_command(action);
    return form_edit(ctx.engine, form1042s_page(ctx), 2);
}

void help_1042s() { help_f1042s(1); }

// The record on screen must already be in its slot: summing up reads the forms from the file,
// leaves the last one counted in memory and closes the file.
void leave_screen(PrepContext& ctx) {
    // Seven bytes are the six characters and the zero byte. The two trailing spaces bring the
    // label to the length of "1042-S", which s1042_screen copies the same way.
    std::memcpy(toolkit().ed.form_label, "1042  ", 7);
    box_total_too_large(form1042s_summarize(ctx));
    ctx.current.form1042_active = true;
    ctx.current.s1042_active = false;
}

// Needs at least one match, which s1042_search guarantees when it returns true. Moves on_screen
// among the found slots and leaves current alone, so form_menu can go back to the form the search
// started from.
void browse_matches(PrepContext& ctx) {
    S1042ScreenState& s = ctx.s1042;
    copy_slot(s.status_prompt, "FOUND");
    s.match_pos = 1;
    show_position(ctx, s.match_pos, int(s.matches.size()));
    s1042_read(ctx, s.matches[0]);
    s.on_screen = s.matches[0];
    int key = edit_from_line1(ctx);
    for (;;) {
        bool step = true;
        switch (key) {
        case kKeyEsc: write_on_screen(ctx); return;
        case kScanPgDn:
            write_on_screen(ctx);
            // match_pos counts from 1, so before the increment it is already the index of the next
            // match. With matches 4, 9 and 12 at position 1, matches[1] gives slot 9 and the
            // position becomes 2. At the last match nothing new is read.
            if (s.match_pos < int(s.matches.size()))
                s1042_read(ctx, s.on_screen = s.matches[std::size_t(s.match_pos++)]);
            break;
        case kScanPgUp:
            write_on_screen(ctx);
            // Steps back first, then turns the position into an index: from position 3 it becomes
            // 2, and matches[1] is read.
            if (s.match_pos > 1) s1042_read(ctx, s.on_screen = s.matches[std::size_t(--s.match_pos - 1)]);
            break;
        case kScanAltC:
            key = resume_after(ctx, ctx.s1042.commands.calculator);
            // resume_after has already edited the form again and returned a new key. Another edit
            // below would lose that key before the switch saw it.
            step = false;
            break;
        default: break;
        }
        show_position(ctx, s.match_pos, int(s.matches.size()));
        if (step) key = edit_from_line1(ctx);
    }
}

// Add: a new empty form after the last, with the agent of the return. At 9,999 forms the file
// cannot take another: the addition is refused and nothing changes.
bool add_form(PrepContext& ctx) {
    Record1042& f = ctx.rec.r1042;
    if (f.form_count >= kMaxForms1042S) {
        msg_box({14, 8, 52, 4}, {{2, 1, "This file already holds 9999 forms 1042-S, the most"},
                                 {2, 2, "one file can hold.  Start another file for more."},
                                 {2, 4, "               < PRESS ANY KEY >"}});
        return false;
    }
    // The form being left is stored while on_screen still names its slot; the clear below empties
    // the record in memory.
    write_on_screen(ctx);
    f.form_count = std::int16_t(f.form_count + 1);
    ctx.s1042.current = f.form_count;
    show_current(ctx);
    s1042_clear(ctx);
    // Set again because s1042_clear has just wiped the number that show_current stored.
    std::snprintf(ctx.rec.r1042s.record_number, sizeof ctx.rec.r1042s.record_number, "%d", ctx.s1042.current);
    Record1042S& r = ctx.rec.r1042s;
    // Agent name, street, city and number come from Form 1042, while state and ZIP are those
    // s1042_clear keeps from the form just left. The sizes are those of the 1042-S fields, so the
    // Form 1042 fields must be at least as long.
    std::memcpy(r.agent_name, f.agent_name, sizeof r.agent_name);
    std::memcpy(r.agent_street, f.agent_street, sizeof r.agent_street);
    std::memcpy(r.agent_city, f.agent_city, sizeof r.agent_city);
    std::memcpy(r.agent_idn, f.agent_idn, sizeof r.agent_idn);
    // The new form exists in memory alone until the next write_on_screen puts it in this slot.
    ctx.s1042.on_screen = ctx.s1042.current;
    return true;
}

// The form menu; false when the screen must be left (its last form was deleted).
bool form_menu(PrepContext& ctx, const char* name) {
    S1042ScreenState& s = ctx.s1042;
    Record1042& f = ctx.rec.r1042;
    int choice = menu_popup(kMenu1042S, 10, 5, toolkit().video.normal, toolkit().video.reverse);
    bool read_again = true;
    switch (choice) {
    case kAdd:
        add_form(ctx);
        // A new form is not in the file yet, so reading its slot would lose the agent just filled
        // in. When the addition is refused, the form on screen has not been written either, and a
        // read would undo its typing.
        read_again = false;
        break;
    case kDelete:
        if (s1042_delete(ctx, s.current)) {
            // Leaving closes the .J97 file, which has to happen before it is removed: some systems
            // refuse to delete an open file.
            leave_screen(ctx);
            std::remove(data_file_name(name, ".J97").c_str());
            return false;
        }
        break;
    case kPrint:
        // Stored first because the record is read back from its slot after the command, which may
        // have used the record in memory for something else.
        s1042_write(ctx, s.on_screen);
        run_command(ctx.s1042.commands.print_this_form);
        break;
    case kSearch:
        // The search reads names from the file, so a name just typed is found only once it has
        // been written.
        write_on_screen(ctx);
        if (s1042_search(ctx)) browse_matches(ctx);
        break;
    default: read_again = false; break;
    }
    copy_slot(s.status_prompt, "Form #");
    // Deleting the last form leaves current past the end: at form 5 of 5 the count drops to 4 and
    // current follows. Deleting form 3 of 5 keeps current at 3, now the former form 4.
    if (s.current > 1 && s.current > f.form_count) --s.current;
    show_current(ctx);
    if (read_again) read_current(ctx);
    return true;
}

}  // namespace

// Built on first use and kept in ctx. The returned pointer stays good as long as the vector is not
// changed.
const FieldDef* form1042s_page(PrepContext& ctx) {
    if (ctx.s1042_page.empty()) ctx.s1042_page = build_page(ctx);
    return ctx.s1042_page.data();
}

// Expects k from 1 to the form count. Deleting 2 of 5 moves records 3 to 5 into slots 2 to 4,
// empties slot 5 and sets the count to 4. The record in memory may then be the last one moved, so
// the caller must read again. Returns true when no form is left.
bool s1042_delete(PrepContext& ctx, int k) {
    Record1042& f = ctx.rec.r1042;
    if (k < f.form_count) s1042_move_down(ctx, k + 1, f.form_count);
    // The vacated last slot gets zero bytes; the file is never shortened.
    s1042_write_from(ctx, f.form_count, Record1042S{});
    if (f.form_count > 0) f.form_count = std::int16_t(f.form_count - 1);
    return f.form_count == 0;
}

// Finds the phrase anywhere in the name, ignoring case: "smith" matches "Goldsmith". A blank name
// does not match even an empty phrase, whereas an empty phrase matches any other name.
bool s1042_name_matches(std::string_view name, std::string_view phrase) {
    if (is_blank(name)) return false;
    // toupper is undefined for negative values other than EOF, and a plain char above 127 can be
    // negative, hence the cast.
    auto up = [](char c) { return std::toupper(static_cast<unsigned char>(c)); };
    auto hit = std::search(name.begin(), name.end(), phrase.begin(), phrase.end(),
                           [&](char a, char b) { return up(a) == up(b); });
    return hit != name.end() || phrase.empty();
}

bool s1042_search(PrepContext& ctx) {
    S1042ScreenState& s = ctx.s1042;
    int h = win_open(20, 8, 44, 3, kFrameSingle, "", toolkit().video.normal, toolkit().video.reverse);
    win_puts(h, 1, 1, " Search phrase for recipient last name:");
    win_show(h);
    win_gotoxy(2, 2);
    std::memset(s.phrase, 0, sizeof s.phrase);
    int key = line_edit(s.phrase, 32, 0, toolkit().video.normal, 0);
    // Closed before the key is looked at, so that Esc and a completed phrase both leave no window
    // behind.
    win_close(h);
    if (key == kKeyEsc) return false;
    s.matches.clear();
    s1042_for_each(ctx, ctx.rec.r1042.form_count, [&s](int j, const Record1042S& other) {
        if (s1042_name_matches(slot_text(other.recipient_last_name), s.phrase)) s.matches.push_back(j);
        // Returning false ends the pass, so the list stops at kMaxMatches and later matches are
        // not offered.
        return int(s.matches.size()) < kMaxMatches;
    });
    if (!s.matches.empty()) return true;
    msg_box({10, 8, 44, 4, "", false}, {{1, 2, "Search phrase for recipient name not found."},
                                        {1, 3, "        << Press any Key >>"}});
    return false;
}

void s1042_screen(PrepContext& ctx, const char* name, const S1042Commands& commands) {
    S1042ScreenState& s = ctx.s1042;
    Record1042& f = ctx.rec.r1042;
    // Resets positions, matches and texts from an earlier visit. The commands must be assigned
    // after this, or they would be wiped too.
    s = S1042ScreenState{};
    s.commands = commands;
    ctx.current.s1042_active = true;
    ctx.current.form1042_active = false;
    copy_slot(ctx.rec.r1042s.record_number, "1");
    if (!s1042_open(ctx, name)) {
        box_disk_error();
        ctx.current.form1042_active = true;
        ctx.current.s1042_active = false;
        return;
    }
    if (f.form_count != 0) {
        s1042_clear(ctx);
        s1042_read(ctx, 1);
    } else {
        // The first form of the file starts empty: the record in memory may still hold a form
        // that was deleted.
        ctx.rec.r1042s = Record1042S{};
        copy_slot(ctx.rec.r1042s.record_number, "1");
        // The form counts from now on, though its slot is first written when the user pages,
        // leaves or picks a command that stores it.
        f.form_count = 1;
    }
    s.current = s.on_screen = 1;
    show_position(ctx, s.current, f.form_count);
    // Stays valid through the loop because reads and clears overwrite this same object; the check
    // at Esc therefore sees whichever form is on screen.
    Record1042S& r = ctx.rec.r1042s;
    s1042_take_agent(r, f);
    std::memcpy(toolkit().ed.form_label, "1042-S", 7);

    int key = edit_from_line1(ctx);
    for (;;) {
        switch (key) {
        case kScanPgDn:
            write_on_screen(ctx);
            // At the last form PgDn stores the record and stays there; adding a form is left to
            // the menu.
            if (s.current < f.form_count) {
                ++s.current;
                show_current(ctx);
                read_current(ctx);
            }
            key = edit_from_line1(ctx);
            break;
        case kScanPgUp:
            write_on_screen(ctx);
            if (s.current > 1) --s.current;
            show_current(ctx);
            read_current(ctx);
            key = form_edit(ctx.engine, form1042s_page(ctx), 4);
            break;
        case kKeyEsc:
            toolkit().ed.resume_field_alt = toolkit().ed.cur_field;
            // Equal codes keep the user on the form, back in the field where Esc was pressed, with
            // nothing written yet.
            if (s1042_same_codes(r)) {
                msg_box({2, 2, 52, 5, "", false}, {{2, 2, kSameCodesText[0]},
                                                   {2, 3, kSameCodesText[1]},
                                                   {2, 4, "             << PRESS ANY KEY >>"}});
                key = form_edit(ctx.engine, form1042s_page(ctx), 2);
                break;
            }
            write_on_screen(ctx);
            leave_screen(ctx);
            return;
        case kScanAltC: key = resume_after(ctx, ctx.s1042.commands.calculator); break;
        case kFormAltH: key = resume_after(ctx, help_1042s); break;
        case kScanAltM:
            toolkit().ed.resume_field_alt = toolkit().ed.cur_field;
            // On false, form_menu has already run leave_screen and removed the file, so there is
            // nothing left to write or close.
            if (!form_menu(ctx, name)) return;
            key = edit_from_line1(ctx);
            break;
        default: key = edit_from_line1(ctx); break;
        }
    }
}

void s1042_emergency_save(PrepContext& ctx) {
    // The form on screen is written before the forms are counted, so no typing is lost.
    if (s1042_is_open(ctx)) write_on_screen(ctx, false);  // an emergency end asks for no key
    // The returned message is dropped, since showing it would wait for a key. The file is closed
    // when this returns.
    form1042s_summarize(ctx);
}
