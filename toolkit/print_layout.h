// Print layouts as data: each printed page is a list of items (control strings, literal texts,
// fields with a print width, runs of one character) that print_layout sends line by line through
// the printer driver. The forms, the transmittals and the calculator tape are written this way.
//
// A line is built from the items up to its PL_END: Code, Text, Field and Run items are
// concatenated into one text, which PL_END sends with prn_puts followed by crlf. A Send item
// sends its control string on its own, at once (before the line being built: "Send bold_on"),
// and so does PL_PUTS for a literal text that is not part of a line (a separator such as a form
// feed is pl_send(&PrinterCodes::ff)). An empty line at PL_END sends crlf alone.
//
// A Field names a text slot of the data block handed to print_layout (usually a record, or a
// struct holding a record and values built for the print) by its offset and size; the slot may
// lack its NUL. Its print is prn_field(value, width): the value underlined on exactly that width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/printer.h"

enum class PrintOp : std::uint8_t {
    Send,      // a control string on its own, now
    Puts,      // a literal text on its own, now
    Code,      // a control string inside the line
    Text,      // a literal text inside the line
    Field,     // prn_field of a slot of the data block
    Value,     // a slot of the data block as it stands (no underline, no padding)
    Run,       // count times one character
    End,       // send the line, then crlf
    Center,    // prn_center of a literal text (a whole line)
    CenterUl,  // prn_center_ul of a literal text (a whole line)
};

struct PrintItem {
    PrintOp op = PrintOp::End;
    const char* text = nullptr;                  // Puts, Text, Center, CenterUl
    std::string PrinterCodes::*code = nullptr;   // Send, Code
    std::uint32_t offset = 0, size = 0;          // Field: the slot in the data block
    int width = 0;                               // Field: print width; Run: count
    char ch = ' ';                               // Run
    std::uint32_t len = 0;                       // Puts, Text: the length of text, counted once
};

constexpr PrintItem pl_send(std::string PrinterCodes::*code) { return {PrintOp::Send, nullptr, code}; }
constexpr PrintItem pl_puts(const char* text) {
    return {PrintOp::Puts, text, nullptr, 0, 0, 0, ' ', std::uint32_t(std::char_traits<char>::length(text))};
}
constexpr PrintItem pl_code(std::string PrinterCodes::*code) { return {PrintOp::Code, nullptr, code}; }
constexpr PrintItem pl_text(const char* text) {
    return {PrintOp::Text, text, nullptr, 0, 0, 0, ' ', std::uint32_t(std::char_traits<char>::length(text))};
}
constexpr PrintItem pl_run(int count, char ch = ' ') {
    return {PrintOp::Run, nullptr, nullptr, 0, 0, count, ch};
}
constexpr PrintItem pl_blanks(int count) { return pl_run(count, ' '); }
constexpr PrintItem pl_end() { return {PrintOp::End}; }
constexpr PrintItem pl_center(const char* text) { return {PrintOp::Center, text}; }
constexpr PrintItem pl_center_ul(const char* text) { return {PrintOp::CenterUl, text}; }
constexpr PrintItem pl_field_at(std::size_t offset, std::size_t size, int width) {
    return {PrintOp::Field, nullptr, nullptr, std::uint32_t(offset), std::uint32_t(size), width};
}
constexpr PrintItem pl_value_at(std::size_t offset, std::size_t size) {
    return {PrintOp::Value, nullptr, nullptr, std::uint32_t(offset), std::uint32_t(size)};
}
// A field of the data block of type T: PL_FIELD(Record1042S, line1_gross, 10).
#define PL_FIELD(T, member, width) \
    pl_field_at(offsetof(T, member), sizeof(((T*)nullptr)->member), (width))
// A slot of the data block of type T printed as it stands: PL_VALUE(CopyTexts, copy_name).
#define PL_VALUE(T, member) pl_value_at(offsetof(T, member), sizeof(((T*)nullptr)->member))

// The control strings by name, for layouts: pl_send(pc::bold_on), pl_code(pc::cond_off).
namespace pc {
inline constexpr auto lq_on = &PrinterCodes::lq_on, lq_off = &PrinterCodes::lq_off;
inline constexpr auto cond_on = &PrinterCodes::cond_on, cond_off = &PrinterCodes::cond_off;
inline constexpr auto lpi6 = &PrinterCodes::lpi6, lpi8 = &PrinterCodes::lpi8;
inline constexpr auto cond_lpi8 = &PrinterCodes::cond_lpi8, norm_lpi6 = &PrinterCodes::norm_lpi6;
inline constexpr auto ul_on = &PrinterCodes::ul_on, ul_off = &PrinterCodes::ul_off;
inline constexpr auto ital_on = &PrinterCodes::ital_on, ital_off = &PrinterCodes::ital_off;
inline constexpr auto bold_on = &PrinterCodes::bold_on, bold_off = &PrinterCodes::bold_off;
inline constexpr auto sub_on = &PrinterCodes::sub_on, super_on = &PrinterCodes::super_on;
inline constexpr auto script_off = &PrinterCodes::script_off;
inline constexpr auto crlf = &PrinterCodes::crlf, ff = &PrinterCodes::ff, cr = &PrinterCodes::cr;
}  // namespace pc

// Prints the items with the data block they refer to. Returns 1 when everything was sent, 0 as
// soon as a prn_puts reports Esc (nothing more is sent). It checks nothing before it starts:
// callers run prn_ready themselves.
int print_layout(std::span<const PrintItem> items, const void* data = nullptr);

// The text of one line of items (from the first item up to, not including, the PL_END), with the
// codes of the current printer: what PL_END would send before its crlf. Send and Puts items are
// not part of it.
std::string print_layout_line(std::span<const PrintItem> items, const void* data = nullptr);

// A layout made ready once for the printer's control strings, for one printed thousands of times
// (a copy of Form 1042-S for every form): each run of its literal texts, character runs and
// in-line codes, with the underline codes around its fields, is joined into one text, so that a
// print appends a few texts and fills the fields. It sends exactly the strings print_layout sends,
// one key poll after each. It is made ready again when the printer's codes it joined have changed
// (another printer type chosen). The items must outlive it.
class PreparedLayout {
public:
    explicit PreparedLayout(std::span<const PrintItem> items) : items_(items) {}
    // As print_layout(items, data).
    int print(const void* data = nullptr);
    // As print_layout_line(items, data).
    std::string first_line(const void* data = nullptr);

private:
    enum class Step : std::uint8_t { Bytes, Cell, Value, End, Send, Puts, Center, CenterUl };
    struct Prepared {
        Step step;
        std::uint32_t begin = 0, len = 0;  // Bytes: the text in joined_
        const PrintItem* item = nullptr;    // the item of every other step
    };
    void make_ready();
    bool ready() const;
    std::size_t put(char* at, const Prepared& p, const void* data) const;

    std::span<const PrintItem> items_;
    bool made_ = false;
    std::string joined_;
    std::vector<Prepared> steps_;
    // The codes joined into the texts, with the value each had then.
    std::vector<std::pair<std::string PrinterCodes::*, std::string>> codes_used_;
    std::string line_;  // room for the longest line, where each line is built
};
