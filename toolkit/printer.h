// The printer driver: the printer choice kept in "wdprnt", the control strings of the chosen
// printer type, the ready check with its status boxes, and the sending of text with the pause
// (Space) and abort (Esc) keys. Both programs print only through it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/printer_codes.h"

// The driver's state for the run; rebuilt from "wdprnt" at every prn_ready.
struct PrinterState {
    PrinterConfig config;
    PrinterCodes codes;
    // The LaserJet font selections, entry 1 in [0]; filled only when the type is HP (for the
    // other types the table is left as it was).
    std::array<std::string, kHpFontCount> hp_fonts;
    PrinterLanguage type = PrinterLanguage::Epson;  // the type the codes were loaded for
    int port = 0;  // the port the codes were loaded for: 0 LPT1, 1 LPT2 (codes.port as a number)
    int job_depth = 0;                              // open PrnJob scopes
    int job_port = -1;  // the port the scope's job went to, once it has started
    bool job_config_read = false;  // "wdprnt" has been read for the scope's job
};

// Puts the driver back to its state at program start (tests).
void prn_reset();

// Reads "wdprnt" into the driver's config and fills its codes (and hp_fonts for HP). Returns the
// type it names, none when the file cannot be opened (the Epson codes are loaded then).
std::optional<PrinterLanguage> prn_load_config();
// The printer type and port dialog; unless left with Esc, writes "wdprnt".
void prn_select_type();
// The ready check before a job: loads the configuration (running the dialog when there is none),
// reads the port's status and shows the status boxes until the printer is ready (1) or the user
// presses Esc (0). A new print job starts here.
int prn_ready();
// One print job for a whole print command: while a PrnJob lives, the ready checks of the command
// (one per copy, one per label) keep the job that its first ready check started, and the job
// ends, and reaches the printer or the spooler, when the outermost PrnJob ends. Without one, a job
// runs from one ready check to the next (or to the program's end).
struct PrnJob {
    PrnJob();
    ~PrnJob();
    PrnJob(const PrnJob&) = delete;
    PrnJob& operator=(const PrnJob&) = delete;
    // Ends the job now (the outermost scope: the destination takes the rest, keys looked at, and
    // the command is given a moment to finish) and returns the status bits of its failure, 0 when
    // it went well, was stopped with Esc or is still running. Without it, the end of the scope
    // ends the job and a failure is told at the next ready check.
    std::uint8_t finish();

private:
    void end(bool with_keys);
    bool finished_ = false;
    std::uint8_t failure_ = 0;
};

// One print command as one job: when its job failed (a command that failed, a write that failed,
// a PDF that could not be written), the printer box says so at once; any key prints the whole
// command again, Esc gives it up.
void prn_command(const std::function<void()>& print);

// Sends a text to the configured port; then polls the keyboard once: 1 when Esc was pressed,
// Space pauses until any key, anything else is dropped (0).
int prn_puts(std::string_view text);
// The text without its leading blanks, centred on an 80-column line, then crlf. Returns 1 when
// Esc was pressed during any of its sends.
int prn_center(std::string_view text);
// The same with only the text underlined.
int prn_center_ul(std::string_view text);
// ul_on + the value formatted to the width + ul_off. Width 1: a check box (empty or "_" gives one
// blank, else the text whole); width 0: the text unchanged; otherwise the underscores removed, at
// most width characters, right-aligned when the width is 10 (money), else left-aligned, padded
// with blanks.
std::string prn_field(std::string_view text, int width);
// The same, appended to a line being built.
void prn_append_field(std::string& out, std::string_view text, int width);
// The value formatted to the width as prn_field does, without the underline codes around it.
void prn_append_cell(std::string& out, std::string_view text, int width);
// The same written at cell, which has room for prn_cell_bound(text's size or more, width)
// characters; returns how many it wrote.
std::size_t prn_put_cell(char* cell, std::string_view text, int width);
std::size_t prn_cell_bound(std::size_t text_size, int width);
