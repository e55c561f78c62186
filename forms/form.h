// The form engine: field tables and the generic form-page editor.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/line_edit.h"
#include "toolkit/msgbox.h"

// What an entry of a field table is, and so how the form editor treats it.
enum class FieldKind : std::uint8_t {
    Input,     // a field the user types in; with width 0 a plain prompt (title, label, rule line)
    NotDate,   // an input of width 8 that is no date: the date check passes it by
    ReadOnly,  // a cursor stop that cannot be changed (a computed total)
    Status,    // display only, in the status colours; the cursor does not stop on it
    Title,     // a prompt with no field, drawn bright
};

// One entry of a screen field table. A table ends with an entry whose column is 0.
struct FieldDef {
    std::int16_t column;     // where the prompt starts (1..80); 0 ends the table
    std::int16_t row;        // row of the prompt and the field
    const char* prompt;      // prompt text; the field starts one column after it
    char* buffer;            // width + 1 bytes
    std::int16_t width;      // 0: prompt-only entry
    std::int16_t prompt_fg;  // the prompt's colours
    std::int16_t prompt_bg;
    std::int16_t edit_fg;    // the field's colours while it is edited
    std::int16_t edit_bg;
    FieldKind kind = FieldKind::Input;
};

constexpr int kMaxFieldEntries = 999;

// The colour values of the tables.
constexpr std::int16_t kBlack = 0, kGreen = 2, kCyan = 3, kLightGrey = 7;

// Verdicts a field hook returns.
enum Verdict : int {
    kAccept = 0,
    kBellRetry = 1,
    kAcceptRedraw = 2,
    kNeedEntry = 102,        // a field must be filled when there is gross income
    kNeedCode = 103,         // a code must be entered for the gross amount
    kBadIdn = 104,
    kOnlyX = 105,
    kBadSsnFormat = 106,
    kBadSsn = 107,
    kBadEinFormat = 108,
    kBadEin = 109,
    kTwoMethods = 111,
    kTwoBoxes = 112,
    kNoTcc = 117,            // the Transmitter Control Code is missing
    kBadCode = 118,
    kAllowanceCode = 122,
    kNoFileType = 121,       // none of the four types of file is marked
    kExemptionWithRate = 123,
};

// The message box a verdict brings up. After its key the hold rule keeps the cursor on the field.
struct VerdictBox {
    int verdict;
    MsgBox box;
    MsgLine lines[4];
    int count;
    int text_lines = 0;            // the first lines, which say what is wrong (the rest ask for a key)
    bool raw_key = false;          // the key is read with a single raw read (no Ctrl-C/Break)
    bool hold_unless_up = false;   // the hold rule applies only when the field was not left with Up
};

// The editor's own checks: an amount that is not a number, a date that has no date's form.
// An amount too large (or too negative) for its field is refused with a message of its own.
constexpr int kVerdictNotNumber = -1, kVerdictNotDate = -2, kVerdictTooLarge = -3;

// What the message box of a verdict (or of an editor check) says, as one line: the lines that tell
// what is wrong, without the key prompt. Empty for a verdict that has no box.
std::string verdict_text(int verdict);

// The program's checks of a field the cursor leaves: (table, buffer, width, index) to a verdict.
using FieldHook = std::function<int(const FieldDef* table, char* buffer, int width, int index)>;

// What a program's editor brings: its hook, whether width-8 fields get the date check, which
// verdicts have a message box (the others re-edit the field silently), and how its line editor
// treats the underscores of an empty field.
// The field whose line editor is waiting for keys, while one is: an emergency end (Ctrl-Break, the
// terminal closing) interrupts it there.
struct FormEditState {
    const FieldDef* typing = nullptr;
    // What a hook's recomputation has to tell (a total too large for its field); the editor shows
    // it after the field's own verdict and empties it.
    std::string told;
};

struct FormEngine {
    FieldHook hook;
    bool date_check = true;
    const int* verdicts_with_box = nullptr;  // list ended by 0; null: every verdict of the table
    // The program's own message boxes, in place of the shared ones (count entries); null: shared.
    const VerdictBox* boxes = nullptr;
    int box_count = 0;
    UnderscoreRule underscores = UnderscoreRule::RemoveAll;
    // The program's editing state, which its hook and its emergency end share with the editor;
    // null: the editor keeps one of its own for each page, and nothing is left to settle.
    FormEditState* state = nullptr;
};

// Draws the page and edits it until a key ends the page; returns that key (114 for Alt+H).
int form_edit(const FormEngine& engine, const FieldDef* table, int start_mode);

constexpr int kFormAltH = 114;

// The page keys of a form of several pages, as form_edit returns them: Enter, Down and PgDn go to
// the next page (from the last, the first), Up and PgUp to the previous one (the first stays).
// Moves `page` and returns the mode the new page starts with (0: its first field, 4: its last), or
// -1 when the key is not a page key.
int form_page_key(int key, int& page, int page_count);

// True for an entry the cursor stops on.
inline bool is_stop(const FieldDef& f) { return f.width > 0 && f.kind != FieldKind::Status; }

// Gives the field being typed the form leaving it would give (an amount its "%7.2f" layout, a date
// its six digits), for a save that ends the program in the middle of the typing.
void form_settle_typing(const FormEngine& engine);
