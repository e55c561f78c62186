// Keyboard, bell and tone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/host.h"

// Waits for a key: ch gets the character code; for an extended key (ch 0) scan gets the scan code,
// for an ordinary key scan is left as it was. Ctrl-C runs the break handler when one is installed.
void kbd_getkey(std::uint8_t& ch, std::uint8_t& scan);
// The same wait as a single raw key read: Ctrl-C is returned as character 3, no handler runs.
void kbd_getkey_raw(std::uint8_t& ch, std::uint8_t& scan);
// 0 when no key waits; else the character code, or 0x100 + scan code for an extended key.
int kbd_poll();
// What a poll returns for what a key read without waiting found: 0 for none, the key as kbd_poll
// gives it, and for a terminate request the program's terminate handler runs (it does not return).
int kbd_polled_key(KeyRead read, const KeyEvent& ev);

// The program's Ctrl-C/Break handler and its hang-up handler (terminal closed, shutdown), set by
// each program's main. Neither returns. With no break handler Ctrl-C is an ordinary (ignored)
// control key; with no terminate handler the program ends with status 0.
struct KbdHandlers {
    std::function<void()> on_break;
    std::function<void()> on_terminate;
    bool in_break = false;
    bool terminating = false;  // the program is terminating: no key will come, no box is shown
};

// The bell: character 7 on standard output.
void bell();
void beep_tone(int freq, int ms);
void beep_click();
