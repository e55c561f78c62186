// The headless host: a Host that runs a whole program inside a test. Keys come from a script;
// running out of keys while the program waits for one fails the test (it throws, it never hangs).
// The cells, cursor, bells and tones can be read back.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host.h"

struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the key script ran out while the program waited for a key") {}
};

class HeadlessHost : public Host {
public:
    explicit HeadlessHost(int mode = 3) : mode_(mode) {}

    int video_mode() const override { return mode_; }
    void present() override { ++presents; }
    KeyRead read_key(KeyEvent& out, bool wait) override;
    void bell() override { ++bells; }
    void tone(int freq_hz, int ms) override { tones.push_back({freq_hz, ms}); }
    void sleep_ms(int ms) override { clock_ms += ms; }
    std::int64_t now_ms() override { return clock_ms; }

    // Script building. Text: each character is an ordinary key ('\r' Enter, '\x1b' Esc).
    HeadlessHost& type(std::string_view text);
    HeadlessHost& key(std::uint8_t scan);       // an extended key by scan code
    HeadlessHost& alt(char letter);             // Alt+letter
    HeadlessHost& ctrl_c() { return type("\x03"); }
    HeadlessHost& terminate();                  // the terminal closes (SIGHUP/SIGTERM)
    // Time passes with no key: the next n polls find nothing (a wait for a key skips it), so a
    // key after it arrives in the middle of a long print.
    HeadlessHost& idle(int polls);
    std::size_t keys_left() const { return script_.size(); }

    // The screen as 25 lines of UTF-8 text (code page 437 shown as Unicode), and as 25 lines of
    // attributes in hex (two digits a cell).
    std::string dump_text() const;
    std::string dump_attrs() const;
    std::string row_text(int row) const;  // one 0-based row as UTF-8
    bool screen_contains(std::string_view utf8) const;

    int bells = 0;
    int presents = 0;
    struct Tone { int freq, ms; };
    std::vector<Tone> tones;
    std::int64_t clock_ms = 0;
    // How many times the program waited for a key, and, when record_screens is set, the screen
    // text at each of those waits (what the user saw when pressing each key).
    int key_waits = 0;
    // False: a poll (kbd_poll) never sees the scripted keys, as if each key were typed only once
    // the program waits for it; a print's pause and abort keys then take none of them.
    bool polls_see_keys = true;
    bool record_screens = false;
    std::vector<std::string> screens;
    struct Pos { int row, col; };  // 1-based cursor position at each recorded wait
    std::vector<Pos> cursors;

private:
    struct Item { bool terminate; KeyEvent ev; int idle = 0; };
    int mode_;
    std::deque<Item> script_;
};
