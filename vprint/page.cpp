// The page model's paper sizes and its text dump.

#include "vprint/page.h"

#include <cstdio>

void paper_size(Paper paper, double& width, double& height) {
    if (paper == Paper::A4) {
        // Millimetres become points as 210 / 25.4 * 72 = 595.28, rounded to hundredths.
        width = 595.28, height = 841.89;  // 210 x 297 mm
    } else {
        width = 612, height = 792;        // 8.5 x 11 inches
    }
}

namespace {

const char* face_name(Face face) {
    switch (face) {
    case Face::Helvetica: return "Helvetica";
    case Face::Times: return "Times";
    // Leaves the switch for the return below, so a value outside the enum also yields a name, not
    // a null pointer for %s.
    case Face::Courier: break;
    }
    return "Courier";
}

}  // namespace

std::string dump_document(const Document& doc) {
    std::string out;
    // Holds only the bounded pieces; a run's text can be any length, so it goes straight to out.
    char buf[160];
    for (std::size_t p = 0; p < doc.pages.size(); ++p) {
        std::snprintf(buf, sizeof buf, "page %zu\n", p + 1);
        out += buf;
        for (const Run& r : doc.pages[p].runs) {
            std::snprintf(buf, sizeof buf, "  y %6.2f x %6.2f w %6.2f %s %.1f h%.0f p%.2f r%.1f %c%c%c \"", r.y, r.x, r.width,
                          face_name(r.face), r.size, r.hscale, r.pitch, r.rise, r.bold ? 'B' : '-', r.italic ? 'I' : '-',
                          r.underline ? 'U' : '-');
            out += buf;
            // Unsigned, so that byte 0xE9 prints as \xE9 and not sign-extended as \xFFFFFFE9.
            for (unsigned char c : r.text) {
                // Quotes and backslashes are escaped too, so a bare quote can only end the text.
                if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
                    out += char(c);
                } else {
                    std::snprintf(buf, sizeof buf, "\\x%02X", c);
                    out += buf;
                }
            }
            out += "\"\n";
        }
    }
    return out;
}
