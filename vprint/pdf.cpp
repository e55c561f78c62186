// The PDF writer, on libharu. The library reports errors through a handler; here the handler
// records the first error and every call after it is skipped, so nothing throws or jumps.

#include "vprint/pdf.h"

#include <hpdf.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/files.h"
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

HPDF_Font get_font(PdfDoc& pdf, Face face, bool bold, bool italic) {
    if (!pdf.ok()) return nullptr;
    return HPDF_GetFont(pdf.doc.get(), font_name(face, bold, italic), "WinAnsiEncoding");
}

// Underlines sit this far below the baseline, this thick.
constexpr double kUnderlineDrop = 1.8;
constexpr double kUnderlineWidth = 0.6;

void draw_run(PdfDoc& pdf, HPDF_Page page, double height, const Run& r) {
    HPDF_Font font = get_font(pdf, r.face, r.bold, r.italic);
    if (!pdf.ok() || !font) return;
    double baseline = height - r.y;
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, font, HPDF_REAL(r.size));
    HPDF_Page_SetHorizontalScalling(page, HPDF_REAL(r.hscale));
    HPDF_Page_SetTextRise(page, HPDF_REAL(r.rise));
    HPDF_Page_TextOut(page, HPDF_REAL(r.x), HPDF_REAL(baseline), r.text.c_str());
    HPDF_Page_EndText(page);
    if (r.underline && pdf.ok()) {
        double y = baseline + r.rise - kUnderlineDrop;
        HPDF_Page_SetLineWidth(page, HPDF_REAL(kUnderlineWidth));
        HPDF_Page_MoveTo(page, HPDF_REAL(r.x), HPDF_REAL(y));
        HPDF_Page_LineTo(page, HPDF_REAL(r.x + r.width), HPDF_REAL(y));
        HPDF_Page_Stroke(page);
    }
}

std::string error_text(const PdfStatus& status) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "the PDF library failed (error %04X, detail %u)", unsigned(status.error),
                  unsigned(status.detail));
    return buf;
}

}  // namespace

double glyph_width(Face face, bool bold, bool italic, unsigned char ch) {
    // One document kept for the run, only to read the fonts' metrics.
    static PdfDoc metrics;
    static double cache[3][4][256] = {};
    double& w = cache[int(face)][(bold ? 1 : 0) + (italic ? 2 : 0)][ch];
    if (w > 0) return w;
    HPDF_Font font = get_font(metrics, face, bold, italic);
    char text[2] = {char(ch), 0};
    if (font && ch != 0) {
        HPDF_TextWidth tw = HPDF_Font_TextWidth(font, reinterpret_cast<const HPDF_BYTE*>(text), 1);
        w = tw.width;
    }
    if (w <= 0) w = 600;  // no metrics: a Courier cell
    return w;
}

bool pdf_render(const Document& doc, std::string& out, std::string& error, bool compress) {
    PdfDoc pdf;
    if (!pdf.doc) {
        error = "the PDF library could not start (out of memory)";
        return false;
    }
    HPDF_SetCompressionMode(pdf.doc.get(), compress ? HPDF_COMP_ALL : HPDF_COMP_NONE);
    HPDF_SetInfoAttr(pdf.doc.get(), HPDF_INFO_CREATOR, "TALVO virtual printer");
    for (const Page& p : doc.pages) {
        if (!pdf.ok()) break;
        HPDF_Page page = HPDF_AddPage(pdf.doc.get());
        if (!pdf.ok()) break;
        HPDF_Page_SetWidth(page, HPDF_REAL(doc.width));
        HPDF_Page_SetHeight(page, HPDF_REAL(doc.height));
        for (const Run& r : p.runs) draw_run(pdf, page, doc.height, r);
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

bool pdf_write_file(const Document& doc, const std::string& path, std::string& error) {
    std::string bytes;
    if (!pdf_render(doc, bytes, error)) return false;
    if (!write_file_atomic(path, bytes.data(), bytes.size(), WriteTarget::Output)) {
        error = std::string("cannot write ") + path + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}
