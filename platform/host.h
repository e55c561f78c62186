// The host layer: the few PC services the programs rely on (text video memory, cursor, keyboard,
// speaker, clock and program exit). Everything above platform/ talks to the machine only through a
// Host; the terminal host shows it with ncursesw, the headless host runs it inside tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

// One cell of text video memory: character (code page 437) in the low byte, attribute in the high.
using Cell = std::uint16_t;
constexpr Cell make_cell(std::uint8_t ch, std::uint8_t attr) { return Cell(ch | (attr << 8)); }
constexpr std::uint8_t cell_char(Cell c) { return std::uint8_t(c & 0xFF); }
constexpr std::uint8_t cell_attr(Cell c) { return std::uint8_t(c >> 8); }

// A key as the PC keyboard BIOS gives it: an ordinary key has its character code and scan 0;
// an extended key has character code 0 and its scan code.
struct KeyEvent {
    std::uint8_t ch = 0;
    std::uint8_t scan = 0;
    bool operator==(const KeyEvent&) const = default;
};

// The scan codes of the extended keys, under their keyboard names.
enum Scan : std::uint8_t {
    kScanAltP = 25,
    kScanAltF = 33,
    kScanAltH = 35,
    kScanAltL = 38,
    kScanAltC = 46,
    kScanAltM = 50,
    kScanF1 = 59,
    kScanF4 = 62,
    kScanF10 = 68,
    kScanHome = 71,
    kScanUp = 72,
    kScanPgUp = 73,
    kScanLeft = 75,
    kScanRight = 77,
    kScanEnd = 79,
    kScanDown = 80,
    kScanPgDn = 81,
    kScanIns = 82,
    kScanDel = 83,
    kScanF11 = 133,
    kScanF12 = 134,
};

constexpr std::uint8_t kKeyEnter = 13;
constexpr std::uint8_t kKeyEsc = 27;
constexpr std::uint8_t kKeyBackspace = 8;
constexpr std::uint8_t kKeyCtrlC = 3;

// What a key read found.
enum class KeyRead {
    Key,        // a key is in the event
    None,       // poll only: nothing waiting
    Terminate,  // the program is told to terminate (terminal closed, shutdown): save and leave
};

class Host {
public:
    virtual ~Host() = default;

    // Text video memory, 25 rows of 80 cells, row after row.
    Cell vram[kScreenRows * kScreenCols] = {};

    // 3 on a colour display, 7 on a monochrome one.
    virtual int video_mode() const = 0;

    // The hardware cursor: 0-based row and column; shape as first and last scan line
    // (start above end, or start 16 and beyond, hides it).
    void set_cursor_pos(int row, int col) { cursor_row = row, cursor_col = col; }
    void set_cursor_shape(int start, int end) { cursor_start = start, cursor_end = end; }
    int cursor_row = 0, cursor_col = 0;
    int cursor_start = 6, cursor_end = 7;
    bool cursor_visible() const { return cursor_start < 16 && cursor_start <= cursor_end; }

    // The rows (0-based, first and last, frame included) of the window opened last and still
    // open, or -1 when only the screen itself is open: a host that shows fewer rows than the
    // screen keeps that window in view.
    int window_top = -1, window_bottom = -1;

    // Shows video memory and the cursor to the user (only what changed).
    virtual void present() = 0;

    // Reads one key. With wait, blocks until a key or a terminate request arrives;
    // without, returns None when no key is waiting.
    virtual KeyRead read_key(KeyEvent& out, bool wait) = 0;
    // True while the keyboard holds the start of a key that is not told yet (an Esc that may still
    // become Alt+letter): a poll finds nothing until it is.
    virtual bool key_undecided() { return false; }
    // The look at the keyboard between two steps of a long job that follow each other closely
    // (every string printed): the screen shown as present() shows it, a key read as
    // read_key(out, false) reads it, and, when none was found, undecided set as key_undecided()
    // tells.
    virtual KeyRead poll_key(KeyEvent& out, bool& undecided) {
        present();
        const KeyRead read = read_key(out, false);
        undecided = read == KeyRead::None && key_undecided();
        return read;
    }
    // How many of the next such polls the host has answered in advance with "no key": the caller
    // counts them off instead of calling poll_key. A host that looks at its terminal only every
    // few polls sets it after a look that found nothing (a few polls take microseconds, far less
    // than anyone takes to type a key); any other key read puts it back to 0. A host that must
    // see every poll leaves it at 0.
    int quiet_polls = 0;

    // Bell (character 7 on standard output) and a tone of a pitch and length.
    virtual void bell() = 0;
    virtual void tone(int freq_hz, int ms) = 0;

    // A visible pause, for the banner's slide.
    virtual void sleep_ms(int ms) = 0;

    // Milliseconds from an arbitrary start, for timing.
    virtual std::int64_t now_ms() = 0;
};

// Ends the program with a status: unwinds to the program's entry function, which returns it.
// Only the programs' run functions catch it.
struct ProgramExit {
    int status;
};
[[noreturn]] void host_exit(int status);
