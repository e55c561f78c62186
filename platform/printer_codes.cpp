#include "platform/printer_codes.h"

#include <cstdio>

#include "platform/files.h"

namespace {

// The control strings of the three printer types, member by member.
struct CodeRow {
    std::string PrinterCodes::*member;
    const char* ibm;
    const char* epson;
    const char* hp;
};

#define ESC "\x1B"
constexpr CodeRow kCodeTable[] = {
    {&PrinterCodes::lq_on, ESC "I3", ESC "x1", ""},
    {&PrinterCodes::lq_off, ESC "I0", ESC "x0", ""},
    {&PrinterCodes::cond_on, "\x0F", "\x0F", ESC "&k2S"},
    {&PrinterCodes::cond_off, "\x12", "\x12", ESC "&k0S"},
    {&PrinterCodes::lpi6, ESC "2", ESC "2", ESC "&l6D"},
    {&PrinterCodes::lpi8, ESC "0", ESC "0", ESC "&l8D"},
    {&PrinterCodes::cond_lpi8, "\x0F" ESC "0", "\x0F" ESC "0", ESC "&k2S" ESC "&l8D"},
    {&PrinterCodes::norm_lpi6, "\x12" ESC "2", "\x12" ESC "2", ESC "&k0S" ESC "&l6D"},
    {&PrinterCodes::ul_on, ESC "-1", ESC "-1", ESC "&d3D"},
    {&PrinterCodes::ul_off, ESC "-0", ESC "-0", ESC "&d@"},
    {&PrinterCodes::ital_on, "", ESC "4", ESC "(s1S"},
    {&PrinterCodes::ital_off, "", ESC "5", ESC "(s0S"},
    {&PrinterCodes::bold_on, ESC "E", ESC "E", ESC "(s3B"},
    {&PrinterCodes::bold_off, ESC "F", ESC "F", ESC "(s0B"},
    {&PrinterCodes::sub_on, ESC "S1", ESC "S1", ESC "&l12D"},
    {&PrinterCodes::super_on, ESC "S0", ESC "S0", ESC "&l3D"},
    {&PrinterCodes::script_off, ESC "T", ESC "T", ESC "&l6D"},
    {&PrinterCodes::crlf, "\r\n", "\r\n", "\r\n"},
    {&PrinterCodes::ff, "\f", "\f", "\f"},
    {&PrinterCodes::cr, "\r", "\r", "\r"},
};

// The LaserJet font selections: symbol set, height, style, weight, typeface; entry 7 (the
// default font) is its own string.
struct HpFont {
    const char* symbol_set;
    int height, style, weight, face;
};
constexpr HpFont kHpFonts[kHpFontCount] = {
    {"1U", 14, 0, 3, 4}, {"0U", 12, 0, 0, 4}, {"0U", 10, 0, 0, 4}, {"0U", 8, 0, 0, 4},
    {"0U", 6, 0, 0, 4},  {"0U", 18, 0, 3, 5}, {nullptr, 0, 0, 0, 0}, {"0U", 18, 0, 3, 5},
    {"0U", 14, 0, 3, 5}, {"0U", 12, 0, 0, 5}, {"0U", 12, 0, 3, 5}, {"0U", 12, 1, 0, 5},
    {"0U", 10, 0, 0, 5}, {"0U", 10, 0, 3, 5}, {"0U", 10, 1, 0, 5}, {"0U", 8, 0, 0, 5},
    {"0U", 8, 0, 3, 5},  {"0U", 6, 0, 0, 5},
};
constexpr const char* kHpDefaultFont =
    ESC "(8U" ESC "&l6D" ESC "&k0S" ESC "(s10H" ESC "(s0P" ESC "(s12V" ESC "(s0S" ESC "(s0B" ESC "(s3T";
#undef ESC

PrinterCodes build_codes(PrinterLanguage type) {
    PrinterCodes codes;
    for (const CodeRow& row : kCodeTable)
        codes.*row.member = type == PrinterLanguage::Ibm ? row.ibm : type == PrinterLanguage::Hp ? row.hp : row.epson;
    codes.port = "0";
    return codes;
}

std::array<std::string, kHpFontCount> build_hp_fonts() {
    std::array<std::string, kHpFontCount> fonts;
    for (int i = 0; i < kHpFontCount; ++i) {
        const HpFont& f = kHpFonts[i];
        if (!f.symbol_set) {
            fonts[i] = kHpDefaultFont;
            continue;
        }
        char buf[64];
        std::snprintf(buf, sizeof buf, "\x1B(%s\x1B(s1P\x1B(s%dV\x1B(s%dS\x1B(s%dB\x1B(s%dT", f.symbol_set,
                      f.height, f.style, f.weight, f.face);
        fonts[i] = buf;
    }
    return fonts;
}

std::uint16_t word_at(const unsigned char* b, int i) { return std::uint16_t(b[2 * i] | (b[2 * i + 1] << 8)); }

}  // namespace

const PrinterCodes& prn_codes_for(PrinterLanguage type) {
    static const PrinterCodes ibm = build_codes(PrinterLanguage::Ibm), hp = build_codes(PrinterLanguage::Hp),
                              epson = build_codes(PrinterLanguage::Epson);
    return type == PrinterLanguage::Ibm ? ibm : type == PrinterLanguage::Hp ? hp : epson;
}

const std::array<std::string, kHpFontCount>& prn_hp_font_table() {
    static const auto fonts = build_hp_fonts();
    return fonts;
}

PrinterLanguage prn_config_type(const PrinterConfig& c) {
    return c.ibm ? PrinterLanguage::Ibm : c.hp ? PrinterLanguage::Hp : PrinterLanguage::Epson;
}

std::optional<PrinterLanguage> prn_read_config(PrinterConfig& c) {
    unsigned char bytes[8] = {};
    const bool found = read_file_prefix(resolve_name(kPrinterConfigFile), bytes, sizeof bytes) >= 0;
    c.ibm = word_at(bytes, 0);
    c.epson = word_at(bytes, 1);
    c.hp = word_at(bytes, 2);
    c.lpt2 = word_at(bytes, 3);
    if (c.lpt2 != 1) c.lpt2 = 0;
    if (!found) return std::nullopt;
    return prn_config_type(c);
}
