// Shared pieces of the filing-run tests: payer files on disk, valid filing information, the
// expected records of the magnetic-media file built position by position, and one whole run.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "mag/mag_context.h"
#include "mag/maginfo.h"
#include "returns/records.h"
#include "tests/test_support.h"

// A Form 1042 of the agent Acme Trading Co with a number of Forms 1042-S.
Record1042 acme_return(int forms);
// A valid one-line Form 1042-S: John Smith in London, income code 01 at rate 30, 1234.56 gross.
Record1042S smith_form();

std::string bytes_of(const Record1042& r);
std::string bytes_of(const std::vector<Record1042S>& forms);
// Writes <name>.H97 and <name>.J97.
void write_payer(const TempDir& dir, const std::string& name, const Record1042& r,
                 const std::vector<Record1042S>& forms);

// Filing information that passes the transmitter checks: Original marked, TCC 12ABC.
MagInfo valid_info();

// A record of the file as the layouts' tables describe it: blanks, values at 1-based positions.
struct Rec {
    std::string s = std::string(498, ' ');
    Rec& at(int pos, std::string_view value);
    Rec& field(int pos, int len, std::string_view value);  // the value and blanks to len
    std::string line() const { return s + "\r\n"; }
};
// The records the Acme fixtures give.
Rec acme_t(std::string_view name = "ACME TRADING CO");
Rec smith_q();  // for smith_form()
Rec acme_w(int q_count, std::string_view name = "ACME TRADING CO");
// The file of a run over payers that each give these records, closed by the Y record.
std::string mag_file(const std::vector<Rec>& records, std::string_view y);

// Printer configuration: an Epson FX on LPT1.
void write_epson_config(const TempDir& dir);

// A working directory for filing runs: a context with valid filing information, a drive folder
// ./A, an Epson printer, and the screens of every key wait kept.
struct MagRun {
    MagRun();
    TempDir dir;
    Screen screen;
    MagContext ctx;
    int run(const std::string& current = "ACME");
    std::string file() const { return dir.read("A/1042TAX"); }
    bool shown(std::string_view text) const;
};

// One filing run from the drive prompt to the transmittal, with drive A (./A), every prompt
// answered; returns run_filing's value.
int run_filing_with_keys(Screen& s, MagContext& ctx, const std::string& current, const std::string& keys = "A\r  ");
