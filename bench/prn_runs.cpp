// The text runs the virtual printer draws for a captured print job, as the reference program
// talvo_min_pdf reads them: a line "page" before each page, then a line "X Y TEXT" per run.
//
//   talvo_prn_runs ibm|epson|hp IN.prn OUT.txt

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "vprint/interpret.h"
#include "vprint/pdf.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: talvo_prn_runs ibm|epson|hp IN.prn OUT.txt\n");
        return 2;
    }
    const std::string_view type = argv[1];
    const PrinterLanguage language = type == "ibm" ? PrinterLanguage::Ibm
                                   : type == "hp"  ? PrinterLanguage::Hp
                                                   : PrinterLanguage::Epson;
    std::string bytes;
    if (!read_whole_file(argv[2], bytes)) {
        std::fprintf(stderr, "talvo_prn_runs: cannot read %s\n", argv[2]);
        return 1;
    }
    const Document doc = interpret_stream(language, bytes);
    std::string out;
    char buf[64];
    for (const Page& p : doc.pages) {
        out += "page\n";
        for (const Run& r : pdf_text_runs(p)) {
            std::snprintf(buf, sizeof buf, "%.2f %.2f ", r.x, r.y);
            out += buf;
            for (char c : r.text) out += c == '\n' || c == '\r' ? ' ' : c;
            out += '\n';
        }
    }
    std::FILE* f = std::fopen(argv[3], "wb");
    bool ok = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (f) ok = std::fclose(f) == 0 && ok;
    return ok ? 0 : 1;
}
