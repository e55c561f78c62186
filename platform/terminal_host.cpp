// The terminal host on ncursesw.
//
// Video memory is shown on the terminal's alternate screen: code page 437 mapped to Unicode (or to
// the terminal's line-drawing set when the locale is not UTF-8) and CGA attributes mapped to
// colours (monochrome terminals get reverse, bold and underline: the PC's mode 7). Only cells that
// changed since the last present() are sent. Keys are read as raw bytes from standard input and
// decoded by KeyDecoder, so curses' own key parsing (and its long Esc delay) is not used.

#include "platform/terminal_host.h"

#include <curses.h>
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

#include "platform/cp437.h"
#include "platform/keydecode.h"

namespace {

volatile sig_atomic_t g_break_signal = 0;
volatile sig_atomic_t g_terminate_signal = 0;
volatile sig_atomic_t g_resize_signal = 0;
bool g_open = false;
bool g_have_termios = false;
struct termios g_saved_termios;

// xterm: ask that Alt sends ESC before the key (metaSendsEscape), saving the user's setting first
// and restoring it on exit.
constexpr char kMetaOn[] = "\033[?1036s\033[?1036h";
constexpr char kMetaRestore[] = "\033[?1036r";

void write_all(const char* s) {
    std::size_t n = std::strlen(s);
    while (n > 0) {
        ssize_t w = ::write(STDOUT_FILENO, s, n);
        if (w <= 0) return;
        s += w;
        n -= std::size_t(w);
    }
}

void on_signal(int sig) {
    if (sig == SIGINT) g_break_signal = 1;
    else if (sig == SIGWINCH) g_resize_signal = 1;
    else g_terminate_signal = 1;
}

// A crash must not leave the terminal raw and on the alternate screen: put it back with
// async-signal-safe calls only, then die of the same signal.
void on_crash(int sig) {
    if (g_have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
    write_all("\033[0m\033[?25h\033[?1049l");
    write_all(kMetaRestore);
    signal(sig, SIG_DFL);
    raise(sig);
}

// CGA colour number to curses colour number.
constexpr short kCgaToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

class TerminalHost final : public Host {
public:
    bool open(std::string& error) {
        if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
            error = "this program needs a terminal (standard input and output must be a terminal).";
            return false;
        }
        std::setlocale(LC_ALL, "");
        // Amounts are written and read with a decimal point whatever the user's language.
        std::setlocale(LC_NUMERIC, "C");
        const char* cs = nl_langinfo(CODESET);
        utf8_ = cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
        if (tcgetattr(STDIN_FILENO, &g_saved_termios) == 0) g_have_termios = true;
        if (!initscr()) {
            error = "The terminal could not be set up (check TERM).";
            return false;
        }
        g_open = true;
        raw();
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        keypad(stdscr, FALSE);
        leaveok(stdscr, FALSE);
        mono_ = !has_colors();
        if (!mono_) {
            start_color();
        }
        write_all(kMetaOn);
        const char* esc = std::getenv("ESCDELAY");
        int delay = esc ? std::atoi(esc) : 25;
        decoder_ = KeyDecoder(delay > 0 && delay < 2000 ? delay : 25);

        struct sigaction sa {};
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        for (int s : {SIGINT, SIGHUP, SIGTERM, SIGWINCH}) sigaction(s, &sa, nullptr);
        signal(SIGPIPE, SIG_IGN);
        struct sigaction crash {};
        crash.sa_handler = on_crash;
        sigemptyset(&crash.sa_mask);
        for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(s, &crash, nullptr);
        for (auto& c : shown_) c = 0xFFFF;  // nothing shown yet: everything is sent once
        return true;
    }

    int video_mode() const override { return mono_ ? 7 : 3; }

    void present() override {
        if (!g_open) return;
        if (g_resize_signal) handle_resize();
        if (too_small_) {
            refresh();
            return;
        }
        for (int r = 0; r < kScreenRows; ++r) {
            for (int c = 0; c < kScreenCols; ++c) {
                int i = r * kScreenCols + c;
                if (vram[i] == shown_[i]) continue;
                draw_cell(r, c, vram[i]);
                shown_[i] = vram[i];
            }
        }
        int vis = !cursor_visible() ? 0 : (cursor_start == 0 ? 2 : 1);
        if (vis != shown_cursor_) {
            curs_set(vis);
            shown_cursor_ = vis;
        }
        move(cursor_row, cursor_col);
        refresh();
    }

    KeyRead read_key(KeyEvent& out, bool wait) override {
        for (;;) {
            if (decoder_.pop(out)) return KeyRead::Key;
            if (g_terminate_signal) return KeyRead::Terminate;
            if (g_break_signal) {
                g_break_signal = 0;
                out = KeyEvent{3, 0};
                return KeyRead::Key;
            }
            if (g_resize_signal) present();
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
                for (ssize_t i = 0; i < n; ++i) decoder_.feed(buf[i], now);
            }
            decoder_.tick(now);
            if (decoder_.pop(out)) return KeyRead::Key;
            if (!wait && rc == 0 && decoder_.deadline() < 0) return KeyRead::None;
            if (!wait && rc == 0) return KeyRead::None;
        }
    }

    void bell() override {
        if (!g_open) return;
        present();
        write_all("\a");
    }

    void tone(int, int ms) override {
        // A terminal has no speaker of its own: the tone is its bell, for the tone's length.
        bell();
        sleep_ms(ms);
    }

    void sleep_ms(int ms) override {
        present();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

    std::int64_t now_ms() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    void handle_resize() {
        g_resize_signal = 0;
        struct winsize ws {};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
        check_size();
    }

    void check_size() {
        bool small = LINES < kScreenRows || COLS < kScreenCols;
        erase();
        for (auto& c : shown_) c = 0xFFFF;
        too_small_ = small;
        if (small) {
            attrset(A_NORMAL);
            mvaddstr(0, 0, "The terminal is too small: make it at least 80 columns by 25 rows.");
        }
    }

private:
    int colour_pair(int fg, int bg) {
        // Pair 0 is the terminal's own default (light grey on black).
        int index = (fg & 7) * 8 + (bg & 7);
        if (index == 7 * 8) return 0;
        int pair = index + 1;
        if (pair >= COLOR_PAIRS) return 0;
        if (!pair_ready_[pair]) {
            init_pair(short(pair), kCgaToCurses[fg & 7], kCgaToCurses[bg & 7]);
            pair_ready_[pair] = true;
        }
        return pair;
    }

    void draw_cell(int r, int c, Cell cell) {
        std::uint8_t ch = cell_char(cell), a = cell_attr(cell);
        attr_t attrs = A_NORMAL;
        int pair = 0;
        if (mono_) {
            // Monochrome adapter: 70h reverse, 08h bright, foreground 1 underlined, 00h invisible.
            if ((a & 0x70) == 0x70 && (a & 0x07) == 0) attrs |= A_REVERSE;
            if (a & 0x08) attrs |= A_BOLD;
            if ((a & 0x77) == 0x01) attrs |= A_UNDERLINE;
            if ((a & 0x77) == 0) ch = ' ';
        } else {
            int fg = a & 0x0F, bg = (a >> 4) & 0x07;
            // The intensity bit shows as bold, which terminals draw in the bright colour.
            if (fg >= 8) attrs |= A_BOLD;
            pair = colour_pair(fg & 7, bg);
        }
        if (utf8_) {
            wchar_t wc[2] = {wchar_t(cp437_to_unicode(ch)), 0};
            if (ch == 0) wc[0] = L' ';
            cchar_t cc;
            setcchar(&cc, wc, attrs, short(pair), nullptr);
            mvadd_wch(r, c, &cc);
        } else {
            mvaddch(r, c, narrow_glyph(ch) | attrs | COLOR_PAIR(pair));
        }
    }

    // Without UTF-8 the frames use the terminal's line-drawing characters; other non-ASCII glyphs
    // fall back to a near ASCII character.
    static chtype narrow_glyph(std::uint8_t ch) {
        switch (ch) {
        case 0xDA: case 0xD6: case 0xD5: case 0xC9: return ACS_ULCORNER;
        case 0xBF: case 0xB7: case 0xB8: case 0xBB: return ACS_URCORNER;
        case 0xC0: case 0xD3: case 0xD4: case 0xC8: return ACS_LLCORNER;
        case 0xD9: case 0xBD: case 0xBE: case 0xBC: return ACS_LRCORNER;
        case 0xC4: case 0xCD: return ACS_HLINE;
        case 0xB3: case 0xBA: return ACS_VLINE;
        case 0xC3: case 0xCC: return ACS_LTEE;
        case 0xB4: case 0xB9: return ACS_RTEE;
        case 0xC2: case 0xCB: return ACS_TTEE;
        case 0xC1: case 0xCA: return ACS_BTEE;
        case 0xC5: case 0xCE: return ACS_PLUS;
        case 0xDB: case 0xB2: return ACS_BLOCK;
        case 0xB0: case 0xB1: return ACS_CKBOARD;
        case 0xFE: return ACS_BULLET;
        default: break;
        }
        if (ch >= 0x20 && ch < 0x7F) return ch;
        return ch == 0 ? ' ' : '?';
    }

    bool utf8_ = true;
    bool mono_ = false;
    bool too_small_ = false;
    int shown_cursor_ = -1;
    Cell shown_[kScreenRows * kScreenCols];
    bool pair_ready_[80] = {};
    KeyDecoder decoder_;
};

}  // namespace

std::unique_ptr<Host> terminal_host_open(std::string& error) {
    auto host = std::make_unique<TerminalHost>();
    if (!host->open(error)) {
        terminal_host_close();
        return nullptr;
    }
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) resizeterm(ws.ws_row, ws.ws_col);
    host->check_size();
    // Wait, showing the message, until the terminal is large enough (Esc or Ctrl-C gives up).
    while (LINES < kScreenRows || COLS < kScreenCols) {
        refresh();
        struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
        if (poll(&pfd, 1, 200) > 0) {
            unsigned char b = 0;
            if (::read(STDIN_FILENO, &b, 1) <= 0 || b == kKeyEsc || b == kKeyCtrlC) {
                terminal_host_close();
                error = "The terminal is too small: make it at least 80 columns by 25 rows.";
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
    g_open = false;
    write_all(kMetaRestore);
    curs_set(1);
    endwin();
    if (g_have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
}
