// The reference program for the virtual printer: the least a libharu program does to draw given
// pages of text. It reads the text runs that talvo_prn_runs lists (a line "page" before each page,
// then a line "X Y TEXT" per run, X and Y in points from the page's top left) and draws each with
// one text-showing operator in Courier 12, every page in one text object, the streams compressed.
//
//   talvo_min_pdf RUNS.txt OUT.pdf

#include <hpdf.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void on_error(HPDF_STATUS error, HPDF_STATUS detail, void*) {
    std::fprintf(stderr, "talvo_min_pdf: libharu error %04X (detail %u)\n", unsigned(error), unsigned(detail));
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: talvo_min_pdf RUNS.txt OUT.pdf\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "talvo_min_pdf: cannot read %s\n", argv[1]);
        return 1;
    }
    HPDF_Doc doc = HPDF_New(on_error, nullptr);
    HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
    HPDF_Font font = HPDF_GetFont(doc, "Courier", "WinAnsiEncoding");
    HPDF_Page page = nullptr;
    const double height = 792;
    std::string line;
    auto end_page = [&] {
        if (page) HPDF_Page_EndText(page);
    };
    while (std::getline(in, line)) {
        if (line == "page") {
            end_page();
            page = HPDF_AddPage(doc);
            HPDF_Page_SetWidth(page, 612);
            HPDF_Page_SetHeight(page, HPDF_REAL(height));
            HPDF_Page_BeginText(page);
            HPDF_Page_SetFontAndSize(page, font, 12);
            continue;
        }
        if (!page) continue;
        char* end = nullptr;
        double x = std::strtod(line.c_str(), &end);
        double y = std::strtod(end, &end);
        if (*end == ' ') ++end;
        HPDF_Page_TextOut(page, HPDF_REAL(x), HPDF_REAL(height - y), end);
    }
    end_page();
    HPDF_SaveToFile(doc, argv[2]);
    HPDF_Free(doc);
    return 0;
}
