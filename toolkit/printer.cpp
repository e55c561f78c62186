// The printer driver.

#include "toolkit/printer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/files.h"
#include "platform/printer_port.h"
#include "toolkit/kbd.h"
#include "toolkit/line_edit.h"
#include "toolkit/msgbox.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace {

// Reads a one-character answer at the cursor; false when the user pressed Esc.
bool read_answer(char (&answer)[2]) {
    answer[0] = answer[1] = 0;
    return line_edit(answer, 1, 0, toolkit().video.normal, 0) != kKeyEsc;
}

}  // namespace

void prn_reset() { toolkit().prn = PrinterState{}; }

std::optional<PrinterLanguage> prn_load_config() {
    PrinterConfig& c = toolkit().prn.config;
    const std::optional<PrinterLanguage> found = prn_read_config(c);
    const PrinterLanguage type = prn_config_type(c);
    toolkit().prn.codes = prn_codes_for(type);
    toolkit().prn.port = c.lpt2 == 1 ? 1 : 0;
    toolkit().prn.codes.port.assign(1, char('0' + toolkit().prn.port));  // "1" for LPT2, "0" for LPT1
    if (type == PrinterLanguage::Hp) toolkit().prn.hp_fonts = prn_hp_font_table();
    toolkit().prn.type = type;
    return found;
}

void prn_select_type() {
    PrinterConfig c;
    int h = win_open(10, 8, 55, 9, kFrameSingle, "", toolkit().video.normal, toolkit().video.reverse);
    win_puts(h, 1, 1, " Enter the letter indicated for your printer type:");
    win_puts(h, 2, 2, " If IBM Proprinter or compatible, enter 'I'");
    win_puts(h, 2, 3, " If Epson FX       or compatible, enter 'F'");
    win_puts(h, 2, 4, " If HP Laserjet    or compatible, enter 'H'");
    win_puts(h, 2, 5, std::string(42, ' '));
    win_show(h);
    char letter[2], port[2];
    if (!read_answer(letter)) {
        win_close(h);
        return;
    }
    win_puts(h, 2, 7, " Default printer:   1 for LPT1, 2 for LPT2");
    win_puts(h, 2, 8, std::string(42, ' '));
    win_show(h);
    if (!read_answer(port)) {
        win_close(h);
        return;
    }
    win_close(h);
    char l = letter[0];
    if (l == 'I' || l == 'i') c.ibm = 1;
    else if (l == 'H' || l == 'h') c.hp = 1;
    else c.epson = 1;
    if (std::atoi(port) == 2) c.lpt2 = 1;
    unsigned char bytes[8];
    const std::uint16_t words[4] = {c.ibm, c.epson, c.hp, c.lpt2};
    for (int i = 0; i < 4; ++i) {
        bytes[2 * i] = std::uint8_t(words[i] & 0xFF);
        bytes[2 * i + 1] = std::uint8_t(words[i] >> 8);
    }
    write_file_atomic(resolve_name(kPrinterConfigFile), bytes, sizeof bytes);
}

namespace {

// The box of a port that is not ready or whose job failed; true when the user asks to try again
// (any key), false for Esc.
bool status_box(std::uint8_t status) {
    const char* first;
    int width;
    if (status & kPrnIoError) first = "Printer not responding. Check printer", width = 39;
    else first = "Printer out of paper. Check printer", width = 37;
    int key = msg_box({20, 10, width, 4, "", false, true},
                      {{2, 2, first}, {2, 3, "and press any key to try again."},
                       {2, 4, "<< Press ESCAPE to abort print >>"}});
    return key != kKeyEsc;
}

// The look at the keys after a string printed, at a fraction of a full one's cost: the host may
// have answered it in advance (see Host::quiet_polls). undecided is set when no key was found and
// the keyboard holds the start of one not told yet (an Esc that may still become Alt+letter).
int step_look(bool& undecided) {
    undecided = false;
    Host* h = toolkit().video.host;
    if (!h) return 0;
    if (h->quiet_polls > 0) {
        --h->quiet_polls;
        return 0;
    }
    KeyEvent ev;
    const KeyRead read = h->poll_key(ev, undecided);
    return read == KeyRead::None ? 0 : kbd_polled_key(read, ev);
}

// A full look at the keys while printing (after a wait for the destination, or for an Esc that may
// still become Alt+letter); undecided tells that the keyboard holds such a key.
int full_look(bool& undecided) {
    const int key = kbd_poll();
    Host* h = toolkit().video.host;
    undecided = key == 0 && h && h->key_undecided();
    return key;
}

// The keys given by a look after a string printed or a wait for the destination: Esc stops the
// print (1), Space pauses it until any key, anything else is dropped. An Esc that may still become
// Alt+letter is waited for (a few hundredths of a second), so that an Esc typed during a short
// print stops it and goes no further. While the destination is a block behind, the program waits
// for it here, looking at the keys all the while; when Esc stops a print whose destination has
// not taken everything, the job is abandoned (a command is ended).
int keys_while_printing(int port, int key, bool undecided) {
    for (;;) {
        for (int i = 0; key == 0 && undecided && i < 400; ++i) {
            toolkit().video.host->sleep_ms(5);
            key = full_look(undecided);
        }
        if (key == kKeyEsc) {
            if (printer_port_holding(port)) printer_port_abandon_job(port);
            return 1;
        }
        if (key == ' ') {
            std::uint8_t ch = 0, scan = 0;
            kbd_getkey(ch, scan);
        }
        if (!printer_port_behind(port)) return 0;
        printer_port_pump(port, 20);
        key = full_look(undecided);
    }
}

}  // namespace

int prn_ready() {
    // Read once per print command: a command that prints thousands of forms checks the printer
    // before each one, and the type cannot change in between.
    if (!(toolkit().prn.job_depth > 0 && toolkit().prn.job_config_read)) {
        if (!prn_load_config()) {
            prn_select_type();
            prn_load_config();
        }
        toolkit().prn.job_config_read = toolkit().prn.job_depth > 0;
    }
    for (;;) {
        int port = toolkit().prn.port;
        bool in_job = toolkit().prn.job_depth > 0 && toolkit().prn.job_port == port;
        if (toolkit().prn.job_depth > 0 && !in_job && toolkit().prn.job_port >= 0)
            printer_port_end_job(toolkit().prn.job_port);
        if (toolkit().prn.job_depth > 0) toolkit().prn.job_port = port;
        std::uint8_t status = in_job ? printer_port_status_in_job(port, toolkit().prn.type)
                                     : printer_port_status(port, toolkit().prn.type);
        if (!(status & (kPrnIoError | kPrnPaperOut))) break;
        if (!status_box(status)) return 0;
    }
    // Esc already typed (with the Enter that chose the print, say) stops it before it starts.
    return prn_puts(toolkit().prn.codes.cr) ? 0 : 1;
}

PrnJob::PrnJob() {
    if (toolkit().prn.job_depth++ == 0) {
        toolkit().prn.job_port = -1;
        toolkit().prn.job_config_read = false;
    }
}

PrnJob::~PrnJob() {
    // A failure not taken by finish() is told at the next ready check. While the program is
    // leaving (an emergency end unwinds through here) no key is looked at any more.
    if (!finished_) end(std::uncaught_exceptions() == 0 && !toolkit().kbd.terminating);
}

void PrnJob::end(bool with_keys) {
    finished_ = true;
    if (--toolkit().prn.job_depth != 0 || toolkit().prn.job_port < 0) return;
    const int port = toolkit().prn.job_port;
    toolkit().prn.job_port = -1;
    // The destination takes the rest while the keys are looked at; Esc gives the rest up.
    while (with_keys && printer_port_holding(port)) {
        bool undecided = false;
        const int key = full_look(undecided);
        if (keys_while_printing(port, key, undecided)) return;
        printer_port_pump(port, 20);
    }
    printer_port_end_job(port);
    failure_ = printer_port_take_failure(port);
}

std::uint8_t PrnJob::finish() {
    if (!finished_) end(true);
    return failure_;
}

void prn_command(const std::function<void()>& print) {
    for (;;) {
        PrnJob job;
        print();
        const std::uint8_t failure = job.finish();
        if (!failure || !status_box(failure)) return;
    }
}

int prn_puts(std::string_view text) {
    const int port = toolkit().prn.port;
    const bool behind = printer_port_write(port, text.data(), text.size());
    // Nearly always no key and a destination that keeps up: nothing more to do.
    bool undecided = false;
    const int key = step_look(undecided);
    if (key == 0 && !undecided && !behind) return 0;
    return keys_while_printing(port, key, undecided);
}

namespace {
std::string centre_blanks(std::string_view& text) {
    std::size_t start = text.find_first_not_of(' ');
    text = start == std::string_view::npos ? std::string_view() : text.substr(start);
    return std::string(text.size() >= 80 ? 0 : (80 - text.size()) / 2, ' ');
}
}  // namespace

int prn_center(std::string_view text) {
    std::string line = centre_blanks(text);
    line += text;
    int esc = prn_puts(line);
    return prn_puts(toolkit().prn.codes.crlf) | esc;
}

int prn_center_ul(std::string_view text) {
    std::string blanks = centre_blanks(text);
    int esc = prn_puts(toolkit().prn.codes.cr);
    esc |= prn_puts(blanks);
    esc |= prn_puts(toolkit().prn.codes.ul_on);
    esc |= prn_puts(text);
    esc |= prn_puts(toolkit().prn.codes.ul_off);
    return prn_puts(toolkit().prn.codes.crlf) | esc;
}

std::size_t prn_cell_bound(std::size_t slot_size, int width) {
    return std::max<std::size_t>({slot_size, width > 0 ? std::size_t(width) : 0, 1});
}

std::size_t prn_put_cell(char* cell, std::string_view text, int width) {
    if (width == 1 && (text.empty() || text[0] == '_')) {
        *cell = ' ';
        return 1;
    }
    if (width <= 1) {
        if (!text.empty()) std::memcpy(cell, text.data(), text.size());
        return text.size();
    }
    // The first `width` characters that are not underscores, padded to the width: amounts
    // (width 10) on the left, texts on the right. Built in place in one pass over the text.
    const std::size_t w = std::size_t(width);
    std::size_t kept = 0;
    if (!text.empty() && std::memchr(text.data(), '_', text.size()) == nullptr) {
        kept = std::min(text.size(), w);  // most values hold no underscore
        std::memcpy(cell, text.data(), kept);
    } else {
        for (std::size_t i = 0; i < text.size() && kept < w; ++i)
            if (text[i] != '_') cell[kept++] = text[i];
    }
    if (width == 10) {
        std::memmove(cell + (w - kept), cell, kept);
        std::memset(cell, ' ', w - kept);
    } else {
        std::memset(cell + kept, ' ', w - kept);
    }
    return w;
}

void prn_append_cell(std::string& out, std::string_view text, int width) {
    const std::size_t at = out.size();
    out.resize(at + prn_cell_bound(text.size(), width));
    out.resize(at + prn_put_cell(out.data() + at, text, width));
}

void prn_append_field(std::string& out, std::string_view text, int width) {
    out += toolkit().prn.codes.ul_on;
    prn_append_cell(out, text, width);
    out += toolkit().prn.codes.ul_off;
}

std::string prn_field(std::string_view text, int width) {
    std::string out;
    prn_append_field(out, text, width);
    return out;
}
