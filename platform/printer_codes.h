// The control strings of the three printer types the programs drive, and the LaserJet font
// selections: the tables the printer driver sends and the virtual printer reads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// "wdprnt": four little-endian 16-bit words, written byte for byte.
struct PrinterConfig {
    std::uint16_t ibm = 0;    // 1 = IBM Proprinter or compatible
    std::uint16_t epson = 0;  // 1 = Epson FX or compatible
    std::uint16_t hp = 0;     // 1 = HP LaserJet or compatible
    std::uint16_t lpt2 = 0;   // 1 = printer on LPT2; 0 = LPT1
};
static_assert(sizeof(PrinterConfig) == 8);

inline constexpr const char* kPrinterConfigFile = "wdprnt";

// The control strings by purpose; an empty string sends nothing.
struct PrinterCodes {
    std::string lq_on, lq_off;
    std::string cond_on, cond_off;
    std::string lpi6, lpi8;
    std::string cond_lpi8, norm_lpi6;
    std::string ul_on, ul_off;
    std::string ital_on, ital_off;
    std::string bold_on, bold_off;
    std::string sub_on, super_on, script_off;
    std::string crlf, ff, cr;
    std::string port;  // the printer number as text: "0" for LPT1, "1" for LPT2
};

// The printer type, which is the language its jobs are written in; the numbers are those the
// DOS driver returned for them.
enum class PrinterLanguage : int { Ibm = 2, Hp = 3, Epson = 4 };

constexpr int kHpFontCount = 18;

// The control-string table of one printer type.
const PrinterCodes& prn_codes_for(PrinterLanguage type);
// The 18 LaserJet font selections.
const std::array<std::string, kHpFontCount>& prn_hp_font_table();


// Reads "wdprnt" (as the current directory's file name resolves) into config and returns the
// printer type it names (Epson when no type is set); none when the file cannot be opened (config
// then reads as all zeros).
std::optional<PrinterLanguage> prn_read_config(PrinterConfig& config);
// The type config names: IBM, else HP, else Epson.
PrinterLanguage prn_config_type(const PrinterConfig& config);
