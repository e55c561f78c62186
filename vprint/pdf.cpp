// The PDF writer, on libharu. The library reports errors through a handler; here the handler
// records the first error and every call after it is skipped, so nothing throws or jumps.

#include "vprint/pdf.h"

#include <hpdf.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/files.h"
#include "vprint/interpret.h"
#include "vprint/metrics.h"

namespace {

// The first error libharu reported for one document.
struct PdfStatus {
    HPDF_STATUS error = HPDF_OK;
    HPDF_STATUS detail = 0;
};

void on_error(HPDF_STATUS error, HPDF_STATUS detail, void* user) {
    auto* status = static_cast<PdfStatus*>(user);
    if (status->error == HPDF_OK) status->error = error, status->detail = detail;
}

struct DocDeleter {
    void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};
using DocPtr = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocDeleter>;

// A libharu document with its error status; the status object must outlive the document.
struct PdfDoc {
    PdfStatus status;
    DocPtr doc{HPDF_New(on_error, &status)};
    bool ok() const { return doc && status.error == HPDF_OK; }
};

const char* font_name(Face face, bool bold, bool italic) {
    static const char* const names[3][4] = {
        {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"},
        {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"},
        {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"},
    };
    return names[int(face)][(bold ? 1 : 0) + (italic ? 2 : 0)];
}

// Underlines sit this far below the baseline, this thick.
constexpr double kUnderlineDrop = 1.8;
constexpr double kUnderlineWidth = 0.6;
// Places closer than this (in points) are the same place.
constexpr double kSamePlace = 0.01;

// Values that draw the same (the float the PDF library takes cannot tell them apart).
bool same(double a, double b) { return std::abs(a - b) < 1e-6; }

bool same_font(const Run& a, const Run& b) {
    return a.face == b.face && a.bold == b.bold && a.italic == b.italic && same(a.size, b.size) &&
           same(a.hscale, b.hscale) && same(a.rise, b.rise);
}

// The twelve fonts of a document, each looked up once.
class Fonts {
public:
    explicit Fonts(PdfDoc& pdf) : pdf_(pdf) {}
    HPDF_Font get(Face face, bool bold, bool italic) {
        HPDF_Font& f = fonts_[int(face)][(bold ? 1 : 0) + (italic ? 2 : 0)];
        if (!f && pdf_.ok()) f = HPDF_GetFont(pdf_.doc.get(), font_name(face, bold, italic), "WinAnsiEncoding");
        return f;
    }

private:
    PdfDoc& pdf_;
    HPDF_Font fonts_[3][4] = {};
};

// A page's drawing: its text in one text object, where the font, the scaling and the rise are set
// only when they change and each run is placed relative to the one before; then its underlines in
// one path, joined where one goes on at the end of another.
void draw_page(PdfDoc& pdf, Fonts& fonts, HPDF_Page page, double height, const Page& p) {
    const std::vector<Run> text = pdf_text_runs(p);
    if (!text.empty()) {
        HPDF_Page_BeginText(page);
        HPDF_Font font = nullptr;
        double size = 0, hscale = 100, rise = 0;  // scaling and rise as a page starts
        for (const Run& r : text) {
            HPDF_Font f = fonts.get(r.face, r.bold, r.italic);
            if (!pdf.ok() || !f) return;
            if (f != font || !same(r.size, size)) HPDF_Page_SetFontAndSize(page, f, HPDF_REAL(r.size));
            if (!same(r.hscale, hscale)) HPDF_Page_SetHorizontalScalling(page, HPDF_REAL(r.hscale));
            if (!same(r.rise, rise)) HPDF_Page_SetTextRise(page, HPDF_REAL(r.rise));
            font = f, size = r.size, hscale = r.hscale, rise = r.rise;
            HPDF_Page_TextOut(page, HPDF_REAL(r.x), HPDF_REAL(height - r.y), r.text.c_str());
        }
        HPDF_Page_EndText(page);
    }
    bool drawn = false;
    for (std::size_t i = 0; i < p.runs.size() && pdf.ok(); ++i) {
        const Run& r = p.runs[i];
        if (!r.underline) continue;
        double x1 = r.x + r.width;
        while (i + 1 < p.runs.size() && p.runs[i + 1].underline && p.runs[i + 1].y == r.y &&
               p.runs[i + 1].rise == r.rise && std::abs(p.runs[i + 1].x - x1) < kSamePlace)
            x1 += p.runs[++i].width;
        if (!drawn) HPDF_Page_SetLineWidth(page, HPDF_REAL(kUnderlineWidth));
        drawn = true;
        const double y = height - r.y + r.rise - kUnderlineDrop;
        HPDF_Page_MoveTo(page, HPDF_REAL(r.x), HPDF_REAL(y));
        HPDF_Page_LineTo(page, HPDF_REAL(x1), HPDF_REAL(y));
    }
    if (drawn && pdf.ok()) HPDF_Page_Stroke(page);
}

std::string error_text(const PdfStatus& status) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "the PDF library failed (error %04X, detail %u)", unsigned(status.error),
                  unsigned(status.detail));
    return buf;
}

}  // namespace

std::vector<Run> pdf_text_runs(const Page& page) {
    std::vector<Run> out;
    for (const Run& r : page.runs) {
        if (!out.empty()) {
            Run& last = out.back();
            if (last.y == r.y && same_font(last, r) && std::abs(last.x + last.width - r.x) < kSamePlace) {
                last.text += r.text;
                last.width += r.width;
                continue;
            }
        }
        out.push_back(r);
        out.back().underline = false;
    }
    return out;
}

double glyph_width(Face face, bool bold, bool italic, unsigned char ch) {
    // One document kept for the run, only to read the fonts' metrics.
    static PdfDoc metrics;
    static double cache[3][4][256] = {};
    double& w = cache[int(face)][(bold ? 1 : 0) + (italic ? 2 : 0)][ch];
    if (w > 0) return w;
    static Fonts fonts(metrics);
    HPDF_Font font = fonts.get(face, bold, italic);
    char text[2] = {char(ch), 0};
    if (font && ch != 0) {
        HPDF_TextWidth tw = HPDF_Font_TextWidth(font, reinterpret_cast<const HPDF_BYTE*>(text), 1);
        w = tw.width;
    }
    if (w <= 0) w = 600;  // no metrics: a Courier cell
    return w;
}

struct PdfBuilder::State {
    PdfDoc pdf;
    Fonts fonts{pdf};
};

PdfBuilder::PdfBuilder(double width, double height, bool compress)
    : state_(std::make_unique<State>()), width_(width), height_(height) {
    HPDF_Doc doc = state_->pdf.doc.get();
    if (!doc) return;
    HPDF_SetCompressionMode(doc, compress ? HPDF_COMP_ALL : HPDF_COMP_NONE);
    HPDF_SetInfoAttr(doc, HPDF_INFO_CREATOR, "TALVO virtual printer");
}

PdfBuilder::~PdfBuilder() = default;

void PdfBuilder::add_page(const Page& p) {
    PdfDoc& pdf = state_->pdf;
    ++pages_;
    if (!pdf.ok()) return;
    HPDF_Page page = HPDF_AddPage(pdf.doc.get());
    if (!pdf.ok()) return;
    HPDF_Page_SetWidth(page, HPDF_REAL(width_));
    HPDF_Page_SetHeight(page, HPDF_REAL(height_));
    draw_page(pdf, state_->fonts, page, height_, p);
}

bool PdfBuilder::finish(std::string& out, std::string& error) {
    PdfDoc& pdf = state_->pdf;
    if (!pdf.doc) {
        error = "the PDF library could not start (out of memory)";
        return false;
    }
    if (pdf.ok()) HPDF_SaveToStream(pdf.doc.get());
    if (!pdf.ok()) {
        error = error_text(pdf.status);
        return false;
    }
    HPDF_UINT32 size = HPDF_GetStreamSize(pdf.doc.get());
    out.assign(size, '\0');
    HPDF_UINT32 got = size;
    if (size > 0) HPDF_ReadFromStream(pdf.doc.get(), reinterpret_cast<HPDF_BYTE*>(out.data()), &got);
    // The end of the stream is reported as an error of its own; the bytes are what counts.
    if (got != size) {
        error = error_text(pdf.status);
        return false;
    }
    return true;
}

bool pdf_render(const Document& doc, std::string& out, std::string& error, bool compress) {
    PdfBuilder builder(doc.width, doc.height, compress);
    for (const Page& p : doc.pages) builder.add_page(p);
    return builder.finish(out, error);
}

bool pdf_render_job(PrinterLanguage language, std::string_view bytes, Paper paper, std::string& out, int& pages,
                    std::string& error) {
    double width = 0, height = 0;
    paper_size(paper, width, height);
    PdfBuilder builder(width, height);
    interpret_pages(language, bytes, paper, [&builder](Page&& page) { builder.add_page(page); });
    pages = builder.pages();
    return builder.finish(out, error);
}

bool pdf_save(const std::string& bytes, const std::string& path, std::string& error) {
    if (!write_file_atomic(path, bytes.data(), bytes.size(), WriteTarget::Output)) {
        error = std::string("cannot write ") + path + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}

bool pdf_write_file(const Document& doc, const std::string& path, std::string& error) {
    std::string bytes;
    return pdf_render(doc, bytes, error) && pdf_save(bytes, path, error);
}
