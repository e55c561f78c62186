// The records of the magnetic-media file: their layouts as data and the one builder that turns a
// layout into a record of 498 characters ending in CR LF.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "mag/filing_run.h"
#include "returns/records.h"

constexpr int kMagRecordLength = 498;
constexpr int kMagLineLength = kMagRecordLength + 2;  // with CR LF

// A blank text (empty, starting with "_", blanks only) becomes n blanks; any other is cut to n
// characters or filled on the right with blanks.
std::string pad_blank(std::string_view text, int n);
// A number right-aligned in n zeros: "_", blanks and "." are removed (amounts are written in
// cents); what is left is placed at the right end of n zeros, cut to its first n characters when
// longer. Nothing left, or a value of 0, gives n zeros.
std::string zero_fill(std::string_view text, int n);
// Every letter a to z becomes upper case; any other character stays.
void mag_upper(std::string& record);

// The transmitter of a payer's T record: the agent or other transmitter of the filing
// information, or the payer itself.
struct Transmitter {
    std::string_view idn, name, street, city, state, zip;
};

// What the fields of the four records are taken from.
struct MagSource {
    const Transmitter* tx = nullptr;
    std::string_view tcc;
    const Record1042* payer = nullptr;      // the payer's Form 1042
    const Record1042S* form = nullptr;      // the Form 1042-S of a Q record
    int line = 0;                           // Q: 0 the whole form, 1 or 2 that line alone
    bool correction = false;                // the Correction box of the filing information
    long disk_number = 0, payer_q_count = 0, w_count = 0;
};

enum class MagFormat {
    Constant,      // the constant text, blanks after it
    Text,          // text, left: pad_blank
    Digits,        // digits, left: the digits only, then pad_blank
    Number,        // number, right: zero_fill
    NumberOrBlank, // zero_fill, or blanks for a value that is blank or 0
};

// Room a field's source may write a text it makes into (a count, the recipient's name).
struct MagScratch {
    char text[64];
};

// One field of a record: 1-based position, length, and where its content comes from.
struct MagField {
    int pos, len;
    MagFormat format;
    const char* constant;                         // Constant only
    // Every other format: the field's text, viewing the source's records or the scratch room.
    std::string_view (*source)(const MagSource&, MagScratch&);
    // Or, with a size, a slot of the Form 1042-S (MagSource::form) read in place: its offset in
    // the record and its size.
    std::size_t slot_at = 0, slot_size = 0;
};

std::span<const MagField> t_record_layout();
std::span<const MagField> q_record_layout();
std::span<const MagField> w_record_layout();
std::span<const MagField> y_record_layout();

// Fills a record from a layout: 498 characters, upper case, control characters blanked (a stray
// byte from a damaged file can never split a record), then CR LF.
// The record is written into line, kMagLineLength characters, without allocating.
void mag_build(std::span<const MagField> layout, const MagSource& src, char* line);
std::string mag_build(std::span<const MagField> layout, const MagSource& src);

// The 1-based position of the first number field of a built record that holds anything but digits
// (a sign, a letter; a number-or-blank field may also be all blanks); 0 when every one is digits.
int mag_number_fault(std::span<const MagField> layout, std::string_view record);

// The net income of a single Q record: line 1's, line 2's, the line-3 total or nothing, chosen by
// the income codes 15 and 16.
std::string_view net_income_choice(const Record1042S& form);
// The two lines of a form must be reported as two Q records: both rates given and different, both
// income codes given and different, or both country codes given and different.
bool q_needs_split(const Record1042S& form);

// The summary of a payer as the transmittal shows it, from its Form 1042 and its Q records.
PayerSummary payer_summary_of(const Record1042& payer, long q_count);
