// A terminal for end-to-end tests: runs a real program in a pseudo-terminal and keeps the screen it
// draws in a libvterm emulator, so a test can type keys and read back text, cursor and attributes as
// a user would see them in an xterm.
//
// Nothing here blocks without a bound: every wait takes a timeout, reads go through poll(), and the
// child's output is drained whenever the harness waits (also while it writes keys), so a child that
// produces a lot of output never stalls on a full pty.
//
// Keys with an Esc prefix: the programs read Esc followed within about 25 ms by a letter as Alt+letter.
// send() therefore keeps key_gap_ms (60 ms by default) between two writes whenever the new one begins
// with Esc or the previous one ended with Esc, draining output during the pause. Bytes given to one
// send() call go out in one write, so send("\x1bx") is Alt+X while send(keys::Esc); send("x") is
// Esc followed by X.
//
// Keys sent before the program has put the terminal into raw mode are echoed and line-buffered by the
// pty, so wait for the first screen (wait_for_text) before typing.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

// The bytes an xterm sends for the keys the programs use (normal cursor-key mode; the programs'
// key decoder also takes the SS3 forms of the cursor keys). Plain char arrays, so they join with
// std::string: keys::alt('m') + keys::Enter.
namespace keys {
inline constexpr char Esc[] = "\x1b";
inline constexpr char Enter[] = "\r";
inline constexpr char Tab[] = "\t";
inline constexpr char ShiftTab[] = "\x1b[Z";
inline constexpr char Backspace[] = "\x7f";
inline constexpr char Up[] = "\x1b[A";
inline constexpr char Down[] = "\x1b[B";
inline constexpr char Right[] = "\x1b[C";
inline constexpr char Left[] = "\x1b[D";
inline constexpr char Home[] = "\x1b[H";
inline constexpr char End[] = "\x1b[F";
inline constexpr char Ins[] = "\x1b[2~";
inline constexpr char Del[] = "\x1b[3~";
inline constexpr char PgUp[] = "\x1b[5~";
inline constexpr char PgDn[] = "\x1b[6~";
inline constexpr char F1[] = "\x1bOP";
inline constexpr char F2[] = "\x1bOQ";
inline constexpr char F3[] = "\x1bOR";
inline constexpr char F4[] = "\x1bOS";
inline constexpr char F5[] = "\x1b[15~";
inline constexpr char F6[] = "\x1b[17~";
inline constexpr char F7[] = "\x1b[18~";
inline constexpr char F8[] = "\x1b[19~";
inline constexpr char F9[] = "\x1b[20~";
inline constexpr char F10[] = "\x1b[21~";
inline constexpr char CtrlC[] = "\x03";

// Alt+letter as a terminal with Meta-sends-Escape sends it: Esc, then the letter (lower case).
std::string alt(char letter);
// Ctrl+letter: the control character (Ctrl+A is 1).
std::string ctrl(char letter);
}  // namespace keys

// What a screen cell shows besides its text. Colours: -1 is the terminal's default, 0..255 a palette
// index (0..15 the sixteen ANSI colours), 256 + 0xRRGGBB a direct colour.
struct CellAttrs {
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool reverse = false;
    bool blink = false;
    bool underline = false;
};

class PtyTerminal {
public:
    explicit PtyTerminal(int rows = 25, int cols = 80);
    ~PtyTerminal();  // kills the child's process group if it still runs, then reaps it
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    // Starts the program at `path` (argv[0] is the path, then `args`) in a new pty of the
    // terminal's size, in directory `cwd`. The environment is the test's own without TALVO_*,
    // ESCDELAY, LINES, COLUMNS and the locale variables, plus TERM=xterm-256color,
    // LANG=LC_ALL=C.UTF-8, plus `env` (which may override any of them). Returns false, with
    // error() telling why, when the pty cannot be made, the directory entered or the program run.
    bool start(const std::string& path, const std::vector<std::string>& args, const std::string& cwd,
               const std::vector<std::pair<std::string, std::string>>& env = {});

    // Writes raw bytes as a terminal sends them for a key press (see the note on Esc above).
    // Returns false when they could not all be written within a few seconds.
    bool send(std::string_view bytes);
    bool send_alt(char letter) { return send(keys::alt(letter)); }
    // Pause kept around Esc-prefixed writes; 0 turns it off.
    void set_key_gap_ms(int ms) { key_gap_ms_ = ms; }

    // Takes the child's output into the screen until shows(utf8), the child's side of the pty is
    // closed, or timeout_ms pass. The screen is looked at after each read of up to 1 MiB, so text
    // that is drawn and replaced within one burst of output can go unseen; text already on the
    // screen counts at once.
    bool wait_for_text(std::string_view utf8, int timeout_ms);
    // Takes output until none has come for quiet_ms (true) or timeout_ms pass (false). True at once
    // when the child's side is closed and everything has been read.
    bool wait_until_quiet(int quiet_ms, int timeout_ms);
    // Takes whatever output is waiting, without waiting for more.
    void drain();

    // The screen as UTF-8: every row with its trailing blanks removed, each followed by '\n'.
    std::string screen_text() const;
    // Row r (0-based) with its trailing blanks removed; "" outside the screen.
    std::string row(int r) const;
    // The text of n cells from row r, column c (0-based), blanks kept.
    std::string cells(int r, int c, int n) const;
    // Whether the screen shows `utf8`: within one row, blanks included, or, when it holds '\n', in
    // screen_text() (rows without their trailing blanks).
    bool shows(std::string_view utf8) const;
    // Where `utf8` (one row's worth, no '\n') first shows, scanning rows top to bottom.
    bool find_text(std::string_view utf8, int& r, int& c) const;
    CellAttrs attrs(int r, int c) const;
    int cursor_row() const;
    int cursor_col() const;
    bool cursor_visible() const { return cursor_visible_; }
    int bells() const { return bells_; }  // BEL characters received so far
    // Bytes of output the child has sent so far, for measuring what a screen update costs.
    std::int64_t bytes_received() const { return bytes_received_; }
    int rows() const { return rows_; }
    int cols() const { return cols_; }

    // Changes the window size (the kernel sends the child SIGWINCH) and the emulator's size.
    bool resize(int rows, int cols);
    // Sends a signal to the child. False when it is not running.
    bool signal(int sig);
    // Takes output until the child ends (true) or timeout_ms pass (false). `status` is the exit
    // status, or 128 + the signal number when a signal ended it (as a shell reports it). The rest of
    // the output is read into the screen before returning.
    bool wait_exit(int timeout_ms, int& status);
    bool running() const { return pid_ > 0; }  // started and not yet reaped
    pid_t pid() const { return pid_; }
    const std::string& error() const { return error_; }

private:
    bool pump(int wait_ms);  // reads output, waiting up to wait_ms for the first bytes
    bool write_all(std::string_view bytes, int timeout_ms);
    void flush_replies();
    std::string cell_text(int r, int c) const;
    void kill_child();

    friend struct PtyCallbacks;  // the emulator's callbacks, in the .cpp

    int rows_;
    int cols_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    int exit_status_ = -1;
    bool in_send_ = false;  // replies wait while a key's bytes go out, so they never split one
    bool eof_ = false;
    bool cursor_visible_ = true;
    int bells_ = 0;
    std::int64_t bytes_received_ = 0;
    int key_gap_ms_ = 60;
    std::int64_t last_send_ms_ = -1;
    bool last_ended_with_esc_ = false;
    std::string replies_;  // the emulator's answers to the child's queries, not yet written
    std::string error_;
};
