#include "csv/codepage.h"

#include <cstdint>
#include <cstdio>

#include "platform/cp437.h"

namespace {

// A byte the records may hold: printable ASCII or the upper half. The control codes have glyphs
// on the screen but would reach the printer as commands.
bool storable(int byte) { return (byte >= 0x20 && byte < 0x7F) || byte >= 0x80; }

std::string describe(char32_t cp) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "character U+%04X", unsigned(cp));
    return buf;
}

// Decodes one UTF-8 character at i (strictly: no overlong forms, no surrogates); false when the
// bytes there are not UTF-8.
bool next_code_point(std::string_view s, std::size_t& i, char32_t& cp) {
    const auto b = [&](std::size_t k) { return std::uint8_t(s[k]); };
    const std::uint8_t lead = b(i);
    int extra;
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (lead < 0x80) {
        cp = lead;
        ++i;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, cp = lead & 0x0F;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, cp = lead & 0x07;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return false;
    }
    if (i + std::size_t(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
        const std::uint8_t c = b(i + std::size_t(k));
        if (c < lo || c > hi) return false;
        cp = (cp << 6) | (c & 0x3F);
        lo = 0x80, hi = 0xBF;
    }
    i += std::size_t(extra) + 1;
    return true;
}

}  // namespace

bool utf8_to_cp437(std::string_view utf8, std::string& out, std::string& fault) {
    out.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        // Printable ASCII is the same in both: whole runs of it are copied as they stand.
        std::size_t j = i;
        while (j < utf8.size() && utf8[j] >= 0x20 && utf8[j] < 0x7F) ++j;
        out.append(utf8.data() + i, j - i);
        i = j;
        if (i == utf8.size()) break;
        char32_t cp = 0;
        if (!next_code_point(utf8, i, cp)) {
            char buf[48];
            std::snprintf(buf, sizeof buf, "byte 0x%02X is not UTF-8 text", unsigned(std::uint8_t(utf8[i])));
            fault = buf;
            return false;
        }
        const int byte = cp < 0x20 || cp == 0x7F ? -1 : unicode_to_cp437(cp);
        if (byte < 0 && cp >= 0x20 && cp != 0x7F) {
            fault = describe(cp) + " is not in code page 437";
            return false;
        }
        if (cp == '\n' || cp == '\r') {
            fault = "a line break cannot be stored in a field";
            return false;
        }
        if (!storable(byte)) {
            fault = describe(cp) + " is a control character";
            return false;
        }
        out += char(byte);
    }
    return true;
}

std::string cp437_to_utf8(std::string_view cp437) {
    std::string out;
    cp437_to_utf8(cp437, out);
    return out;
}

void cp437_to_utf8(std::string_view cp437, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < cp437.size();) {
        // Printable ASCII is the same in both: whole runs of it are copied as they stand.
        std::size_t j = i;
        while (j < cp437.size() && cp437[j] >= 0x20 && cp437[j] < 0x7F) ++j;
        out.append(cp437.data() + i, j - i);
        if (j == cp437.size()) break;
        append_utf8(out, cp437_to_unicode(std::uint8_t(cp437[j])));
        i = j + 1;
    }
}
