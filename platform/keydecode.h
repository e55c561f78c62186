// The terminal key decoder: a pure state machine that turns the bytes a terminal sends, with the
// time they arrived, into PC keys (character codes and BIOS scan codes). It knows nothing of
// curses or file descriptors, so it is tested with tables of byte strings and fuzzed.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/host.h"

class KeyDecoder {
public:
    explicit KeyDecoder(int esc_timeout_ms = 25) : esc_timeout_ms_(esc_timeout_ms) {}

    // One byte from the terminal, received at now_ms.
    void feed(std::uint8_t byte, std::int64_t now_ms);
    // Resolves what is pending once its time has passed (a lone Esc, an unfinished sequence).
    void tick(std::int64_t now_ms);
    // The time at which tick() would resolve something pending, or -1 when nothing is pending.
    std::int64_t deadline() const;
    // Takes the next decoded key.
    bool pop(KeyEvent& out);

private:
    void emit(KeyEvent ev) { out_.push_back(ev); }
    void finish_sequence();

    int esc_timeout_ms_;
    std::string pending_;      // bytes of an escape sequence or UTF-8 character being read
    std::int64_t started_ = 0; // when the first pending byte arrived
    std::deque<KeyEvent> out_;
};
