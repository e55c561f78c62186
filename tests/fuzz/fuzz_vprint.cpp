// Fuzzes the printer emulator: the first byte picks the printer language and the paper, the rest is
// the print job. Checks that every run lies on its page with a sane look, and that the writer makes
// a PDF of what came out.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vprint/interpret.h"
#include "vprint/pdf.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const PrinterLanguage kLanguages[] = {PrinterLanguage::Ibm, PrinterLanguage::Epson, PrinterLanguage::Hp};
    PrinterLanguage language = kLanguages[data[0] % 3];
    Paper paper = data[0] & 0x80 ? Paper::A4 : Paper::Letter;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    Document doc = interpret_stream(language, bytes, paper);
    for (const Page& page : doc.pages) {
        for (const Run& r : page.runs) {
            check(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width));
            check(r.x >= 0 && r.x + r.width <= doc.width && r.y >= 0 && r.y <= doc.height);
            check(r.width > 0 && r.size > 0 && r.size < 1000 && r.hscale > 0 && !r.text.empty());
        }
    }
    check(doc.pages.empty() || !doc.pages.back().runs.empty());
    std::string pdf, error;
    check(pdf_render(doc, pdf, error));
    return 0;
}
