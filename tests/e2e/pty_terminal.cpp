/*
 * Runs a program in a pseudo-terminal and mirrors what it draws in a libvterm screen that tests
 * can query. Output flows from the pty master through pump() into the emulator, whose callbacks
 * update the cursor, bell and reply state. Keys go the other way through send() and write_all(),
 * which keep pumping so neither side blocks the other. The waiting methods are deadline loops
 * around pump(), so the screen advances only while one of them, drain() or send() runs. start()
 * has to succeed before keys or signals can be sent, while the text and attribute queries read the
 * emulator alone.
 */
#include "tests/e2e/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace {

// The steady clock keeps deadlines and key gaps right when the system time is changed during a
// test.
std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// poll() with no descriptors is a plain millisecond sleep; a signal may end it early, so callers
// that need the full time check the clock again.
void sleep_ms(std::int64_t ms) {
    if (ms > 0) poll(nullptr, 0, static_cast<int>(ms));
}

// Each continuation byte carries six bits, highest first. U+250C, for instance, takes the
// three-byte branch and becomes E2 94 8C.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void rtrim(std::string& s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
}

// Environment variables the child does not inherit: the harness sets its own terminal and locale,
// ESCDELAY and LINES/COLUMNS would change how curses reads keys and sizes the screen, and the
// programs' own TALVO_* settings (printers, drives) come only from the test.
bool dropped_from_env(std::string_view name) {
    constexpr std::string_view exact[] = {"TERM", "LANG", "LANGUAGE", "ESCDELAY", "LINES", "COLUMNS"};
    for (std::string_view e : exact)
        if (name == e) return true;
    return name.starts_with("LC_") || name.starts_with("TALVO_");
}

// The 256 offset keeps direct colours apart from palette indexes: red 255, green 128, blue 0 gives
// 256 + 0xFF8000 = 16744704.
int colour_code(const VTermColor& c, bool is_default) {
    if (is_default) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return 256 + ((c.rgb.red << 16) | (c.rgb.green << 8) | c.rgb.blue);
}

// What the child reports through the error pipe when it cannot run the program.
struct ChildFailure {
    char step;  // 'd': entering the directory, 'x': executing the program
    // The errno of the failed step. The parent turns it into text, because strerror() is not
    // async-signal-safe and the child must not call it.
    int err;
};

}  // namespace

// The `user` pointer is the PtyTerminal given at registration, and friendship lets these functions
// change its private state. They run inside vterm_input_write(), so in the middle of a pump().
struct PtyCallbacks {
    static void output(const char* s, size_t len, void* user) {
        // Replies are only queued here; flush_replies() writes them once the emulator has taken
        // the input and no key is being sent.
        static_cast<PtyTerminal*>(user)->replies_.append(s, len);
    }
    static int settermprop(VTermProp prop, VTermValue* val, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<PtyTerminal*>(user)->cursor_visible_ = val->boolean;
        return 1;
    }
    static int bell(void* user) {
        ++static_cast<PtyTerminal*>(user)->bells_;
        return 1;
    }
    // The emulator keeps a pointer to this table, so it has to outlive every terminal. Damage,
    // scrolling and cursor moves need no callback because the queries read the emulator directly.
    static constexpr VTermScreenCallbacks screen = {
        .damage = nullptr,
        .moverect = nullptr,
        .movecursor = nullptr,
        .settermprop = settermprop,
        .bell = bell,
        .resize = nullptr,
        .sb_pushline = nullptr,
        .sb_popline = nullptr,
    };
};

namespace keys {
std::string alt(char letter) {
    return std::string("\x1b") + static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
}
std::string ctrl(char letter) {
    // Masking with 0x1F maps the letter to its control code: 'z' becomes 'Z' (0x5A), then 0x1A.
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter)) & 0x1F));
}
}  // namespace keys

// The emulator exists from construction on, so the screen can be queried and resized before
// start(). Its callbacks hold `this`, which is why the object must stay at one address.
PtyTerminal::PtyTerminal(int rows, int cols) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, PtyCallbacks::output, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &PtyCallbacks::screen, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
    kill_child();
    if (master_ >= 0) close(master_);
    // Frees the screen too: screen_ belongs to vt_ and has no release of its own.
    vterm_free(vt_);
}

void PtyTerminal::kill_child() {
    if (pid_ <= 0) return;
    // forkpty made the child a session and process-group leader, so this also ends whatever it
    // started in the same terminal.
    kill(-pid_, SIGKILL);
    // Reaches the child even if it has not yet become a group leader, in which case the group
    // signal finds nothing.
    kill(pid_, SIGKILL);
    int st = 0;
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
    // Once reaped, the pid may be reused by the system, so it is forgotten here; a second call
    // then does nothing.
    pid_ = -1;
}

bool PtyTerminal::start(const std::string& path, const std::vector<std::string>& args, const std::string& cwd,
                        const std::vector<std::pair<std::string, std::string>>& env) {
    if (master_ >= 0) {
        error_ = "already started";
        return false;
    }

    // Everything the child needs is built before the fork: after it, the child only calls
    // async-signal-safe functions.
    std::vector<std::string> argv_s{path};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<std::pair<std::string, std::string>> vars;
    for (char** e = environ; e && *e; ++e) {
        std::string_view kv(*e);
        auto eq = kv.find('=');
        if (eq == std::string_view::npos || dropped_from_env(kv.substr(0, eq))) continue;
        vars.emplace_back(std::string(kv.substr(0, eq)), std::string(kv.substr(eq + 1)));
    }
    // Replaces an existing variable instead of adding a second one. The caller's `env` is applied
    // last, so a test passing TERM=dumb overrides the default set below.
    auto set_var = [&vars](const std::string& name, const std::string& value) {
        auto it = std::find_if(vars.begin(), vars.end(), [&](const auto& v) { return v.first == name; });
        if (it != vars.end())
            it->second = value;
        else
            vars.emplace_back(name, value);
    };
    set_var("TERM", "xterm-256color");
    set_var("LANG", "C.UTF-8");
    set_var("LC_ALL", "C.UTF-8");
    for (const auto& [name, value] : env) set_var(name, value);
    std::vector<std::string> env_s;
    for (const auto& [name, value] : vars) env_s.push_back(name + "=" + value);

    // These arrays point into argv_s and env_s, which must not change again before execve().
    std::vector<char*> argv_p, env_p;
    for (auto& a : argv_s) argv_p.push_back(a.data());
    argv_p.push_back(nullptr);
    for (auto& e : env_s) env_p.push_back(e.data());
    env_p.push_back(nullptr);

    int err_pipe[2];
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows_);
    ws.ws_col = static_cast<unsigned short>(cols_);
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        error_ = std::string("forkpty: ") + std::strerror(errno);
        close(err_pipe[0]);
        close(err_pipe[1]);
        return false;
    }
    if (pid == 0) {
        close(err_pipe[0]);
        // Ignored signals and the blocked-signal mask survive execve(), so without this reset the
        // program would inherit whatever the test runner had set.
        struct sigaction dfl{};
        dfl.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig)
            if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // The step starts as 'd' and becomes 'x' only after chdir() succeeds. execve() returns
        // only on failure, so errno still belongs to the step named.
        ChildFailure f{'d', 0};
        if (chdir(cwd.c_str()) == 0) {
            execve(argv_p[0], argv_p.data(), env_p.data());
            f.step = 'x';
        }
        f.err = errno;
        ssize_t ignored = write(err_pipe[1], &f, sizeof f);
        (void)ignored;
        // _exit() skips the exit handlers and stdio buffers copied from the test process, which
        // would otherwise run or be written twice.
        _exit(127);
    }

    // The parent must drop its own copy of the write end, or the read below would never see end of
    // file after a successful exec.
    close(err_pipe[1]);
    fcntl(master, F_SETFD, FD_CLOEXEC);  // later children must not hold this pty open
    // pump() reads until EAGAIN and write_all() drains output when the pty is full; both depend on
    // calls that do not block.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    master_ = master;
    pid_ = pid;
    eof_ = false;
    exited_ = false;

    // The pipe closes at a successful exec; the child writes into it only when it fails.
    ChildFailure f{};
    ssize_t got = 0;
    pollfd p{err_pipe[0], POLLIN, 0};
    if (poll(&p, 1, 10000) > 0) {
        while ((got = read(err_pipe[0], &f, sizeof f)) < 0 && errno == EINTR) {
        }
    }
    close(err_pipe[0]);
    if (got == static_cast<ssize_t>(sizeof f)) {
        error_ = (f.step == 'd' ? "cannot enter " + cwd : "cannot run " + path) + ": " + std::strerror(f.err);
        // Reaps the failed child, and with master_ back at -1 start() may be tried again.
        kill_child();
        close(master_);
        master_ = -1;
        return false;
    }
    error_.clear();
    return true;
}

bool PtyTerminal::pump(int wait_ms) {
    if (master_ < 0 || eof_) {
        // Sleeping keeps callers that loop until a deadline from spinning once there is nothing
        // left to read.
        sleep_ms(wait_ms);
        return false;
    }
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, std::max(wait_ms, 0)) <= 0) return false;
    bool got = false;
    char buf[4096];
    // At most 1 MiB per call, so a child that never stops writing cannot hold a wait past its deadline.
    for (int i = 0; i < 256; ++i) {
        ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) {
            vterm_input_write(vt_, buf, static_cast<size_t>(n));
            bytes_received_ += n;
            got = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        eof_ = true;  // 0 or EIO: every process on the pty's other side has closed it
        break;
    }
    flush_replies();
    return got;
}

void PtyTerminal::flush_replies() {
    if (in_send_ || master_ < 0) return;
    while (!replies_.empty()) {
        ssize_t n = write(master_, replies_.data(), replies_.size());
        if (n > 0) {
            replies_.erase(0, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // the pty is full: the rest goes at the next pump
        }
    }
}

bool PtyTerminal::write_all(std::string_view bytes, int timeout_ms) {
    const std::int64_t deadline = now_ms() + timeout_ms;
    while (!bytes.empty()) {
        ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (now_ms() >= deadline) return false;
        // The child may be blocked writing to us while we wait to write to it.
        pump(0);
        pollfd p{master_, POLLOUT, 0};
        poll(&p, 1, 10);
    }
    return true;
}

bool PtyTerminal::send(std::string_view bytes) {
    if (master_ < 0) return false;
    // The Esc checks below use front() and back(), which need at least one byte.
    if (bytes.empty()) return true;
    if (key_gap_ms_ > 0 && last_send_ms_ >= 0 && (bytes.front() == '\x1b' || last_ended_with_esc_)) {
        const std::int64_t until = last_send_ms_ + key_gap_ms_;
        // pump() returns as soon as output arrives, so the loop repeats until the gap is over.
        // With a 60 ms gap and a last send at 1000, an Esc at 1020 waits until 1060.
        for (std::int64_t now = now_ms(); now < until; now = now_ms()) pump(static_cast<int>(until - now));
    }
    in_send_ = true;
    bool ok = write_all(bytes, 5000);
    in_send_ = false;
    flush_replies();
    last_send_ms_ = now_ms();
    last_ended_with_esc_ = bytes.back() == '\x1b';
    return ok;
}

void PtyTerminal::drain() {
    // The round limit stops a child that writes without pause from holding the caller here.
    for (int i = 0; i < 64 && pump(0); ++i) {
    }
}

bool PtyTerminal::wait_for_text(std::string_view utf8, int timeout_ms) {
    const std::int64_t deadline = now_ms() + timeout_ms;
    drain();
    for (;;) {
        // Checked before the end-of-output test, so text drawn just before the child closed the
        // pty still counts.
        if (shows(utf8)) return true;
        if (master_ < 0 || eof_) return false;
        const std::int64_t left = deadline - now_ms();
        if (left <= 0) return false;
        pump(static_cast<int>(left));
    }
}

bool PtyTerminal::wait_until_quiet(int quiet_ms, int timeout_ms) {
    const std::int64_t deadline = now_ms() + timeout_ms;
    std::int64_t last_output = now_ms();
    for (;;) {
        if (master_ < 0 || eof_) return true;
        const std::int64_t now = now_ms();
        if (now - last_output >= quiet_ms) return true;
        if (now >= deadline) return false;
        // Sleeps no longer than the nearer of the quiet mark and the deadline; any output restarts
        // the quiet period.
        if (pump(static_cast<int>(std::min(last_output + quiet_ms, deadline) - now))) last_output = now_ms();
    }
}

bool PtyTerminal::wait_exit(int timeout_ms, int& status) {
    const std::int64_t deadline = now_ms() + timeout_ms;
    // The status is kept after the child is reaped, so a later call returns it again without
    // waiting.
    while (!exited_) {
        if (pid_ <= 0) return false;
        int st = 0;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            pid_ = -1;
            // A child killed by signal 9 gives 128 + 9 = 137.
            exit_status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : 255;
            // What it wrote last is still in the pty: take it into the screen.
            wait_until_quiet(200, 2000);
            break;
        }
        if (r < 0 && errno != EINTR) return false;
        const std::int64_t left = deadline - now_ms();
        if (left <= 0) return false;
        // The child's end is noticed only by waitpid(), so waits are cut into slices of at most 20
        // ms while output keeps flowing.
        pump(static_cast<int>(std::min<std::int64_t>(left, 20)));
    }
    status = exit_status_;
    return true;
}

bool PtyTerminal::signal(int sig) {
    return pid_ > 0 && kill(pid_, sig) == 0;
}

bool PtyTerminal::resize(int rows, int cols) {
    if (rows <= 0 || cols <= 0) return false;
    if (master_ >= 0) {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        // The kernel's size is set first; if that fails, the emulator and rows_/cols_ keep the old
        // size and stay in step.
        if (ioctl(master_, TIOCSWINSZ, &ws) != 0) return false;
    }
    vterm_set_size(vt_, rows, cols);
    rows_ = rows;
    cols_ = cols;
    return true;
}

std::string PtyTerminal::cell_text(int r, int c) const {
    VTermScreenCell cell;
    std::memset(&cell, 0, sizeof cell);
    if (!vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell)) return "";
    // A cell never written to counts as a blank, so later text keeps its column.
    if (cell.chars[0] == 0) return " ";
    if (cell.chars[0] == static_cast<std::uint32_t>(-1)) return "";  // right half of a wide character
    std::string out;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) append_utf8(out, cell.chars[i]);
    return out;
}

std::string PtyTerminal::cells(int r, int c, int n) const {
    std::string out;
    if (r < 0 || r >= rows_) return out;
    // Columns off the screen are clipped, not padded: cells(0, -2, 5) returns columns 0 to 2.
    for (int col = std::max(c, 0); col < std::min(c + n, cols_); ++col) out += cell_text(r, col);
    return out;
}

std::string PtyTerminal::row(int r) const {
    std::string out = cells(r, 0, cols_);
    rtrim(out);
    return out;
}

std::string PtyTerminal::screen_text() const {
    std::string out;
    for (int r = 0; r < rows_; ++r) {
        out += row(r);
        out += '\n';
    }
    return out;
}

bool PtyTerminal::shows(std::string_view utf8) const {
    if (utf8.find('\n') != std::string_view::npos) return screen_text().find(utf8) != std::string::npos;
    for (int r = 0; r < rows_; ++r)
        if (cells(r, 0, cols_).find(utf8) != std::string::npos) return true;
    return false;
}

// Matches cell by cell so that `c` is a screen column, not a byte offset, even after multi-byte
// characters. `r` and `c` are left alone when nothing matches.
bool PtyTerminal::find_text(std::string_view utf8, int& r, int& c) const {
    for (int rr = 0; rr < rows_; ++rr) {
        std::vector<std::string> texts;
        for (int cc = 0; cc < cols_; ++cc) texts.push_back(cell_text(rr, cc));
        for (int cc = 0; cc < cols_; ++cc) {
            if (texts[cc].empty()) continue;
            std::string s;
            // Joins cells until there are enough bytes to compare; the last cell may overshoot,
            // hence the prefix test.
            for (int k = cc; k < cols_ && s.size() < utf8.size(); ++k) s += texts[k];
            if (s.starts_with(utf8)) {
                r = rr;
                c = cc;
                return true;
            }
        }
    }
    return false;
}

CellAttrs PtyTerminal::attrs(int r, int c) const {
    CellAttrs a;
    VTermScreenCell cell;
    std::memset(&cell, 0, sizeof cell);
    // A position outside the screen yields the default attributes.
    if (!vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell)) return a;
    a.fg = colour_code(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
    a.bg = colour_code(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
    a.bold = cell.attrs.bold;
    a.reverse = cell.attrs.reverse;
    a.blink = cell.attrs.blink;
    a.underline = cell.attrs.underline != 0;
    return a;
}

int PtyTerminal::cursor_row() const {
    VTermPos p;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p.row;
}

int PtyTerminal::cursor_col() const {
    VTermPos p;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p.col;
}
