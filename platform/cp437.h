// Code page 437, the PC's character set, as Unicode.
#pragma once

#include <cstdint>
#include <string>

// The Unicode code point shown for a CP437 byte (control codes as the PC shows their glyphs).
char32_t cp437_to_unicode(std::uint8_t ch);
// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t cp);
// The CP437 byte for a Unicode code point, or -1 when the code page has none.
int unicode_to_cp437(char32_t cp);
