// The one-line text editor: a model of the text and cursor that takes one key at a time, and the
// painter that runs it in the current window.
#pragma once

#include <cstdint>
#include <string>

// How line_edit treats underscores in a buffer at the start of an edit: every one removed, or
// only a buffer made of underscores alone taken as empty.
enum class UnderscoreRule { RemoveAll, OnlyWhenAll };

// What a key changed, for the painter to show.
enum class LineEditShow : std::uint8_t {
    Nothing,
    Left,       // the cursor moved one place left
    Right,      // ... one place right
    Home,       // ... to the start of the field
    End,        // the text right of the cursor was passed over: it is written and the cursor follows
    Backspace,  // the character left of the cursor went: the cursor moves left, the rest is rewritten
    Delete,     // the character under the cursor went: the rest is rewritten
    Typed,      // a character was written at the cursor (in insert mode the rest moved right)
};

// What one key did.
struct LineEditOutcome {
    int end_key = 0;   // 0: the edit goes on; else the key it ends with (13, 27 or a scan code)
    int moved_up = -1; // 1: the field was left with Up; 0: with Down, Enter or by filling it; -1: no word
    bool filled = false;          // the typing filled the field: the edit ends as Enter, with a click
    bool bell = false;            // a character was refused: the field has no room
    bool insert_toggled = false;  // Ins switched between overtype and insert
    LineEditShow show = LineEditShow::Nothing;
};

// The text of a field of `width` characters as split at the cursor, and the rules of its keys.
// A display-only field changes nothing and only ends on its ending keys.
class LineEditModel {
public:
    LineEditModel(std::string text, int width, int cursor, bool display_only = false);
    // One key: ch the character code, scan the scan code of an extended key (ch 0).
    LineEditOutcome apply(std::uint8_t ch, std::uint8_t scan);
    // The text as stored in the field's buffer: at most width characters.
    std::string value() const;
    const std::string& left() const { return left_; }
    const std::string& right() const { return right_; }
    int cursor() const { return int(left_.size()); }
    bool insert() const { return insert_; }

private:
    std::string left_, right_;
    int width_;
    bool display_only_;
    bool insert_ = false;
};

// Edits buf (width + 1 bytes) in place at the hardware cursor of the current window and returns
// the key that ended the edit (13, 27 or a scan code). When moved_up is given it is set to 1 when
// the field is left with Up, to 0 when left with Down or Enter or filled, and kept otherwise.
int line_edit(char* buf, int width, int start, std::uint8_t attr, int display_only, int* moved_up = nullptr);

// The string operations of the editor, on NUL-terminated texts.
void str_take_front(std::string& dst, std::string& src, int n);
void str_take_back(std::string& dst, std::string& src, int n);
void str_mid(const std::string& src, std::string& dst, int start, int n);
void str_trim_right(std::string& text);
