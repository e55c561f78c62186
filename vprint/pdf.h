// The PDF writer of the virtual printer: the page model drawn with the PDF's standard fonts
// (Courier, Helvetica and Times need no font files), so its text can be searched and selected.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vprint/page.h"

// The text a page is drawn with: each run of the page joined to the one before it when it goes on
// at its end in the same font (face, style, size, scaling, rise), so a line of one font is one run
// whatever its underlines. Underlines are drawn on their own.
std::vector<Run> pdf_text_runs(const Page& page);

// A PDF drawn a page at a time, so the pages of a long job need not all be held at once.
class PdfBuilder {
public:
    // Page contents are compressed unless compress is false (for looking at the drawing operators).
    PdfBuilder(double width, double height, bool compress = true);
    ~PdfBuilder();
    PdfBuilder(const PdfBuilder&) = delete;
    PdfBuilder& operator=(const PdfBuilder&) = delete;

    void add_page(const Page& page);
    int pages() const { return pages_; }
    // The document's bytes. False, with a message, when the PDF library failed.
    bool finish(std::string& pdf, std::string& error);

private:
    struct State;
    std::unique_ptr<State> state_;
    double width_, height_;
    int pages_ = 0;
};

// A print job's bytes laid out (as interpret_stream lays them out) and drawn page by page as each
// is laid out; pages says how many it has (0: the job put nothing on paper).
bool pdf_render_job(PrinterLanguage language, std::string_view bytes, Paper paper, std::string& pdf, int& pages,
                    std::string& error);

// Writes a PDF's bytes whole (a temporary file renamed over the name) or not at all.
bool pdf_save(const std::string& pdf, const std::string& path, std::string& error);

// The document as the bytes of a PDF file. False, with a message, when the PDF library fails.
// Page contents are compressed unless compress is false (for looking at the drawing operators).
bool pdf_render(const Document& doc, std::string& pdf, std::string& error, bool compress = true);

// Renders the document and writes it whole (a temporary file renamed over the name) or not at all.
bool pdf_write_file(const Document& doc, const std::string& path, std::string& error);
