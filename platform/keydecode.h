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
    // Where the decoder is between keys.
    enum class State : std::uint8_t {
        Ground,    // nothing pending
        Utf8,      // inside a multibyte UTF-8 character
        Esc,       // after ESC (or ESC ESC when meta_)
        Csi,       // after ESC [
        CsiLinux,  // after ESC [ [ (Linux console F1-F5)
        Mouse,     // the three raw bytes after ESC [ M
        Ss3,       // after ESC O
    };

    void emit(KeyEvent ev) { out_.push_back(ev); }
    void emit_scan(std::uint8_t scan) { out_.push_back(KeyEvent{0, scan}); }
    void ground(std::uint8_t byte);
    void esc_byte(std::uint8_t byte);
    void utf8_byte(std::uint8_t byte);
    void csi_byte(std::uint8_t byte);
    void ss3_byte(std::uint8_t byte);
    void finish_csi(std::uint8_t final_byte);
    void finish_ss3(std::uint8_t final_byte);
    // Gives pending input the meaning it has when nothing more follows, and clears it.
    void finish_sequence();
    // Pending input broken by a byte that does not belong to it: resolve it, then take the byte anew.
    void break_sequence(std::uint8_t byte);
    void reset();

    int esc_timeout_ms_;
    State state_ = State::Ground;
    bool meta_ = false;        // an extra ESC came before the sequence (Alt held with the key)
    bool malformed_ = false;   // the sequence broke its grammar: swallowed up to its final byte
    bool intermediate_ = false; // the sequence has intermediate bytes (20h-2Fh)
    std::string pending_;      // parameter bytes of the escape sequence being read
    char32_t code_point_ = 0;  // UTF-8: the bits gathered so far
    int need_ = 0;             // UTF-8 continuation bytes still to come; Mouse: raw bytes still to come
    std::uint8_t next_lo_ = 0x80, next_hi_ = 0xBF; // UTF-8: the range of the next continuation byte
    std::int64_t last_byte_ms_ = 0; // when the last pending byte arrived
    std::deque<KeyEvent> out_;
};
