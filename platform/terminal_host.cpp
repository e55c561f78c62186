// The terminal host: the programs' screen and keyboard in a Linux terminal.
//
// Video memory is shown on the terminal's alternate screen: code page 437 mapped to Unicode (or to
// the terminal's line-drawing set when the locale is not UTF-8) and CGA attributes mapped to
// colours (monochrome terminals get reverse, bold and underline: the PC's mode 7).
//
// The host writes the terminal's escape sequences itself, from its terminfo entry, and remembers
// what the terminal shows: the cells, the attribute it is set to and where its cursor is. An update
// sends only the cells that changed, moves the cursor only where it is not already, and changes the
// attribute only where it differs, and it leaves the attribute set afterwards. (Curses resets the
// attribute at the end of every update, so each typed character cost two colour changes and a
// reset.) Keys are read as raw bytes from standard input and decoded by KeyDecoder.
//
// A terminal of 24 rows shows 24 rows of the screen at a time (see screen_view.h).
//
// The terminal is put back (attributes, cursor, line-drawing set, Alt setting, main screen, tty
// modes) by terminal_host_close(), at exit, by the crash-signal handler and before the program
// stops for job control (Ctrl-Z or SIGTSTP); SIGCONT takes it back and draws the screen again.

#include "platform/terminal_host.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/command_line.h"
#include "platform/cp437.h"
#include "platform/keydecode.h"
#include "platform/screen_view.h"
#include "platform/terminal_caps.h"

namespace {

volatile sig_atomic_t g_break_signal = 0;
volatile sig_atomic_t g_terminate_signal = 0;
volatile sig_atomic_t g_resize_signal = 0;
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_handed_back = 0;  // the terminal was put back for a stop
bool g_open = false;
bool g_have_termios = false;
struct termios g_saved_termios;

// The bytes that put the terminal back, made when it is opened so that the crash handler only has
// to write them.
char g_restore[512];
std::size_t g_restore_len = 0;

// xterm: ask that Alt sends ESC before the key (metaSendsEscape), saving the user's setting first
// and restoring it on exit.
constexpr char kMetaOn[] = "\033[?1036s\033[?1036h";
constexpr char kMetaRestore[] = "\033[?1036r";

constexpr char kTooSmall[] = "The terminal is too small: make it at least 80 columns by 24 rows.";
constexpr char kTooSmallNotice[] = "The terminal is too small: make it at least 80 columns by 24 rows (Esc gives up).";

// Ctrl-Z: the DOS keys give it no meaning, so it stops the program as in any terminal program.
constexpr unsigned char kKeyCtrlZ = 0x1A;

void write_bytes(const char* s, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(STDOUT_FILENO, s, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A terminal left non-blocking by another program: wait until it takes more.
            struct pollfd pfd = {STDOUT_FILENO, POLLOUT, 0};
            if (poll(&pfd, 1, 1000) > 0) continue;
            return;
        }
        if (w <= 0) return;
        s += w;
        n -= std::size_t(w);
    }
}

void restore_terminal() {
    write_bytes(g_restore, g_restore_len);
    if (g_have_termios) tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_termios);
}

void on_signal(int sig) {
    if (sig == SIGINT) g_break_signal = 1;
    else if (sig == SIGWINCH) g_resize_signal = 1;
    else g_terminate_signal = 1;
}

// SIGTSTP: the terminal is put back, then the whole process group stops (the launcher waiting for
// this program included, so that the shell sees the job stopped). The handler returns once the
// job is continued, or at once where the stop is refused (a process group no shell controls);
// either way the main loop then takes the terminal back and draws everything again.
void on_stop(int) {
    int saved_errno = errno;
    if (g_open) {
        restore_terminal();
        g_handed_back = 1;
    }
    struct sigaction dfl {}, mine {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &mine);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    ::kill(0, SIGTSTP);
    sigaction(SIGTSTP, &mine, nullptr);
    g_continued = 1;
    g_resize_signal = 1;
    errno = saved_errno;
}

// SIGCONT (also after a SIGSTOP, which cannot be caught): the screen is drawn again.
void on_continue(int) {
    g_continued = 1;
    g_resize_signal = 1;
}

// A crash must not leave the terminal raw and on the alternate screen: put it back with
// async-signal-safe calls only, then die of the same signal.
void on_crash(int sig) {
    if (g_open) restore_terminal();
    signal(sig, SIG_DFL);
    raise(sig);
}

// CGA colour number to the terminal's (ANSI) colour number.
constexpr int kCgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// How a cell looks on the terminal: its colours (-1 for the terminal's own) and renditions.
struct Look {
    int fg = -1, bg = -1;
    bool bold = false, reverse = false, underline = false;
    bool operator==(const Look&) const = default;
};

// Line-drawing glyphs by their VT100 names, used when the locale is not UTF-8; other non-ASCII
// characters fall back to a near ASCII one.
struct NarrowGlyph {
    char acs;       // VT100 line-drawing character, 0 for none
    char fallback;  // ASCII when the terminal has no line drawing
};

NarrowGlyph narrow_glyph(std::uint8_t ch) {
    switch (ch) {
    case 0xDA: case 0xD6: case 0xD5: case 0xC9: return {'l', '+'};
    case 0xBF: case 0xB7: case 0xB8: case 0xBB: return {'k', '+'};
    case 0xC0: case 0xD3: case 0xD4: case 0xC8: return {'m', '+'};
    case 0xD9: case 0xBD: case 0xBE: case 0xBC: return {'j', '+'};
    case 0xC4: case 0xCD: return {'q', '-'};
    case 0xB3: case 0xBA: return {'x', '|'};
    case 0xC3: case 0xCC: return {'t', '+'};
    case 0xB4: case 0xB9: return {'u', '+'};
    case 0xC2: case 0xCB: return {'w', '+'};
    case 0xC1: case 0xCA: return {'v', '+'};
    case 0xC5: case 0xCE: return {'n', '+'};
    case 0xDB: case 0xB2: return {'0', '#'};
    case 0xB0: case 0xB1: return {'a', ':'};
    case 0xFE: return {'~', 'o'};
    default: break;
    }
    if (ch >= 0x20 && ch < 0x7F) return {0, char(ch)};
    return {0, ch == 0 ? ' ' : '?'};
}

class TerminalHost;
// The open host, for the last update at close.
TerminalHost* g_host = nullptr;

class TerminalHost final : public Host {
public:
    ~TerminalHost() override {
        if (g_host == this) g_host = nullptr;
    }

    bool open(std::string& error) {
        if (!on_a_terminal(error)) return false;
        std::setlocale(LC_ALL, "");
        // Amounts are written and read with a decimal point whatever the user's language.
        std::setlocale(LC_NUMERIC, "C");
        const char* cs = nl_langinfo(CODESET);
        utf8_ = cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
        if (!terminal_caps_load(error)) return false;
        const char* term = std::getenv("TERM");
        xterm_ = term && std::strncmp(term, "xterm", 5) == 0;
        // NO_COLOR (set and not empty) asks for the monochrome look.
        const char* no_color = std::getenv("NO_COLOR");
        no_color_ = no_color && *no_color;
        load_caps();
        enter_raw_mode();
        g_open = true;
        std::atexit(terminal_host_close);

        const char* esc = std::getenv("ESCDELAY");
        int delay = esc ? std::atoi(esc) : 25;
        decoder_ = KeyDecoder(delay > 0 && delay < 2000 ? delay : 25);

        struct sigaction sa {};
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        for (int s : {SIGINT, SIGHUP, SIGTERM, SIGWINCH}) sigaction(s, &sa, nullptr);
        signal(SIGPIPE, SIG_IGN);
        struct sigaction job {};
        sigemptyset(&job.sa_mask);
        job.sa_handler = on_stop;
        sigaction(SIGTSTP, &job, nullptr);
        job.sa_handler = on_continue;
        sigaction(SIGCONT, &job, nullptr);
        struct sigaction crash {};
        crash.sa_handler = on_crash;
        sigemptyset(&crash.sa_mask);
        for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(s, &crash, nullptr);

        enter_screen();
        flush();
        return true;
    }

    // Raw keys: no echo, no line editing, no signals from the keyboard (Ctrl-C and Ctrl-Z arrive
    // as keys), no CR/LF translation or flow control; output is written as it stands. The modes
    // found are the ones put back: those at the start, and after a stop those the shell left.
    void enter_raw_mode() {
        g_have_termios = tcgetattr(STDIN_FILENO, &g_saved_termios) == 0;
        if (!g_have_termios) return;
        apply_raw_mode();
    }

    void apply_raw_mode() {
        struct termios t = g_saved_termios;
        t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
        t.c_oflag &= ~tcflag_t(OPOST);
        t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        t.c_cflag &= ~tcflag_t(CSIZE | PARENB);
        t.c_cflag |= CS8;
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSADRAIN, &t);
    }

    void enter_screen() {
        out_ += cap_smcup_;
        if (xterm_) out_ += kMetaOn;
        if (!utf8_) out_ += terminal_cap("enacs");
    }

    // Back from a stop: the terminal is taken again and everything is drawn anew, at the size the
    // window has now.
    void resume() {
        g_continued = 0;
        // After a SIGSTOP the terminal was never put back: its modes are still ours.
        if (g_handed_back) enter_raw_mode();
        else if (g_have_termios) apply_raw_mode();
        g_handed_back = 0;
        enter_screen();
        rows_ = cols_ = -1;
        shown_cursor_ = -1;
        g_resize_signal = 1;
        handle_resize();
    }

    // Ctrl-Z typed: whatever is drawn goes out first, then the job stops.
    void suspend() {
        flush();
        ::kill(0, SIGTSTP);
    }

    int video_mode() const override { return mono_ ? 7 : 3; }

    // Long jobs present before every key poll, many thousand times a second: the screen is
    // brought up to date once a millisecond at most, and always before the program waits for a
    // key, pauses, rings or ends.
    void present() override {
        auto now = std::chrono::steady_clock::now();
        if (now - last_present_ < std::chrono::milliseconds(1)) {
            present_pending_ = true;
            return;
        }
        last_present_ = now;
        update();
    }

    void present_now() {
        last_present_ = std::chrono::steady_clock::now();
        update();
    }

    void update() {
        present_pending_ = false;
        if (!g_open) return;
        if (g_continued) resume();
        if (g_resize_signal) handle_resize();
        if (too_small_) return;
        int top = view_top(rows_, *this);
        if (top != top_) {
            // The view moved: every row is compared again with what the terminal shows.
            top_ = top;
            presented_valid_ = false;
        }
        const int shown_rows = rows_ < kScreenRows ? rows_ : kScreenRows;
        // What is unchanged since the last update is passed over row by row.
        int vis = !cursor_visible() ? 0 : (cursor_start == 0 ? 2 : 1);
        if (presented_valid_ && vis == shown_cursor_ && cursor_row == cur_row_ && cursor_col == cur_col_ &&
            std::memcmp(vram, presented_, sizeof presented_) == 0)
            return;
        for (int t = 0; t < shown_rows; ++t) {
            const int r = t + top_;
            const std::size_t row_bytes = sizeof(Cell) * kScreenCols;
            if (presented_valid_ && std::memcmp(vram + r * kScreenCols, presented_ + r * kScreenCols, row_bytes) == 0)
                continue;
            for (int c = 0; c < kScreenCols; ++c) {
                Cell want = shown_form(vram[r * kScreenCols + c]);
                int i = t * kScreenCols + c;
                if (want == shown_[i]) continue;
                // Writing the last cell of a terminal that scrolls on it would lose the top row.
                if (t == rows_ - 1 && c == cols_ - 1 && scrolls_at_end_) continue;
                move_to(t, c);
                put_cell(want);
                shown_[i] = want;
            }
        }
        std::memcpy(presented_, vram, sizeof presented_);
        presented_valid_ = true;
        if (vis != shown_cursor_) {
            out_ += vis == 0 ? cap_civis_ : vis == 2 && !cap_cvvis_.empty() ? cap_cvvis_ : cap_cnorm_;
            shown_cursor_ = vis;
        }
        int cr = cursor_row - top_;
        move_to(cr < 0 ? 0 : cr >= shown_rows ? shown_rows - 1 : cr, cursor_col);
        flush();
    }

    KeyRead read_key(KeyEvent& out, bool wait) override {
        if (wait && present_pending_) present_now();
        for (;;) {
            if (pop_key(out)) return KeyRead::Key;
            if (g_terminate_signal) return KeyRead::Terminate;
            if (g_break_signal) {
                g_break_signal = 0;
                out = KeyEvent{3, 0};
                return KeyRead::Key;
            }
            if (g_resize_signal || g_continued) present_now();
            // Long jobs ask for a key between every few bytes of work (a pause or Esc while
            // printing): the terminal is looked at once a millisecond at most, which no one can
            // type faster than.
            if (!wait && decoder_.deadline() < 0) {
                auto t = std::chrono::steady_clock::now();
                if (t - last_poll_ < std::chrono::milliseconds(1)) return KeyRead::None;
                last_poll_ = t;
                if (present_pending_) present_now();
            }
            std::int64_t now = now_ms();
            int timeout = -1;
            std::int64_t dl = decoder_.deadline();
            if (dl >= 0) timeout = int(dl > now ? dl - now : 0);
            if (!wait && (timeout < 0 || timeout > 0)) timeout = 0;
            struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
            int rc = poll(&pfd, 1, timeout);
            now = now_ms();
            if (rc > 0) {
                unsigned char buf[256];
                ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                    // The terminal went away: treat it as the end of the session.
                    g_terminate_signal = 1;
                    continue;
                }
                for (ssize_t i = 0; i < n; ++i) {
                    if (buf[i] == kKeyCtrlZ) {
                        suspend();
                        continue;
                    }
                    decoder_.feed(buf[i], now);
                }
            }
            decoder_.tick(now);
            if (g_continued) present_now();
            if (pop_key(out)) return KeyRead::Key;
            if (g_terminate_signal) return KeyRead::Terminate;
            if (!wait && rc == 0) return KeyRead::None;
        }
    }

    bool key_undecided() override { return decoder_.deadline() >= 0; }

    void bell() override {
        if (!g_open) return;
        present_now();
        write_bytes("\a", 1);
    }

    void tone(int, int ms) override {
        // A terminal has no speaker of its own: the tone is its bell, for the tone's length.
        bell();
        sleep_ms(ms);
    }

    void sleep_ms(int ms) override {
        present_now();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

    std::int64_t now_ms() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    bool too_small() const { return too_small_; }

    // The next decoded key. While the window is too small the screen cannot be seen, so keys are
    // dropped, except Esc, which gives up: the program saves and ends as when the terminal closes.
    bool pop_key(KeyEvent& out) {
        while (decoder_.pop(out)) {
            if (!too_small_) return true;
            if (out == KeyEvent{kKeyEsc, 0}) g_terminate_signal = 1;
        }
        return false;
    }

    // Reads the window size; when it changed, starts over from a cleared screen (or the notice
    // that the window is too small).
    void handle_resize() {
        g_resize_signal = 0;
        struct winsize ws {};
        int rows = kScreenRows, cols = kScreenCols;
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
            rows = ws.ws_row;
            cols = ws.ws_col;
        }
        if (rows == rows_ && cols == cols_) return;
        rows_ = rows;
        cols_ = cols;
        too_small_ = rows_ < kMinTermRows || cols_ < kMinTermCols;
        top_ = -1;
        clear_screen();
        if (too_small_) {
            out_ += kTooSmallNotice;
            cur_col_ = -1;
        }
        flush();
    }

private:
    void load_caps() {
        cap_smcup_ = terminal_cap("smcup");
        cap_rmcup_ = terminal_cap("rmcup");
        cap_clear_ = terminal_cap("clear");
        cap_sgr0_ = terminal_cap("sgr0");
        cap_civis_ = terminal_cap("civis");
        cap_cnorm_ = terminal_cap("cnorm");
        cap_cvvis_ = terminal_cap("cvvis");
        cap_bold_ = terminal_cap("bold");
        cap_rev_ = terminal_cap("rev");
        cap_smul_ = terminal_cap("smul");
        if (!utf8_) {
            cap_smacs_ = terminal_cap("smacs");
            cap_rmacs_ = terminal_cap("rmacs");
            std::string acsc = terminal_cap("acsc");
            for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) acs_map_[std::uint8_t(acsc[i]) & 0x7F] = acsc[i + 1];
            if (cap_smacs_.empty()) acs_map_[0] = 0;
        }
        mono_ = no_color_ || terminal_number("colors") < 8 || terminal_cap("setaf", 1).empty() || terminal_cap("setab", 1).empty();
        for (int i = 0; i < 8 && !mono_; ++i) {
            cap_setaf_[i] = terminal_cap("setaf", i);
            cap_setab_[i] = terminal_cap("setab", i);
        }
        // A terminal that takes the ANSI forms gets one combined sequence per attribute change.
        ansi_ = cap_bold_ == "\033[1m" && cap_rev_ == "\033[7m" && cap_smul_ == "\033[4m" &&
                (mono_ || (cap_setaf_[1] == "\033[31m" && cap_setab_[1] == "\033[41m"));
        scrolls_at_end_ = terminal_flag("am") && !terminal_flag("xenl");
        // Reset before restoring, so the user's screen is not left in our colours.
        std::string restore;
        if (!utf8_) restore += cap_rmacs_;
        restore += cap_sgr0_;
        restore += cap_cnorm_;
        if (xterm_) restore += kMetaRestore;
        restore += cap_rmcup_;
        g_restore_len = restore.size() < sizeof g_restore ? restore.size() : 0;
        std::memcpy(g_restore, restore.data(), g_restore_len);
    }

    // The cell as the terminal shows it: NUL shows as a blank, and monochrome's invisible
    // attribute as blanks.
    Cell shown_form(Cell cell) const {
        std::uint8_t ch = cell_char(cell), a = cell_attr(cell);
        if (ch == 0 || (mono_ && (a & 0x77) == 0)) ch = ' ';
        return make_cell(ch, a);
    }

    Look look_of(std::uint8_t a) const {
        Look l;
        if (mono_) {
            // Monochrome adapter: 70h reverse, 08h bright, foreground 1 underlined.
            l.reverse = (a & 0x70) == 0x70 && (a & 0x07) == 0;
            l.bold = (a & 0x08) != 0;
            l.underline = (a & 0x77) == 0x01;
            return l;
        }
        int fg = a & 0x07, bg = (a >> 4) & 0x07;
        // The intensity bit shows as bold, which terminals draw in the bright colour.
        l.bold = (a & 0x08) != 0;
        // Light grey on black is the terminal's own colours.
        if (!(fg == 7 && bg == 0)) {
            l.fg = kCgaToAnsi[fg];
            l.bg = kCgaToAnsi[bg];
        }
        return l;
    }

    void clear_screen() {
        if (acs_on_) out_ += cap_rmacs_;
        acs_on_ = false;
        out_ += cap_sgr0_;
        out_ += cap_clear_;
        look_ = Look{};
        cur_row_ = cur_col_ = 0;
        for (auto& c : shown_) c = make_cell(' ', 0x07);
        presented_valid_ = false;
    }

    void set_look(const Look& to) {
        if (to == look_) return;
        bool reset = (look_.bold && !to.bold) || (look_.reverse && !to.reverse) ||
                     (look_.underline && !to.underline) || (look_.fg >= 0 && to.fg < 0) || (look_.bg >= 0 && to.bg < 0);
        Look from = reset ? Look{} : look_;
        if (ansi_) {
            std::string p = reset ? "0" : "";
            auto add = [&p](int n) {
                if (!p.empty()) p += ';';
                p += std::to_string(n);
            };
            if (to.bold && !from.bold) add(1);
            if (to.underline && !from.underline) add(4);
            if (to.reverse && !from.reverse) add(7);
            if (to.fg != from.fg) add(30 + to.fg);
            if (to.bg != from.bg) add(40 + to.bg);
            out_ += "\033[";
            out_ += p;
            out_ += 'm';
        } else {
            if (reset) {
                out_ += cap_sgr0_;
                // sgr0 may also leave the line-drawing set.
                acs_on_ = false;
            }
            if (to.bold && !from.bold) out_ += cap_bold_;
            if (to.underline && !from.underline) out_ += cap_smul_;
            if (to.reverse && !from.reverse) out_ += cap_rev_;
            if (to.fg != from.fg) out_ += cap_setaf_[to.fg];
            if (to.bg != from.bg) out_ += cap_setab_[to.bg];
        }
        look_ = to;
    }

    // Puts the cursor at (r, c): not at all when it is there, by rewriting the few cells between
    // when they are plain text of the current attribute, otherwise by a cursor move.
    void move_to(int r, int c) {
        if (r == cur_row_ && c == cur_col_) return;
        if (r == cur_row_ && cur_col_ >= 0 && c > cur_col_ && c - cur_col_ <= 4) {
            bool plain = true;
            for (int k = cur_col_; k < c && plain; ++k) {
                Cell cell = shown_[r * kScreenCols + k];
                plain = cell_char(cell) >= 0x20 && cell_char(cell) < 0x7F && look_of(cell_attr(cell)) == look_;
            }
            if (plain) {
                if (acs_on_) {
                    out_ += cap_rmacs_;
                    acs_on_ = false;
                }
                for (int k = cur_col_; k < c; ++k) out_ += char(cell_char(shown_[r * kScreenCols + k]));
                cur_col_ = c;
                return;
            }
        }
        if (!ansi_) {
            out_ += terminal_cap("cup", r, c);
        } else {
            out_ += "\033[";
            out_ += std::to_string(r + 1);
            if (c > 0) {
                out_ += ';';
                out_ += std::to_string(c + 1);
            }
            out_ += 'H';
        }
        cur_row_ = r;
        cur_col_ = c;
    }

    void put_cell(Cell cell) {
        std::uint8_t ch = cell_char(cell);
        set_look(look_of(cell_attr(cell)));
        if (utf8_) {
            if (ch >= 0x20 && ch < 0x7F) out_ += char(ch);
            else append_utf8(out_, cp437_to_unicode(ch));
        } else {
            NarrowGlyph g = narrow_glyph(ch);
            char acs = g.acs ? acs_map_[std::uint8_t(g.acs)] : 0;
            if (acs) {
                if (!acs_on_) out_ += cap_smacs_;
                acs_on_ = true;
                out_ += acs;
            } else {
                if (acs_on_) out_ += cap_rmacs_;
                acs_on_ = false;
                out_ += g.fallback;
            }
        }
        // After the last column the cursor's place depends on the terminal: move it next time.
        if (++cur_col_ >= cols_) cur_col_ = -1;
    }

    void flush() {
        write_bytes(out_.data(), out_.size());
        out_.clear();
    }

    bool utf8_ = true;
    bool xterm_ = false;
    bool no_color_ = false;
    int top_ = -1;  // the screen row shown on the terminal's top row
    bool mono_ = false;
    bool ansi_ = false;
    bool scrolls_at_end_ = false;
    bool too_small_ = false;
    bool acs_on_ = false;
    int rows_ = -1, cols_ = -1;
    int cur_row_ = -1, cur_col_ = -1;
    int shown_cursor_ = -1;
    Look look_;
    Cell shown_[kScreenRows * kScreenCols];          // what the terminal shows
    Cell presented_[kScreenRows * kScreenCols] = {};  // video memory as the last update found it
    bool presented_valid_ = false;
    char acs_map_[128] = {};
    std::string out_;
    std::string cap_smcup_, cap_rmcup_, cap_clear_, cap_sgr0_, cap_civis_, cap_cnorm_, cap_cvvis_;
    std::string cap_bold_, cap_rev_, cap_smul_, cap_smacs_, cap_rmacs_;
    std::string cap_setaf_[8], cap_setab_[8];
    KeyDecoder decoder_;
    std::chrono::steady_clock::time_point last_poll_{};
    std::chrono::steady_clock::time_point last_present_{};
    bool present_pending_ = false;
};

}  // namespace

std::unique_ptr<Host> terminal_host_open(std::string& error) {
    auto host = std::make_unique<TerminalHost>();
    g_host = host.get();
    if (!host->open(error)) {
        terminal_host_close();
        return nullptr;
    }
    host->handle_resize();
    // Wait, showing the message, until the terminal is large enough (Esc or Ctrl-C gives up).
    while (host->too_small()) {
        struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
        if (poll(&pfd, 1, 200) > 0) {
            unsigned char b = 0;
            if (::read(STDIN_FILENO, &b, 1) <= 0 || b == kKeyEsc || b == kKeyCtrlC) {
                terminal_host_close();
                error = kTooSmall;
                return nullptr;
            }
        }
        if (g_terminate_signal) {
            terminal_host_close();
            error = "The terminal was closed.";
            return nullptr;
        }
        host->handle_resize();
    }
    return host;
}

void terminal_host_close() {
    if (!g_open) return;
    if (g_host) g_host->present_now();
    g_open = false;
    g_host = nullptr;
    restore_terminal();
}
