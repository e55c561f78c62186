// The PDF job sink: the job's bytes are kept until the job ends, then laid out and written whole.

#include "vprint/pdf_sink.h"

#include <strings.h>

#include <cstdlib>
#include <memory>

#include "platform/files.h"
#include "vprint/interpret.h"
#include "vprint/pdf.h"

namespace {

// A job larger than this is refused rather than held in memory (no form comes near it).
constexpr std::size_t kMaxJobBytes = 256u << 20;
constexpr int kMaxJobNumber = 99999;

class PdfJob : public PrintJob {
public:
    PdfJob(std::string path, PrinterLanguage language, Paper paper)
        : path_(std::move(path)), language_(language), paper_(paper) {}

    bool write(const char* data, std::size_t size) override {
        if (bytes_.size() + size > kMaxJobBytes) return false;
        bytes_.append(data, size);
        return true;
    }

    // A job that put nothing on paper (a ready check alone) makes no file.
    bool finish() override {
        std::string pdf, error;
        int pages = 0;
        const bool rendered = pdf_render_job(language_, bytes_, paper_, pdf, pages, error);
        std::string().swap(bytes_);
        if (rendered && pages == 0) return true;
        if (!rendered) return false;
        std::string name = pdf_next_job_name(path_);
        return !name.empty() && pdf_save(pdf, name, error);
    }

private:
    std::string path_;
    PrinterLanguage language_;
    Paper paper_;
    std::string bytes_;
};

std::unique_ptr<PrintJob> make_job(const std::string& path, PrinterLanguage language) {
    const char* paper = std::getenv("TALVO_PDF_PAPER");
    bool a4 = paper && strcasecmp(paper, "a4") == 0;
    return std::make_unique<PdfJob>(path, language, a4 ? Paper::A4 : Paper::Letter);
}

}  // namespace

void vprint_register_pdf_sink() { printer_port_set_pdf_sink(make_job); }

std::string pdf_job_name(const std::string& path, int n) {
    std::string number = std::to_string(n);
    std::string out;
    bool placed = false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 1 < path.size() && path[i + 1] == 'n') {
            out += number;
            placed = true;
            ++i;
        } else {
            out += path[i];
        }
    }
    if (placed) return out;
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    if (dot == std::string::npos || dot <= base) return path + "-" + number;
    return path.substr(0, dot) + "-" + number + path.substr(dot);
}

std::string pdf_next_job_name(const std::string& path) {
    for (int n = 1; n <= kMaxJobNumber; ++n) {
        std::string name = pdf_job_name(path, n);
        if (!file_exists(name)) return name;
    }
    return {};
}
