// The file directory picker.
#pragma once

#include <cstdint>
#include <string>

// Number of ordinary files in the current directory matching a DOS wild-card pattern.
int file_count(const char* pattern);
// Lists the matching files in the current window and lets the user choose one; its base name goes
// to out (13 bytes), an empty text on Esc. 1 when there is nothing to choose from (out unchanged).
int file_pick(const char* pattern, char* out);
// Runs the choice on a list ended by a null pointer in the current window; the index chosen or -1.
int pick_list(const char* const* list);
// Index of the first place where pattern occurs in text, letters compared without case; or -1.
int str_find_nocase(const char* text, const char* pattern);

// What a key did to the choice, for the painter to show.
enum class PickShow : std::uint8_t {
    Nothing,
    Move,        // the highlight went from one shown entry to another
    ScrollUp,    // ... one entry down, the list scrolling up a row to show it
    ScrollDown,  // ... one entry up, the list scrolling down a row
    Redraw,      // the window shows another part of the list
};

struct PickOutcome {
    bool done = false;  // Enter or Esc ended the choice
    PickShow show = PickShow::Nothing;
};

// The choice on a list of n entries shown `rows` at a time in a window `width` columns wide: the
// entry chosen, the first one shown, and the beginning of a name typed so far.
class PickListModel {
public:
    PickListModel(const char* const* list, int rows, int width);
    PickOutcome apply(std::uint8_t ch, std::uint8_t scan);
    int count() const { return n_; }
    int selected() const { return sel_; }
    int top() const { return top_; }
    const std::string& typed() const { return prefix_; }

private:
    const char* const* list_;
    int n_ = 0, rows_, width_;
    int top_ = 0, sel_ = 0;
    std::string prefix_;
};
