#include "mag/mag_records.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "returns/checks.h"

namespace {

using F = MagFormat;
using Text = std::string_view;

template <std::size_t N>
Text txt(const char (&slot)[N]) {
    return slot_text(slot);
}

// A count in decimal, written into the scratch room.
Text decimal(long value, MagScratch& room) {
    const int n = std::snprintf(room.text, sizeof room.text, "%ld", value);
    return {room.text, std::size_t(std::clamp(n, 0, int(sizeof room.text) - 1))};
}

// A field of a Q record taken from line 1 unless that is blank (whole form), or from one line.
template <std::size_t N>
Text line_field(const MagSource& s, const char (Record1042S::*line1)[N], const char (Record1042S::*line2)[N]) {
    const Record1042S& f = *s.form;
    if (s.line == 2 || (s.line == 0 && is_blank(f.*line1))) return txt(f.*line2);
    return txt(f.*line1);
}

// An amount of a Q record: the line-3 total for the whole form, else the line's own.
template <std::size_t N>
Text line_amount(const MagSource& s, const char (Record1042S::*total)[N], const char (Record1042S::*line1)[N],
                 const char (Record1042S::*line2)[N]) {
    const Record1042S& f = *s.form;
    return txt(s.line == 0 ? f.*total : s.line == 1 ? f.*line1 : f.*line2);
}

Text q_net_income(const MagSource& s, MagScratch&) {
    const Record1042S& f = *s.form;
    if (s.line == 0) return net_income_choice(f);
    // A line filed alone carries its net income only under income code 15.
    if (s.line == 1) return code_value(f.line1_income_code) == 15 ? txt(f.line1_net_income) : Text{};
    return code_value(f.line2_income_code) == 15 ? txt(f.line2_net_income) : Text{};
}

Text q_name(const MagSource& s, MagScratch& room) {
    const Record1042S& f = *s.form;
    // An empty first name is left out rather than written as the editor's underscores.
    const Text last = txt(f.recipient_last_name);
    const Text first = is_blank(f.recipient_first_name) ? Text{} : txt(f.recipient_first_name);
    // The scratch room holds both names of their slots whole, and more than the field keeps.
    std::size_t n = last.copy(room.text, sizeof room.text);
    if (n < sizeof room.text) room.text[n++] = ',';
    n += first.copy(room.text + n, sizeof room.text - n);
    return {room.text, n};
}

constexpr MagField konst(int pos, int len, const char* text) { return {pos, len, F::Constant, text, nullptr}; }
constexpr MagField field(int pos, int len, F format, Text (*source)(const MagSource&, MagScratch&)) {
    return {pos, len, format, nullptr, source};
}
// A field that is one slot of the Form 1042-S as it stands.
#define FORM_SLOT(member) offsetof(Record1042S, member), sizeof(Record1042S::member)
constexpr MagField form_field(int pos, int len, F format, std::size_t at, std::size_t size) {
    return {pos, len, format, nullptr, nullptr, at, size};
}

constexpr MagField kTRecord[] = {
    konst(1, 1, "T"),
    konst(2, 2, "97"),
    field(4, 2, F::Text, [](const MagSource& s, MagScratch& room) { return decimal(s.disk_number, room); }),
    field(6, 9, F::Digits, [](const MagSource& s, MagScratch&) { return Text(s.tx->idn); }),
    field(15, 40, F::Text, [](const MagSource& s, MagScratch&) { return Text(s.tx->name); }),
    field(55, 40, F::Text, [](const MagSource& s, MagScratch&) { return Text(s.tx->street); }),
    field(95, 20, F::Text, [](const MagSource& s, MagScratch&) { return Text(s.tx->city); }),
    field(115, 2, F::Text, [](const MagSource& s, MagScratch&) { return Text(s.tx->state); }),
    field(117, 9, F::Text, [](const MagSource& s, MagScratch&) { return Text(s.tx->zip); }),
    field(126, 5, F::Text, [](const MagSource& s, MagScratch&) { return s.tcc; }),
    konst(131, 368, ""),
};

constexpr MagField kQRecord[] = {
    konst(1, 1, "Q"),
    form_field(2, 9, F::Digits, FORM_SLOT(agent_idn)),
    form_field(11, 35, F::Text, FORM_SLOT(agent_name)),
    form_field(46, 35, F::Text, FORM_SLOT(agent_street)),
    form_field(81, 20, F::Text, FORM_SLOT(agent_city)),
    form_field(101, 2, F::Text, FORM_SLOT(agent_state)),
    form_field(103, 9, F::Text, FORM_SLOT(agent_zip)),
    konst(112, 1, ""),
    form_field(113, 9, F::Digits, FORM_SLOT(recipient_idn)),
    form_field(122, 15, F::Text, FORM_SLOT(account_number)),
    field(137, 2, F::Text,
          [](const MagSource& s, MagScratch&) { return line_field(s, &Record1042S::line1_country_code, &Record1042S::line2_country_code); }),
    field(139, 35, F::Text, q_name),
    konst(174, 35, ""),
    konst(209, 35, ""),
    form_field(244, 40, F::Text, FORM_SLOT(recipient_street)),
    form_field(284, 25, F::Text, FORM_SLOT(recipient_city)),
    form_field(309, 15, F::Text, FORM_SLOT(recipient_province)),
    form_field(324, 9, F::Text, FORM_SLOT(recipient_postal_code)),
    form_field(333, 2, F::Text, FORM_SLOT(recipient_state)),
    form_field(335, 20, F::Text, FORM_SLOT(recipient_country)),
    field(355, 2, F::Text,
          [](const MagSource& s, MagScratch&) { return line_field(s, &Record1042S::line1_income_code, &Record1042S::line2_income_code); }),
    form_field(357, 2, F::Text, FORM_SLOT(recipient_code)),
    field(359, 11, F::Number,
          [](const MagSource& s, MagScratch&) {
              return line_amount(s, &Record1042S::total_gross, &Record1042S::line1_gross, &Record1042S::line2_gross);
          }),
    field(370, 1, F::Text,
          [](const MagSource& s, MagScratch&) {
              return line_field(s, &Record1042S::line1_exemption_code, &Record1042S::line2_exemption_code);
          }),
    field(371, 1, F::Text, [](const MagSource& s, MagScratch&) { return Text(s.correction ? "A" : "0"); }),
    field(372, 2, F::Text,
          [](const MagSource& s, MagScratch&) { return line_field(s, &Record1042S::line1_tax_rate, &Record1042S::line2_tax_rate); }),
    field(374, 11, F::Number,
          [](const MagSource& s, MagScratch&) {
              return line_amount(s, &Record1042S::total_tax_withheld, &Record1042S::line1_tax_withheld,
                                 &Record1042S::line2_tax_withheld);
          }),
    form_field(385, 35, F::Text, FORM_SLOT(payer_name)),
    form_field(420, 9, F::Digits, FORM_SLOT(payer_idn)),
    field(429, 1, F::Text, [](const MagSource& s, MagScratch&) { return Text(is_x(s.form->awaiting_w8_x) ? "Y" : " "); }),
    field(430, 10, F::Number,
          [](const MagSource& s, MagScratch&) {
              return line_amount(s, &Record1042S::total_allowances, &Record1042S::line1_allowances,
                                 &Record1042S::line2_allowances);
          }),
    field(440, 10, F::NumberOrBlank, q_net_income),
    form_field(450, 10, F::Number, FORM_SLOT(state_tax_withheld)),
    konst(460, 39, ""),
};
#undef FORM_SLOT

constexpr MagField kWRecord[] = {
    konst(1, 1, "W"),
    konst(2, 2, "97"),
    field(4, 9, F::Digits, [](const MagSource& s, MagScratch&) { return txt(s.payer->agent_idn); }),
    field(13, 35, F::Text, [](const MagSource& s, MagScratch&) { return txt(s.payer->agent_name); }),
    field(48, 35, F::Text, [](const MagSource& s, MagScratch&) { return txt(s.payer->agent_street); }),
    field(83, 20, F::Text, [](const MagSource& s, MagScratch&) { return txt(s.payer->agent_city); }),
    field(103, 2, F::Text, [](const MagSource& s, MagScratch&) { return txt(s.payer->agent_state); }),
    field(105, 9, F::Digits, [](const MagSource& s, MagScratch&) { return txt(s.payer->agent_zip); }),
    field(114, 8, F::Number, [](const MagSource& s, MagScratch& room) { return decimal(s.payer_q_count, room); }),
    field(122, 13, F::Number, [](const MagSource& s, MagScratch&) { return txt(s.payer->line63a_gross); }),
    field(135, 13, F::Number, [](const MagSource& s, MagScratch&) { return txt(s.payer->line63b_tax); }),
    konst(148, 351, ""),
};

constexpr MagField kYRecord[] = {
    konst(1, 1, "Y"),
    field(2, 3, F::Number, [](const MagSource& s, MagScratch& room) { return decimal(s.w_count, room); }),
    field(5, 3, F::Number, [](const MagSource& s, MagScratch& room) { return decimal(s.disk_number, room); }),
    konst(8, 491, ""),
};

template <std::size_t N>
void put(char (&dst)[N], std::string_view text) {
    std::memset(dst, 0, N);
    text.copy(dst, std::min(text.size(), N - 1));
}

// In a record: a to z upper case, control characters blanks (a stray byte from a damaged file can
// never split a record), any other itself.
// Each of the two also makes eight characters at once, all from 0x01 to 0x7F, held in a word.
constexpr std::uint64_t kEach = 0x0101010101010101u, kHigh = 0x8080808080808080u;
struct RecordChar {
    char operator()(char ch) const {
        const auto c = static_cast<unsigned char>(ch);
        const auto up = static_cast<unsigned char>(c - 'a') < 26 ? static_cast<unsigned char>(c - 'a' + 'A') : c;
        return static_cast<char>(up < 0x20 || up == 0x7F ? ' ' : up);
    }
    // Every byte below 0x80, so that adding to a byte never carries into the next: a byte's high
    // bit after an addition tells where it stands.
    std::uint64_t operator()(std::uint64_t w) const {
        const std::uint64_t from_a = (w + 0x1F * kEach) & kHigh;     // 0x61 and above
        const std::uint64_t past_z = (w + 0x05 * kEach) & kHigh;     // 0x7B and above
        const std::uint64_t control = ~(w + 0x60 * kEach) & kHigh;   // below 0x20
        const std::uint64_t del = (w + kEach) & kHigh;               // 0x7F
        const std::uint64_t upper = w - ((from_a & ~past_z) >> 2);  // a to z less 0x20
        const std::uint64_t blank = ((control | del) >> 7) * 0xFF;   // whole bytes
        return (upper & ~blank) | (' ' * kEach & blank);
    }
};
// A field's text as it stands (pad_blank, zero_fill).
struct SameChar {
    char operator()(char ch) const { return ch; }
    std::uint64_t operator()(std::uint64_t w) const { return w; }
};

// The text, up to a NUL, into a blank field of n characters, cut to n (nothing for a blank text),
// each character as `as` makes it. A text of blanks only, copied, leaves the same blanks: only the
// underscore needs a test; a slot's text is found as it is copied.
template <typename As>
void put_text(char* at, std::size_t n, std::string_view text, As as) {
    if (text.empty() || text[0] == '_') return;
    // Byte by byte: the texts are short, and a string instruction's start costs more than they do.
    const std::size_t len = std::min(n, text.size());
    std::size_t i = 0;
    // Eight at a time while the words hold neither a NUL nor a character from 0x80 up; the rest
    // one by one.
    for (; i + 8 <= len; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        if ((((w - kEach) & ~w) | w) & kHigh) break;
        w = as(w);
        std::memcpy(at + i, &w, 8);
    }
    for (; i < len && text[i] != '\0'; ++i) at[i] = as(text[i]);
}

// The digits of the text (every other character left out) into a blank field of n characters.
void put_digits(char* at, std::size_t n, std::string_view text) {
    std::size_t k = 0;
    for (char c : text) {
        if (k == n) break;
        if (c >= '0' && c <= '9') at[k++] = c;
    }
}

// A blank text or a number worth 0. A text that is not a number (an overflow mark, a letter) is
// not: it is copied into its field, where the record's digits check refuses it.
bool blank_or_zero(std::string_view text) {
    return is_blank(text) || amount_parse(text) == std::optional<Cents>(0);
}

// The digits of a number (blanks, underscores and the point left out) padded with zeros on the left
// to n characters, cut to n when longer; zeros for a number that is blank or 0. Each character kept
// is as `as` makes it.
template <typename As>
void put_zero_filled(char* at, std::size_t n, std::string_view text, As as) {
    // The record's amounts fit the room on the stack; a longer text is taken whole all the same.
    char room[64];
    std::string longer;
    char* rest = room;
    if (text.size() > sizeof room) {
        longer.resize(text.size());
        rest = longer.data();
    }
    std::size_t size = 0;
    for (char c : text)
        if (c != '_' && c != ' ' && c != '.') rest[size++] = c;
    if (blank_or_zero({rest, size})) {
        std::memset(at, '0', n);
        return;
    }
    const std::size_t len = std::min(size, n);
    std::memset(at, '0', n - len);
    for (std::size_t i = 0; i < len; ++i) at[n - len + i] = as(rest[i]);
}

// Writes the field's characters, as the record writes them (RecordChar), into its place in a blank
// record, never past f.len characters.
void put_field(char* at, const MagField& f, const MagSource& src) {
    const std::size_t n = std::size_t(f.len);
    if (f.format == F::Constant) {
        put_text(at, n, f.constant, RecordChar{});
        return;
    }
    Text value;
    MagScratch room;
    if (f.slot_size > 0) {
        const char* slot = reinterpret_cast<const char*>(src.form) + f.slot_at;
        if (f.format == F::Text) {
            put_text(at, n, {slot, f.slot_size}, RecordChar{});
            return;
        }
        value = {slot, strnlen(slot, f.slot_size)};
    } else {
        value = f.source(src, room);
    }
    switch (f.format) {
    case F::Digits: put_digits(at, n, value); break;
    case F::Number: put_zero_filled(at, n, value, RecordChar{}); break;
    case F::NumberOrBlank:
        if (!blank_or_zero(value)) put_zero_filled(at, n, value, RecordChar{});
        break;
    default: put_text(at, n, value, RecordChar{}); break;
    }
}

// A layout's fields lie inside the record, in order and apart: each is written once, into blanks.
constexpr bool fields_apart(std::span<const MagField> layout) {
    int next = 1;
    for (const MagField& f : layout) {
        if (f.pos < next || f.len < 1 || f.pos - 1 + f.len > kMagRecordLength) return false;
        next = f.pos + f.len;
    }
    return true;
}
static_assert(fields_apart(kTRecord) && fields_apart(kQRecord) && fields_apart(kWRecord) && fields_apart(kYRecord));

}  // namespace

std::string pad_blank(std::string_view text, int n) {
    std::string out(std::size_t(std::max(n, 0)), ' ');
    put_text(out.data(), out.size(), text, SameChar{});
    return out;
}

std::string zero_fill(std::string_view text, int n) {
    std::string out(std::size_t(std::max(n, 0)), '0');
    put_zero_filled(out.data(), out.size(), text, SameChar{});
    return out;
}

void mag_upper(std::string& record) {
    for (char& c : record)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
}

std::span<const MagField> t_record_layout() { return kTRecord; }
std::span<const MagField> q_record_layout() { return kQRecord; }
std::span<const MagField> w_record_layout() { return kWRecord; }
std::span<const MagField> y_record_layout() { return kYRecord; }

void mag_build(std::span<const MagField> layout, const MagSource& src, char* line) {
    // Blanks in stores of 16 (the last one overlapping): a string instruction's start costs more.
    static constexpr char kBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                         ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    static_assert(kMagRecordLength >= int(sizeof kBlanks));
    for (std::size_t i = 0; i + sizeof kBlanks <= std::size_t(kMagRecordLength); i += sizeof kBlanks)
        std::memcpy(line + i, kBlanks, sizeof kBlanks);
    std::memcpy(line + kMagRecordLength - sizeof kBlanks, kBlanks, sizeof kBlanks);
    for (const MagField& f : layout) {
        if (f.pos < 1 || f.len < 1 || f.pos - 1 + f.len > kMagRecordLength) continue;
        put_field(line + (f.pos - 1), f, src);
    }
    line[kMagRecordLength] = '\r';
    line[kMagRecordLength + 1] = '\n';
}

std::string mag_build(std::span<const MagField> layout, const MagSource& src) {
    std::string line(kMagLineLength, ' ');
    mag_build(layout, src, line.data());
    return line;
}

int mag_number_fault(std::span<const MagField> layout, std::string_view record) {
    for (const MagField& f : layout) {
        if (f.format != F::Number && f.format != F::NumberOrBlank) continue;
        if (f.pos < 1 || f.len < 1 || std::size_t(f.pos - 1 + f.len) > record.size()) continue;
        const std::string_view field = record.substr(std::size_t(f.pos - 1), std::size_t(f.len));
        if (f.format == F::NumberOrBlank && field.find_first_not_of(' ') == std::string_view::npos) continue;
        if (std::any_of(field.begin(), field.end(), [](char c) { return c < '0' || c > '9'; })) return f.pos;
    }
    return 0;
}

std::string_view net_income_choice(const Record1042S& form) {
    int c1 = code_value(form.line1_income_code), c2 = code_value(form.line2_income_code);
    if ((c1 == 15 && c2 != 15) || (c1 == 16 && c2 != 16)) return slot_text(form.line1_net_income);
    if ((c1 != 15 && c2 == 15) || (c1 != 16 && c2 == 16)) return slot_text(form.line2_net_income);
    if (c1 == c2 && (c1 == 15 || c1 == 16)) return slot_text(form.total_net_income);
    return {};
}

bool q_needs_split(const Record1042S& form) {
    auto both = [](const auto& a, const auto& b) { return !is_blank(a) && !is_blank(b); };
    if (both(form.line1_tax_rate, form.line2_tax_rate) &&
        code_value(form.line1_tax_rate) != code_value(form.line2_tax_rate))
        return true;
    if (both(form.line1_income_code, form.line2_income_code) &&
        code_value(form.line1_income_code) != code_value(form.line2_income_code))
        return true;
    return both(form.line1_country_code, form.line2_country_code) &&
           (form.line1_country_code[0] != form.line2_country_code[0] ||
            form.line1_country_code[1] != form.line2_country_code[1]);
}

PayerSummary payer_summary_of(const Record1042& payer, long q_count) {
    PayerSummary s{};
    put(s.name, slot_text(payer.agent_name));
    put(s.idn, slot_text(payer.agent_idn));
    put(s.street, slot_text(payer.agent_street));
    put(s.city, slot_text(payer.agent_city));
    put(s.state, slot_text(payer.agent_state));
    put(s.zip, slot_text(payer.agent_zip));
    format_count_into(s.payee_count, q_count);
    return s;
}
