// The terminal host: the programs' screen and keyboard in a Linux terminal.
//
// The host owns the terminal: its modes, its size, the keys read from it and the bytes written to
// it. What to write is the TerminalWriter's work, from the terminal's terminfo entry. Keys are read
// as raw bytes from standard input and decoded by KeyDecoder.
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
#include <climits>
#include <cstdint>
#include <ctime>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/command_line.h"
#include "platform/keydecode.h"
#include "platform/screen_view.h"
#include "platform/terminal_caps.h"
#include "platform/terminal_writer.h"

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
        writer_.forget_cursor_shape();
        g_resize_signal = 1;
        handle_resize();
    }

    // Ctrl-Z typed: whatever is drawn goes out first, then the job stops. The stop goes to this
    // program first: its handler puts the terminal back before it stops the rest of the process
    // group. Were the launcher stopped first, the shell could print its "Stopped" line and prompt
    // while the program still had the alternate screen, and they would be lost with it.
    void suspend() {
        flush();
        ::raise(SIGTSTP);
    }

    int video_mode() const override { return writer_.mono() ? 7 : 3; }

    // Long jobs present before every key poll, many thousand times a second: the screen is
    // brought up to date once a clock tick at most (a few milliseconds), and always before the
    // program waits for a key, pauses, rings or ends.
    void present() override {
        std::int64_t now = tick_us();
        // A poll follows at once (a key is looked for after every string printed): it goes by
        // this reading of the clock instead of taking one of its own.
        present_tick_ = now;
        if (now - last_present_ < 1000) {
            present_pending_ = true;
            return;
        }
        last_present_ = now;
        update();
    }

    void present_now() {
        last_present_ = tick_us();
        update();
    }

    void update() {
        present_pending_ = false;
        if (!g_open) return;
        if (g_continued) resume();
        if (g_resize_signal) handle_resize();
        if (too_small_) return;
        TerminalCursor cursor;
        cursor.row = cursor_row;
        cursor.col = cursor_col;
        cursor.shape = !cursor_visible() ? CursorShape::Hidden : cursor_start == 0 ? CursorShape::Block : CursorShape::Normal;
        writer_.update(vram, view_top(rows_, *this), cursor, out_);
        flush();
    }

    // Between two strings printed: after a look that found nothing left to tell (no key decoded
    // or half-read, no signal), the next kQuietPolls polls are answered in advance (see
    // quiet_polls), so the clock is read only at every few of them. They take a few microseconds,
    // while the terminal is looked at once a millisecond at most: a key or a signal that comes
    // meanwhile is seen at the next look, and the screen changed meanwhile is brought up to date
    // then or at the next wait.
    KeyRead poll_key(KeyEvent& out, bool& undecided) override {
        present();
        const KeyRead read = read_key(out, false);
        undecided = read == KeyRead::None && decoder_.deadline() >= 0;
        if (read == KeyRead::None && !undecided &&
            !(g_terminate_signal | g_break_signal | g_resize_signal | g_continued)) {
            quiet_polls = kQuietPolls;
            present_pending_ = true;
        }
        return read;
    }

    KeyRead read_key(KeyEvent& out, bool wait) override {
        // Keys may be left decoded by this read: the next poll looks for them.
        quiet_polls = 0;
        std::int64_t presented_at = present_tick_;
        present_tick_ = kNoTick;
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
            // printing): the terminal is looked at once a clock tick at most (a few
            // milliseconds), which no one can type faster than.
            if (!wait && decoder_.deadline() < 0) {
                std::int64_t t = presented_at != kNoTick ? presented_at : tick_us();
                presented_at = kNoTick;
                if (t - last_poll_ < 1000) return KeyRead::None;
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
                    // The terminal went away: treat it as a hang-up.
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
        writer_.start(rows_, cols_, out_);
        if (too_small_) writer_.put_notice(kTooSmallNotice, out_);
        flush();
    }

private:
    void load_caps() {
        TerminalCaps caps;
        caps.utf8 = utf8_;
        caps.no_color = no_color_;
        caps.colors = terminal_number("colors");
        caps.scrolls_at_end = terminal_flag("am") && !terminal_flag("xenl");
        caps.sgr0 = terminal_cap("sgr0");
        caps.clear = terminal_cap("clear");
        caps.civis = terminal_cap("civis");
        caps.cnorm = terminal_cap("cnorm");
        caps.cvvis = terminal_cap("cvvis");
        caps.bold = terminal_cap("bold");
        caps.rev = terminal_cap("rev");
        caps.smul = terminal_cap("smul");
        if (!utf8_) {
            caps.smacs = terminal_cap("smacs");
            caps.rmacs = terminal_cap("rmacs");
            caps.acsc = terminal_cap("acsc");
        }
        for (int i = 0; i < 8; ++i) {
            caps.setaf[i] = terminal_cap("setaf", i);
            caps.setab[i] = terminal_cap("setab", i);
        }
        caps.cup = [](int row, int col) { return terminal_cap("cup", row, col); };
        cap_smcup_ = terminal_cap("smcup");
        // Reset before restoring, so the user's screen is not left in our colours.
        std::string restore;
        if (!utf8_) restore += caps.rmacs;
        restore += caps.sgr0;
        restore += caps.cnorm;
        if (xterm_) restore += kMetaRestore;
        restore += terminal_cap("rmcup");
        g_restore_len = restore.size() < sizeof g_restore ? restore.size() : 0;
        std::memcpy(g_restore, restore.data(), g_restore_len);
        writer_ = TerminalWriter(std::move(caps));
    }

    void flush() {
        write_bytes(out_.data(), out_.size());
        out_.clear();
    }

    bool utf8_ = true;
    bool xterm_ = false;
    bool no_color_ = false;
    bool too_small_ = false;
    int rows_ = -1, cols_ = -1;
    TerminalWriter writer_;
    std::string out_;  // bytes not yet written
    std::string cap_smcup_;
    KeyDecoder decoder_;
    // Microseconds of the coarse clock: the kernel's last tick, read without asking the hardware,
    // so the many thousand polls a second of a long job cost next to nothing.
    static std::int64_t tick_us() {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
        return std::int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    }
    static constexpr std::int64_t kNoTick = INT64_MIN;
    std::int64_t present_tick_ = kNoTick;  // the clock as present() read it, for the next poll
    std::int64_t last_poll_ = INT64_MIN / 2;
    std::int64_t last_present_ = INT64_MIN / 2;
    bool present_pending_ = false;
    static constexpr int kQuietPolls = 15;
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
