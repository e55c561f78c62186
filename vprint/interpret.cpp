// The printer emulator. One paper engine (head position, pages, runs) serves two front ends: the
// dot-matrix languages of the Proprinter and the FX, and the LaserJet's PCL.
//
// The control strings that the driver sends are not repeated here: the dot-matrix front end looks
// them up in the driver's own tables (prn_codes_for) and knows only what each member does. The
// other commands of each language are known by their length, so that a sequence the driver never
// sends is skipped whole instead of printing its parameter bytes.

#include "vprint/interpret.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/printer_codes.h"
#include "vprint/metrics.h"

namespace {

constexpr double kLineWidth = 8 * kPointsPerInch;      // the printers' 8-inch line
constexpr double kTopMargin = kPointsPerInch / 2;      // first line half an inch below the edge
constexpr double kHeadAscent = 7;                      // 9-pin head: 7 dots of 1/72" above the baseline
constexpr double kCourierAdvance = 0.6;                // Courier's advance, in em
constexpr double kDotCondensedCpi = 120.0 / 7.0;       // 17.1 cpi
constexpr double kHpCondensedCpi = 16.67;
constexpr double kScriptScale = 2.0 / 3.0;             // sub- and superscript characters
constexpr double kEpsilon = 0.01;

constexpr double kMostStretch = 3;                     // the widest a PDF draws a glyph: 300 %
constexpr double kTallestType = 600;                   // the largest font size a PDF draws, in points

// A printer's characters fit its line: at a line spacing closer than the font's size (8 lines per
// inch and closer) the glyphs are drawn as tall as the spacing, their advance unchanged; never so
// small that the advance would stretch them past what a PDF can draw.
double glyph_size(double font_size, double spacing, double advance) {
    double size = spacing > 0 ? std::min(font_size, spacing) : font_size;
    return std::max(size, std::min(font_size, advance / (kCourierAdvance * kMostStretch)));
}

// ---------------------------------------------------------------------------------------------
// Characters: the PC's code page 437 as the programs send it, given as WinAnsi for the PDF fonts.

unsigned char winansi_of(unsigned char ch) {
    if (ch < 0x80) return ch;
    char32_t cp = cp437_to_unicode(ch);
    if (cp >= 0xA0 && cp <= 0xFF) return static_cast<unsigned char>(cp);
    switch (cp) {
    case 0x0192: return 0x83;  // f with hook
    case 0x2022: case 0x2219: return 0x95;  // bullet
    case 0x2591: case 0x2592: case 0x2593: case 0x2588: case 0x2584: case 0x258C: case 0x2590:
    case 0x2580: case 0x25A0: return '#';
    case 0x2502: case 0x2551: return '|';
    case 0x2500: return '-';
    case 0x2550: return '=';
    default: break;
    }
    if (cp >= 0x2500 && cp <= 0x257F) return '+';  // corners and junctions of the frames
    return '?';
}

// ---------------------------------------------------------------------------------------------
// The look of the characters being printed.

struct Look {
    Face face = Face::Courier;
    double size = 12;
    double hscale = 100;
    double pitch = 10;  // 0: proportional
    double rise = 0;
    bool bold = false, italic = false, underline = false;
    bool operator==(const Look&) const = default;
};

// The paper under the head: where the next character goes, and the pages printed so far.
// Dot-matrix printers feed continuous stock: a line past the form's end prints on the next form,
// as the paper goes on, and a form feed goes to the next top of form. The LaserJet composes one
// page at a time: a line below the text area, or a form feed, ejects the page.
// The paper moves only forward, so a page is handed on as soon as a character goes on a later one:
// only the pages under the head are held.
class Carriage {
public:
    Carriage(Paper paper, bool continuous, const PageSink& on_page) : continuous_(continuous), on_page_(on_page) {
        paper_size(paper, doc_.width, doc_.height);
        left_ = (doc_.width - kLineWidth) / 2;
        x_ = left_;
    }

    double left() const { return left_; }
    double right() const { return left_ + kLineWidth; }
    double x() const { return x_; }
    // A move that is not a character's advance ends the run being built.
    void set_x(double x) {
        x_ = std::clamp(x, left_, right());
        open_ = false;
    }
    void carriage_return() { set_x(left_); }

    // Whether a character still goes on the line: it starts within the 8 inches and ends before
    // the paper's unprintable edge. (The heading of the Form 1042-S is 80 columns and one
    // condensed blank, a seventeenth of an inch more than the line.)
    bool fits(double advance) const {
        return x_ < right() - kEpsilon && x_ + advance <= doc_.width - kPointsPerInch / 8;
    }

    void print(unsigned char ch, double advance, const Look& look) {
        // The run being built stays on its page and line until the head moves other than by a
        // character: only the look can end it.
        if (open_ && look == open_look_) {
            Run& r = doc_.pages[std::size_t(marked_page_ - base_)].runs.back();
            r.text += char(ch);
            r.width += advance;
            x_ += advance;
            return;
        }
        int page;
        double y;
        position(page, y);
        page = std::max(page, base_);  // (the pages before base_ are gone; no move goes back to them)
        if (page >= base_ + int(doc_.pages.size())) {
            complete_before(page);
            doc_.pages.resize(1);
        }
        auto& runs = doc_.pages[std::size_t(page - base_)].runs;
        if (open_ && !runs.empty() && runs.back().y == y && look_of(runs.back()) == look) {
            runs.back().text += char(ch);
            runs.back().width += advance;
        } else {
            Run r;
            r.x = x_, r.y = y, r.width = advance, r.size = look.size, r.hscale = look.hscale, r.pitch = look.pitch;
            r.rise = look.rise, r.face = look.face, r.bold = look.bold, r.italic = look.italic;
            r.underline = look.underline;
            r.text = std::string(1, char(ch));
            runs.push_back(std::move(r));
        }
        open_ = true;
        open_look_ = look;
        x_ += advance;
        marked_page_ = page;
    }

    // Prints the characters of text, the first of which fits, up to the first that does not fit;
    // how many it printed.
    std::size_t print_fitting(std::string_view text, double advance, const Look& look) {
        print(static_cast<unsigned char>(text[0]), advance, look);
        Run& r = doc_.pages[std::size_t(marked_page_ - base_)].runs.back();
        // The same sums as fits() and print() make, character by character, kept in registers.
        const double last_start = right() - kEpsilon, edge = doc_.width - kPointsPerInch / 8;
        double x = x_, width = r.width;
        std::size_t n = 1;
        for (; n < text.size() && x < last_start && x + advance <= edge; ++n) {
            width += advance;
            x += advance;
        }
        r.width = width;
        x_ = x;
        r.text.append(text.data() + 1, n - 1);
        return n;
    }

    // Moves the paper up by dy (down the page); first_line is where a fresh LaserJet page puts its
    // first baseline below the top margin.
    void feed(double dy, double first_line) {
        open_ = false;
        if (continuous_) {
            head_ = std::max(0.0, head_ + dy);
        } else {
            baseline_ = std::max(kTopMargin, baseline_ + dy);
            if (baseline_ > doc_.height - kTopMargin + kEpsilon) eject(first_line);
        }
    }
    void form_feed(double first_line) {
        if (continuous_) {
            double k = std::floor((head_ - kTopMargin) / doc_.height + kEpsilon / doc_.height) + 1;
            head_ = k * doc_.height + kTopMargin;
        } else {
            eject(first_line);
        }
        carriage_return();
    }
    // LaserJet: the page is ejected when anything is on it (the reset).
    void eject_if_marked(double first_line) {
        if (!continuous_ && marked_page_ == page_) eject(first_line);
    }
    // LaserJet: the baseline's place on the page being composed.
    double baseline() const { return baseline_; }
    void set_baseline(double y) {
        if (continuous_) return;
        baseline_ = std::clamp(y, 0.0, doc_.height);
        open_ = false;
    }

    // Hands on the pages still held; blank pages at the end are not kept.
    void finish() { complete_before(base_ + int(doc_.pages.size())); }

private:
    static Look look_of(const Run& r) {
        return Look{r.face, r.size, r.hscale, r.pitch, r.rise, r.bold, r.italic, r.underline};
    }

    void position(int& page, double& y) const {
        if (continuous_) {
            double baseline = head_ + kHeadAscent;
            page = int(std::floor(baseline / doc_.height));
            y = baseline - page * doc_.height;
        } else {
            page = page_;
            y = baseline_;
        }
    }

    // Hands on every page before that one (a page never printed on is a blank page). Runs of
    // blanks alone are dropped; a blank page is held back until a printed one follows it.
    void complete_before(int page) {
        for (; base_ < page; ++base_) {
            Page done;
            if (!doc_.pages.empty()) {
                done = std::move(doc_.pages.front());
                doc_.pages.erase(doc_.pages.begin());
            }
            std::erase_if(done.runs, [](const Run& r) {
                return !r.underline && r.text.find_first_not_of(' ') == std::string::npos;
            });
            if (done.runs.empty()) {
                ++blank_pages_;
                continue;
            }
            for (; blank_pages_ > 0; --blank_pages_) on_page_(Page{});
            on_page_(std::move(done));
        }
    }

    void eject(double first_line) {
        ++page_;
        baseline_ = kTopMargin + first_line;
        open_ = false;
        carriage_return();
    }

    Document doc_;                       // the paper; its pages are those from base_ on
    bool continuous_;
    const PageSink& on_page_;
    int base_ = 0;                       // the number of the first page held
    int blank_pages_ = 0;                // blank pages handed on once a printed one follows
    double left_ = 0, x_ = 0;
    double head_ = kTopMargin;           // dot matrix: the head's place along the stock
    int page_ = 0;                       // LaserJet: the page being composed
    double baseline_ = kTopMargin + 9;   // LaserJet: 3/4 of the default line spacing below the margin
    int marked_page_ = -1;               // the last page a character went on
    bool open_ = false;                  // the last run may take the next character
    Look open_look_;                     // the look of that run
};

// Reads one parameter byte; false (and the position at the end) when the stream is cut short.
bool take(std::string_view in, std::size_t& i, unsigned& value) {
    if (i >= in.size()) return false;
    value = static_cast<unsigned char>(in[i++]);
    return true;
}

void skip(std::string_view in, std::size_t& i, std::size_t n) { i = std::min(in.size(), i + n); }

// One byte of the stream for a printer language's front end: an escape sequence (the front end
// reads its parameters), a control character, or a character to print.
template <class Front>
void take_byte(Front& front, std::string_view in, std::size_t& i) {
    unsigned char ch = static_cast<unsigned char>(in[i++]);
    if (ch == 0x1B) {
        front.escape(in, i);
    } else if (ch < 0x20 || ch == 0x7F) {
        front.control(ch);
    } else {
        front.print(ch);
    }
}

// ---------------------------------------------------------------------------------------------
// IBM Proprinter and Epson FX.

// What a driver control string does on a dot-matrix printer, by member of PrinterCodes. The
// combined members (cond_lpi8, norm_lpi6) are their parts one after the other; crlf, ff and cr
// are control characters of their own.
enum class DotEffect { None, CondOn, CondOff, Lpi6, Lpi8, UlOn, UlOff, ItalOn, ItalOff, BoldOn, BoldOff, Sub, Super, ScriptOff };

struct DotMember {
    std::string PrinterCodes::*member;
    DotEffect effect;
};
constexpr DotMember kDotMembers[] = {
    {&PrinterCodes::lq_on, DotEffect::None},  // letter quality: the same characters on paper
    {&PrinterCodes::lq_off, DotEffect::None},
    {&PrinterCodes::cond_on, DotEffect::CondOn},
    {&PrinterCodes::cond_off, DotEffect::CondOff},
    {&PrinterCodes::lpi6, DotEffect::Lpi6},
    {&PrinterCodes::lpi8, DotEffect::Lpi8},
    {&PrinterCodes::ul_on, DotEffect::UlOn},
    {&PrinterCodes::ul_off, DotEffect::UlOff},
    {&PrinterCodes::ital_on, DotEffect::ItalOn},
    {&PrinterCodes::ital_off, DotEffect::ItalOff},
    {&PrinterCodes::bold_on, DotEffect::BoldOn},
    {&PrinterCodes::bold_off, DotEffect::BoldOff},
    {&PrinterCodes::sub_on, DotEffect::Sub},
    {&PrinterCodes::super_on, DotEffect::Super},
    {&PrinterCodes::script_off, DotEffect::ScriptOff},
};

struct DotSequence {
    std::string bytes;
    DotEffect effect;
};

// Strings looked for at every byte of a stream, with the place of those that begin with each byte
// value: most bytes of a print are characters, which begin none and are passed at one look.
template <class Item>
struct SequenceList {
    std::vector<Item> items;  // by first byte, the longest first among those of one first byte
    std::array<std::uint16_t, 257> first{};  // items[first[b], first[b + 1]) begin with byte b

    static const std::string& bytes_of(const std::string& s) { return s; }
    static const std::string& bytes_of(const DotSequence& s) { return s.bytes; }
    static unsigned char lead(const Item& it) { return static_cast<unsigned char>(bytes_of(it)[0]); }

    explicit SequenceList(std::vector<Item> list) : items(std::move(list)) {
        std::erase_if(items, [](const Item& it) { return bytes_of(it).empty(); });
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            return lead(a) != lead(b) ? lead(a) < lead(b) : bytes_of(a).size() > bytes_of(b).size();
        });
        std::size_t k = 0;
        for (unsigned b = 0; b <= 256; ++b) {
            while (k < items.size() && lead(items[k]) < b) ++k;
            first[b] = std::uint16_t(k);
        }
    }

    bool begins(char c) const {
        const unsigned char b = static_cast<unsigned char>(c);
        return first[b] != first[b + 1u];
    }

    // The place of the next byte from i on that begins one of them, or in.size().
    std::size_t next_start(std::string_view in, std::size_t i) const {
        if (!items.empty() && first[lead(items.front())] == 0 && first[lead(items.front()) + 1u] == items.size()) {
            // One byte begins them all (ESC for the LaserJet): looked for as the C library looks.
            const std::size_t at = in.find(char(lead(items.front())), i);
            return at == std::string_view::npos ? in.size() : at;
        }
        while (i < in.size() && !begins(in[i])) ++i;
        return i;
    }

    // The longest one at in[i], or null.
    const Item* match(std::string_view in, std::size_t i) const {
        const unsigned char b = static_cast<unsigned char>(in[i]);
        for (std::size_t k = first[b]; k < first[b + 1u]; ++k) {
            const std::string& s = bytes_of(items[k]);
            if (s.size() > in.size() - i) continue;
            std::size_t n = 1;  // the strings are a few bytes: compared here, not by a call
            while (n < s.size() && s[n] == in[i + n]) ++n;
            if (n == s.size()) return &items[k];
        }
        return nullptr;
    }
};

// The driver's control strings of a dot-matrix type with their effects.
const SequenceList<DotSequence>& dot_sequences(PrinterLanguage language) {
    auto build = [](PrinterLanguage type) {
        std::vector<DotSequence> list;
        const PrinterCodes& codes = prn_codes_for(type);
        for (const DotMember& m : kDotMembers)
            if (!(codes.*m.member).empty()) list.push_back({codes.*m.member, m.effect});
        return SequenceList<DotSequence>(std::move(list));
    };
    static const SequenceList<DotSequence> ibm = build(PrinterLanguage::Ibm), epson = build(PrinterLanguage::Epson);
    return language == PrinterLanguage::Ibm ? ibm : epson;
}

// How the parameters of an escape sequence that the driver does not send are laid out.
enum class DotArgs : std::uint8_t {
    Fixed,       // n bytes
    NulList,     // n bytes, then bytes up to a NUL (tab stops)
    Counted,     // n bytes, then a 16-bit count (low, high) and count * mult data bytes
    EpsonBitImage,  // mode, count; 1 or 3 bytes a column by the mode
    FormLength,  // one byte; when it is 0, one more (the length in inches)
    EpsonDefine, // NUL, first, last, then 12 bytes a character
};
// What one of these sequences does to the layout (most do nothing visible).
enum class DotExtra : std::uint8_t { None, Reset, Spacing7, Spacing216, Spacing72, Feed216, Wide, WideLine, Condensed, Pica, Elite };

struct DotCommand {
    unsigned char code;  // the byte after ESC
    DotArgs args;
    std::uint8_t n;
    std::uint8_t mult;
    DotExtra extra;
};

using A = DotArgs;
using X = DotExtra;
// Epson FX (ESC/P).
constexpr DotCommand kEpsonCommands[] = {
    {'@', A::Fixed, 0, 0, X::Reset},       {'E', A::Fixed, 0, 0, X::None},  {'F', A::Fixed, 0, 0, X::None},
    {'G', A::Fixed, 0, 0, X::None},        {'H', A::Fixed, 0, 0, X::None},  {'4', A::Fixed, 0, 0, X::None},
    {'5', A::Fixed, 0, 0, X::None},        {'-', A::Fixed, 1, 0, X::None},  {'S', A::Fixed, 1, 0, X::None},
    {'T', A::Fixed, 0, 0, X::None},        {'0', A::Fixed, 0, 0, X::None},  {'1', A::Fixed, 0, 0, X::Spacing7},
    {'2', A::Fixed, 0, 0, X::None},        {'3', A::Fixed, 1, 0, X::Spacing216}, {'A', A::Fixed, 1, 0, X::Spacing72},
    {'J', A::Fixed, 1, 0, X::Feed216},     {'j', A::Fixed, 1, 0, X::None},  {'C', A::FormLength, 0, 0, X::None},
    {'N', A::Fixed, 1, 0, X::None},        {'O', A::Fixed, 0, 0, X::None},  {'Q', A::Fixed, 1, 0, X::None},
    {'l', A::Fixed, 1, 0, X::None},        {'D', A::NulList, 0, 0, X::None}, {'B', A::NulList, 0, 0, X::None},
    {'b', A::NulList, 1, 0, X::None},      {'/', A::Fixed, 1, 0, X::None},  {'e', A::Fixed, 2, 0, X::None},
    {'f', A::Fixed, 2, 0, X::None},        {'K', A::Counted, 0, 1, X::None}, {'L', A::Counted, 0, 1, X::None},
    {'Y', A::Counted, 0, 1, X::None},      {'Z', A::Counted, 0, 1, X::None}, {'*', A::EpsonBitImage, 0, 0, X::None},
    {'^', A::Counted, 1, 2, X::None},      {'W', A::Fixed, 1, 0, X::Wide},  {'x', A::Fixed, 1, 0, X::None},
    {'k', A::Fixed, 1, 0, X::None},        {'!', A::Fixed, 1, 0, X::None},  {'M', A::Fixed, 0, 0, X::Elite},
    {'P', A::Fixed, 0, 0, X::Pica},        {'p', A::Fixed, 1, 0, X::None},  {' ', A::Fixed, 1, 0, X::None},
    {0x0E, A::Fixed, 0, 0, X::WideLine},   {0x0F, A::Fixed, 0, 0, X::Condensed}, {'&', A::EpsonDefine, 0, 0, X::None},
    {':', A::Fixed, 3, 0, X::None},        {'%', A::Fixed, 1, 0, X::None},  {'R', A::Fixed, 1, 0, X::None},
    {'t', A::Fixed, 1, 0, X::None},        {'6', A::Fixed, 0, 0, X::None},  {'7', A::Fixed, 0, 0, X::None},
    {'8', A::Fixed, 0, 0, X::None},        {'9', A::Fixed, 0, 0, X::None},  {'<', A::Fixed, 0, 0, X::None},
    {'U', A::Fixed, 1, 0, X::None},        {'s', A::Fixed, 1, 0, X::None},  {0x19, A::Fixed, 1, 0, X::None},
    {'a', A::Fixed, 1, 0, X::None},        {'$', A::Fixed, 2, 0, X::None},  {'\\', A::Fixed, 2, 0, X::None},
    {'#', A::Fixed, 0, 0, X::None},        {'=', A::Fixed, 0, 0, X::None},  {'>', A::Fixed, 0, 0, X::None},
    {'i', A::Fixed, 1, 0, X::None},        {'r', A::Fixed, 1, 0, X::None},  {'?', A::Fixed, 2, 0, X::None},
    {'I', A::Fixed, 1, 0, X::None},        {'w', A::Fixed, 1, 0, X::None},  {'q', A::Fixed, 1, 0, X::None},
    {'g', A::Fixed, 0, 0, X::None},        {'(', A::Counted, 1, 1, X::None},
};
// IBM Proprinter.
constexpr DotCommand kIbmCommands[] = {
    {'0', A::Fixed, 0, 0, X::None},        {'1', A::Fixed, 0, 0, X::Spacing7}, {'2', A::Fixed, 0, 0, X::None},
    {'3', A::Fixed, 1, 0, X::Spacing216}, {'A', A::Fixed, 1, 0, X::Spacing72}, {'J', A::Fixed, 1, 0, X::Feed216},
    {']', A::Fixed, 0, 0, X::None},        {'C', A::FormLength, 0, 0, X::None}, {'N', A::Fixed, 1, 0, X::None},
    {'O', A::Fixed, 0, 0, X::None},        {'4', A::Fixed, 0, 0, X::None},  {'5', A::Fixed, 1, 0, X::None},
    {'X', A::Fixed, 2, 0, X::None},        {'W', A::Fixed, 1, 0, X::Wide},  {'-', A::Fixed, 1, 0, X::None},
    {'_', A::Fixed, 1, 0, X::None},        {'E', A::Fixed, 0, 0, X::None},  {'F', A::Fixed, 0, 0, X::None},
    {'G', A::Fixed, 0, 0, X::None},        {'H', A::Fixed, 0, 0, X::None},  {'S', A::Fixed, 1, 0, X::None},
    {'T', A::Fixed, 0, 0, X::None},        {'I', A::Fixed, 1, 0, X::None},  {'6', A::Fixed, 0, 0, X::None},
    {'7', A::Fixed, 0, 0, X::None},        {':', A::Fixed, 0, 0, X::Elite}, {'P', A::Fixed, 1, 0, X::None},
    {'K', A::Counted, 0, 1, X::None},      {'L', A::Counted, 0, 1, X::None}, {'Y', A::Counted, 0, 1, X::None},
    {'Z', A::Counted, 0, 1, X::None},      {'[', A::Counted, 1, 1, X::None}, {'\\', A::Counted, 0, 1, X::None},
    {'^', A::Fixed, 1, 0, X::None},        {'=', A::Counted, 0, 1, X::None}, {'B', A::NulList, 0, 0, X::None},
    {'D', A::NulList, 0, 0, X::None},      {'R', A::Fixed, 0, 0, X::None},  {'Q', A::Fixed, 1, 0, X::None},
    {'j', A::Fixed, 0, 0, X::None},        {'U', A::Fixed, 1, 0, X::None},  {'d', A::Fixed, 2, 0, X::None},
};

const DotCommand* find_command(PrinterLanguage language, unsigned char code) {
    auto find = [code](const auto& table) -> const DotCommand* {
        for (const DotCommand& c : table)
            if (c.code == code) return &c;
        return nullptr;
    };
    return language == PrinterLanguage::Ibm ? find(kIbmCommands) : find(kEpsonCommands);
}

// Skips the parameters of a command (the position is just after its code byte); returns the
// first parameter (0 when there is none) for the commands that act on it.
unsigned skip_args(const DotCommand& c, std::string_view in, std::size_t& i) {
    unsigned first = 0, v = 0;
    switch (c.args) {
    case A::Fixed:
        if (c.n > 0 && i < in.size()) first = static_cast<unsigned char>(in[i]);
        skip(in, i, c.n);
        break;
    case A::NulList:
        skip(in, i, c.n);
        for (int k = 0; k < 64 && take(in, i, v) && v != 0; ++k) {
        }
        break;
    case A::Counted: {
        skip(in, i, c.n);
        unsigned lo = 0, hi = 0;
        if (take(in, i, lo) && take(in, i, hi)) skip(in, i, std::size_t(lo + 256 * hi) * c.mult);
        break;
    }
    case A::EpsonBitImage: {
        unsigned mode = 0, lo = 0, hi = 0;
        if (take(in, i, mode) && take(in, i, lo) && take(in, i, hi))
            skip(in, i, std::size_t(lo + 256 * hi) * (mode >= 32 ? 3 : 1));
        break;
    }
    case A::FormLength:
        if (take(in, i, first) && first == 0) take(in, i, v);
        break;
    case A::EpsonDefine: {
        unsigned nul = 0, from = 0, to = 0;
        if (take(in, i, nul) && take(in, i, from) && take(in, i, to) && to >= from)
            skip(in, i, std::size_t(to - from + 1) * 12);
        break;
    }
    }
    return first;
}

class DotMatrix {
public:
    DotMatrix(PrinterLanguage language, Paper paper, const PageSink& on_page)
        : language_(language), paper_(paper, true, on_page) {}

    void run(std::string_view in) {
        const auto& sequences = dot_sequences(language_);
        for (std::size_t i = 0; i < in.size();) {
            if (const DotSequence* s = sequences.match(in, i)) {
                apply(s->effect);
                i += s->bytes.size();
                continue;
            }
            // A stretch of plain characters (no control string begins there) prints at once.
            std::size_t end = i;
            while (end < in.size() && in[end] >= 0x20 && in[end] < 0x7F && !sequences.begins(in[end])) ++end;
            if (end - i > 1) {
                print_text(in.substr(i, end - i));
                i = end;
                continue;
            }
            take_byte(*this, in, i);
        }
        paper_.finish();
    }

private:
    template <class Front>
    friend void take_byte(Front& front, std::string_view in, std::size_t& i);

    void apply(DotEffect e) {
        changed_ = true;
        switch (e) {
        case DotEffect::None: break;
        case DotEffect::CondOn: condensed_ = true; break;
        case DotEffect::CondOff: condensed_ = false; break;
        case DotEffect::Lpi6: spacing_ = kPointsPerInch / 6; break;
        case DotEffect::Lpi8: spacing_ = kPointsPerInch / 8; break;
        case DotEffect::UlOn: underline_ = true; break;
        case DotEffect::UlOff: underline_ = false; break;
        case DotEffect::ItalOn: italic_ = true; break;
        case DotEffect::ItalOff: italic_ = false; break;
        case DotEffect::BoldOn: bold_ = true; break;
        case DotEffect::BoldOff: bold_ = false; break;
        case DotEffect::Sub: script_ = -1; break;
        case DotEffect::Super: script_ = 1; break;
        case DotEffect::ScriptOff: script_ = 0; break;
        }
    }

    void escape(std::string_view in, std::size_t& i) {
        changed_ = true;
        unsigned code = 0;
        if (!take(in, i, code)) return;
        const DotCommand* c = find_command(language_, static_cast<unsigned char>(code));
        if (!c) return;  // an unknown command: ESC and its code byte
        unsigned n = skip_args(*c, in, i);
        switch (c->extra) {
        case X::None: break;
        case X::Reset: reset(); break;
        case X::Spacing7: spacing_ = 7; break;
        case X::Spacing216: spacing_ = n / 3.0; break;
        case X::Spacing72: spacing_ = n; break;
        case X::Feed216: paper_.feed(n / 3.0, 0); break;
        case X::Wide: wide_ = (n & 1) != 0; break;
        case X::WideLine: wide_line_ = true; break;
        case X::Condensed: condensed_ = true; break;
        case X::Pica: cpi_ = 10; break;
        case X::Elite: cpi_ = 12; break;
        }
    }

    // The printer's settings at power on; the paper stays where it is.
    void reset() {
        spacing_ = kPointsPerInch / 6;
        cpi_ = 10;
        condensed_ = wide_ = wide_line_ = bold_ = italic_ = underline_ = false;
        script_ = 0;
    }

    void control(unsigned char ch) {
        changed_ = true;
        switch (ch) {
        case '\r': paper_.carriage_return(); break;
        case '\n': case 0x0B: line_feed(); break;
        case '\f': paper_.form_feed(0); wide_line_ = false; break;
        case 0x08: paper_.set_x(paper_.x() - advance()); break;
        case '\t': tab(); break;
        case 0x0E: wide_line_ = true; break;
        case 0x14: wide_line_ = false; break;
        default: break;  // NUL, BEL, DC1, DC3, CAN, DEL: nothing on paper (SI and DC2 are the driver's)
        }
    }

    void line_feed() {
        changed_ = true;
        paper_.feed(spacing_, 0);
        wide_line_ = false;
    }

    void tab() {
        double adv = advance();
        double col = std::floor((paper_.x() - paper_.left()) / adv + kEpsilon);
        double next = paper_.left() + (std::floor(col / 8) + 1) * 8 * adv;
        if (next <= paper_.right() + kEpsilon) paper_.set_x(next);
    }

    double advance() const {
        double cell = kPointsPerInch / (condensed_ ? kDotCondensedCpi : cpi_);
        return (wide_ || wide_line_) ? 2 * cell : cell;
    }

    void print(unsigned char ch) {
        if (changed_) {  // worked out again only after a setting changed
            changed_ = false;
            adv_ = advance();
            look_ = look_of(adv_);
        }
        const double adv = adv_;
        if (!paper_.fits(adv)) {  // a full line prints and the paper moves on, as the printers do
            paper_.carriage_return();
            line_feed();
        }
        paper_.print(winansi_of(ch), adv, look_);
    }

    // Characters from 0x20 to 0x7E (WinAnsi as they are), as many print() calls would print them.
    void print_text(std::string_view text) {
        while (!text.empty()) {
            if (changed_) {
                changed_ = false;
                adv_ = advance();
                look_ = look_of(adv_);
            }
            if (!paper_.fits(adv_)) {
                print(static_cast<unsigned char>(text[0]));
                text.remove_prefix(1);
                continue;
            }
            text.remove_prefix(paper_.print_fitting(text, adv_, look_));
        }
    }

    // The look of the characters printed with that advance.
    Look look_of(double adv) const {
        Look look;
        look.size = glyph_size(script_ ? 12 * kScriptScale : 12, spacing_, adv);
        look.hscale = adv / (kCourierAdvance * look.size) * 100;
        look.pitch = kPointsPerInch / adv;
        look.rise = script_ > 0 ? 3.5 : script_ < 0 ? -1.5 : 0;
        look.bold = bold_, look.italic = italic_, look.underline = underline_;
        return look;
    }

    PrinterLanguage language_;
    Carriage paper_;
    double spacing_ = kPointsPerInch / 6;
    double cpi_ = 10;
    bool condensed_ = false, wide_ = false, wide_line_ = false;
    bool bold_ = false, italic_ = false, underline_ = false;
    int script_ = 0;
    // The advance and the look of the characters under the settings above; changed_ when a
    // command or a control character may have changed a setting since they were worked out.
    bool changed_ = true;
    double adv_ = 0;
    Look look_;
};

// ---------------------------------------------------------------------------------------------
// HP LaserJet (PCL).

// One command of a parameterized sequence: ESC & l 6 D is {'&', 'l', 6, 'D'}.
struct PclCommand {
    char param;
    char group;
    double value;
    bool relative;  // the value had a sign (cursor moves)
    char terminator;  // upper case
};

class Pcl {
public:
    Pcl(Paper paper, const PageSink& on_page) : paper_(paper, false, on_page) { reset(); }

    void run(std::string_view in) {
        for (std::size_t i = 0; i < in.size();) take_byte(*this, in, i);
        paper_.finish();
    }

private:
    template <class Front>
    friend void take_byte(Front& front, std::string_view in, std::size_t& i);

    void reset() {
        hmi_ = kPointsPerInch / 10;
        vmi_ = kPointsPerInch / 6;
        fixed_size_ = 12;
        height_ = 12;
        proportional_ = false;
        typeface_ = 3;
        bold_ = italic_ = underline_ = false;
    }

    void escape(std::string_view in, std::size_t& i) {
        if (i >= in.size()) return;
        unsigned char p = static_cast<unsigned char>(in[i]);
        if (p >= 0x21 && p <= 0x2F) {
            ++i;
            parameterized(char(p), in, i);
        } else if (p >= 0x30 && p <= 0x7E) {
            ++i;
            two_character(char(p));
        }
        // ESC before anything else is dropped alone.
    }

    void two_character(char c) {
        switch (c) {
        case 'E':  // reset: the page is printed, the settings go back to the defaults
            reset();
            paper_.eject_if_marked(0.75 * vmi_);
            break;
        case '=': paper_.feed(vmi_ / 2, 0.75 * vmi_); break;  // half line feed
        default: break;  // display functions, margins cleared, self-test
        }
    }

    // ESC param [group] (value letter)* value LETTER, where a lower-case letter goes on with the
    // same param and group and an upper-case letter ends the sequence. A byte that fits no value
    // or letter ends it where it stands.
    void parameterized(char param, std::string_view in, std::size_t& i) {
        char group = 0;
        if (i < in.size() && in[i] >= 0x60 && in[i] <= 0x7E) group = in[i++];
        for (int guard = 0; guard < 64; ++guard) {
            PclCommand cmd{param, group, 0, false, 0};
            std::size_t start = i;
            if (i < in.size() && (in[i] == '+' || in[i] == '-')) cmd.relative = true, ++i;
            while (i < in.size() && ((in[i] >= '0' && in[i] <= '9') || in[i] == '.') && i - start < 32) ++i;
            std::string number(in.substr(start, i - start));
            // The sign stays part of the number; no digits at all is 0 ("ESC & d @").
            cmd.value = number.find_first_of("0123456789") != std::string::npos ? std::strtod(number.c_str(), nullptr) : 0;
            if (i >= in.size()) return;  // cut short
            char t = in[i];
            bool more = t >= 0x60 && t <= 0x7E;
            if (!more && !(t >= 0x40 && t <= 0x5E)) return;
            ++i;
            cmd.terminator = more ? char(t - 0x20) : t;
            execute(cmd, in, i);
            if (!more) return;
        }
    }

    void execute(const PclCommand& c, std::string_view in, std::size_t& i) {
        double v = c.value;
        std::size_t count = std::size_t(std::clamp(v, 0.0, 1e9));
        if (c.terminator == 'W') {  // binary data follows: fonts, raster graphics
            skip(in, i, count);
            return;
        }
        auto is = [&](char param, char group, char term) {
            return c.param == param && c.group == group && c.terminator == term;
        };
        if (is('&', 'p', 'X')) {  // transparent print data: the bytes print as characters
            std::size_t end = std::min(in.size(), i + count);
            for (; i < end; ++i) print(static_cast<unsigned char>(in[i]));
        } else if (is('&', 'l', 'D')) {
            static constexpr int kLpi[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 48};
            if (v >= 1 && v <= 48 && v == std::floor(v) && std::find(std::begin(kLpi), std::end(kLpi), int(v)) != std::end(kLpi))
                set_vmi(kPointsPerInch / v);
        } else if (is('&', 'l', 'C')) {
            if (v >= 0 && v <= 336) set_vmi(v * kPointsPerInch / 48);
        } else if (is('&', 'k', 'S')) {
            if (v == 0) hmi_ = kPointsPerInch / 10;
            else if (v == 2) hmi_ = kPointsPerInch / kHpCondensedCpi;
            else if (v == 4) hmi_ = kPointsPerInch / 12;
        } else if (is('&', 'k', 'H')) {
            if (v > 0 && v <= 840) hmi_ = v * kPointsPerInch / 120;
        } else if (is('&', 'd', 'D')) {
            underline_ = true;
        } else if (is('&', 'd', '@')) {
            underline_ = false;
        } else if (is('(', 's', 'P')) {
            proportional_ = v != 0;
        } else if (is('(', 's', 'H')) {
            if (v > 0 && v <= 576) {  // a fixed-pitch font of that pitch: its size follows the pitch
                hmi_ = kPointsPerInch / v;
                fixed_size_ = 120 / v;
            }
        } else if (is('(', 's', 'V')) {
            // A LaserJet takes type up to 999.75 points; the PDF draws it at most as tall as it can.
            if (v > 0 && v <= 999) height_ = std::min(v, kTallestType);
        } else if (is('(', 's', 'S')) {
            int posture = int(std::fmod(v, 4.0));
            italic_ = posture == 1 || posture == 2;
        } else if (is('(', 's', 'B')) {
            bold_ = v > 0;
        } else if (is('(', 's', 'T')) {
            typeface_ = int(std::clamp(v, -1e6, 1e6));
        } else if (is('&', 'a', 'C')) {
            paper_.set_x((c.relative ? paper_.x() : paper_.left()) + v * hmi_);
        } else if (is('&', 'a', 'H')) {
            paper_.set_x((c.relative ? paper_.x() : paper_.left()) + v * 0.072);
        } else if (is('&', 'a', 'R')) {
            paper_.set_baseline(c.relative ? paper_.baseline() + v * vmi_ : kTopMargin + 0.75 * vmi_ + v * vmi_);
        } else if (is('&', 'a', 'V')) {
            paper_.set_baseline(c.relative ? paper_.baseline() + v * 0.072 : kTopMargin + v * 0.072);
        }
        // Everything else (symbol sets, margins, page size, copies, graphics settings) changes
        // nothing the page model shows.
    }

    void set_vmi(double vmi) { vmi_ = vmi; }

    void control(unsigned char ch) {
        switch (ch) {
        case '\r': paper_.carriage_return(); break;
        case '\n': paper_.feed(vmi_, 0.75 * vmi_); break;
        case '\f': paper_.form_feed(0.75 * vmi_); break;
        case 0x08: paper_.set_x(paper_.x() - hmi_); break;
        case '\t': {
            double col = std::floor((paper_.x() - paper_.left()) / hmi_ + kEpsilon);
            paper_.set_x(paper_.left() + (std::floor(col / 8) + 1) * 8 * hmi_);
            break;
        }
        default: break;  // SO/SI (secondary font), NUL, BEL and the rest
        }
    }

    Face proportional_face() const {
        // The LaserJet's typeface numbers: 4 Helvetica (and the other sans faces), 5 Times Roman.
        switch (typeface_) {
        case 4: case 52: case 4148: case 6: return Face::Helvetica;
        default: return Face::Times;
        }
    }

    void print(unsigned char ch) {
        unsigned char c = winansi_of(ch);
        Look look;
        look.bold = bold_, look.italic = italic_, look.underline = underline_;
        double adv;
        if (proportional_) {
            look.face = proportional_face();
            look.size = height_;
            look.pitch = 0;
            adv = glyph_width(look.face, look.bold, look.italic, c) * height_ / 1000;
        } else {
            look.size = glyph_size(fixed_size_, vmi_, hmi_);
            adv = hmi_;
            look.hscale = adv / (kCourierAdvance * look.size) * 100;
            look.pitch = kPointsPerInch / adv;
        }
        if (!paper_.fits(adv)) return;  // past the right margin the LaserJet prints nothing
        paper_.print(c, adv, look);
    }

    Carriage paper_;
    double hmi_ = 7.2, vmi_ = 12;
    double fixed_size_ = 12, height_ = 12;
    bool proportional_ = false;
    int typeface_ = 3;
    bool bold_ = false, italic_ = false, underline_ = false;
};

// The driver's control strings of a type that count for telling the languages apart.
SequenceList<std::string> language_marks(PrinterLanguage language) {
    std::vector<std::string> marks;
    const PrinterCodes& codes = prn_codes_for(language);
    for (const DotMember& m : kDotMembers)
        if (!(codes.*m.member).empty()) marks.push_back(codes.*m.member);
    if (language == PrinterLanguage::Hp)
        for (const std::string& font : prn_hp_font_table()) marks.push_back(font);
    return SequenceList<std::string>(std::move(marks));
}

}  // namespace

const char* printer_language_name(PrinterLanguage language) {
    switch (language) {
    case PrinterLanguage::Ibm: return "ibm";
    case PrinterLanguage::Hp: return "hp";
    case PrinterLanguage::Epson: break;
    }
    return "epson";
}

const char* printer_language_title(PrinterLanguage language) {
    switch (language) {
    case PrinterLanguage::Ibm: return "IBM Proprinter";
    case PrinterLanguage::Hp: return "HP LaserJet";
    case PrinterLanguage::Epson: break;
    }
    return "Epson FX";
}

void interpret_pages(PrinterLanguage language, std::string_view bytes, Paper paper, const PageSink& on_page) {
    if (language == PrinterLanguage::Hp) Pcl(paper, on_page).run(bytes);
    else DotMatrix(language, paper, on_page).run(bytes);
}

Document interpret_stream(PrinterLanguage language, std::string_view bytes, Paper paper) {
    Document doc;
    paper_size(paper, doc.width, doc.height);
    interpret_pages(language, bytes, paper, [&doc](Page&& page) { doc.pages.push_back(std::move(page)); });
    return doc;
}

int count_driver_sequences(PrinterLanguage language, std::string_view bytes) {
    static const SequenceList<std::string> ibm = language_marks(PrinterLanguage::Ibm),
                                           epson = language_marks(PrinterLanguage::Epson),
                                           hp = language_marks(PrinterLanguage::Hp);
    const auto& marks = language == PrinterLanguage::Ibm ? ibm : language == PrinterLanguage::Hp ? hp : epson;
    int count = 0;
    for (std::size_t i = marks.next_start(bytes, 0); i < bytes.size(); i = marks.next_start(bytes, i)) {
        if (const std::string* m = marks.match(bytes, i)) {
            ++count;
            i += m->size();
        } else {
            ++i;
        }
    }
    return count;
}
