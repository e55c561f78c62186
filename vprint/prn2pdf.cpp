// prn2pdf.

#include "vprint/prn2pdf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>
#include <algorithm>

#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/printer_codes.h"
#include "vprint/interpret.h"
#include "vprint/pdf.h"

namespace {

// Turns a captured job file into a PDF in one pass: the arguments are parsed, the printer language
// is settled, the input is read whole, its codes are checked against that language, and only then
// is it laid out and saved. A stage that fails prints its message to standard error and ends the
// run with a non-zero status, so the output name is not used until pdf_save, the last step.
const ProgramInfo kInfo = {
    "prn2pdf",
    "[--type ibm|epson|hp] [--paper letter|a4] IN OUT.pdf",
    "Renders a captured print job (LPT1.PRN, a file destination) as a searchable PDF.\n"
    "  --type ibm|epson|hp   the printer language (default: the type \"wdprnt\" names)\n"
    "  --paper letter|a4     the paper (default: letter)",
};
constexpr const char* kUsage =
    "Usage: prn2pdf [--type ibm|epson|hp] [--paper letter|a4] IN OUT.pdf\nSee prn2pdf --help.\n";

// The match is exact, so case counts, and language keeps its old value when no name fits.
bool language_named(std::string_view name, PrinterLanguage& language) {
    for (PrinterLanguage l : {PrinterLanguage::Ibm, PrinterLanguage::Epson, PrinterLanguage::Hp}) {
        if (name == printer_language_name(l)) {
            language = l;
            return true;
        }
    }
    return false;
}

}  // namespace

// Counts each language's driver sequences in the bytes and objects only when a rival's count is
// strictly higher, so a job with no codes at all (0 against 0) passes.
std::string prn_language_mismatch(PrinterLanguage language, std::string_view bytes) {
    int ibm = count_driver_sequences(PrinterLanguage::Ibm, bytes);
    int epson = count_driver_sequences(PrinterLanguage::Epson, bytes);
    int hp = count_driver_sequences(PrinterLanguage::Hp, bytes);
    PrinterLanguage other;
    std::string title;
    if (language == PrinterLanguage::Hp) {
        if (std::max(ibm, epson) <= hp) return {};
        // With ibm 5, epson 7 and hp 2 this picks Epson. A tie of 5 and 5 also picks Epson for the
        // --type hint, while the title names both.
        other = ibm > epson ? PrinterLanguage::Ibm : PrinterLanguage::Epson;
        // Most of the two dot-matrix languages' codes are the same bytes.
        title = ibm == epson ? "IBM Proprinter or Epson FX" : printer_language_title(other);
    } else {
        // Only HP counts as a rival here: an IBM job with ibm 3, epson 9 and hp 0 passes, since
        // the two dot-matrix languages share most codes.
        if (hp <= (language == PrinterLanguage::Ibm ? ibm : epson)) return {};
        other = PrinterLanguage::Hp;
        title = printer_language_title(other);
    }
    return "it holds " + title + " codes, not " + printer_language_title(language) + " codes (give --type " +
           printer_language_name(other) + ")";
}

int prn2pdf_main(int argc_in, char** argv_in) {
    std::vector<char*> arguments;
    int status = 0;
    if (standard_options(argc_in, argv_in, kInfo, arguments, status)) return status;
    int argc = int(arguments.size());
    char** argv = arguments.data();
    bool typed = false;
    PrinterLanguage language = PrinterLanguage::Epson;
    Paper paper = Paper::Letter;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // An option given last, with no value after it, fails this test and is reported below as
        // unknown. A lone "-" is taken as a file name.
        if ((a == "--type" || a == "--paper") && i + 1 < argc) {
            std::string_view v = argv[++i];
            bool ok = a == "--type" ? language_named(v, language) : (v == "letter" || v == "a4");
            if (!ok) {
                // The index has already moved on to the value, so the option is one place back.
                std::fprintf(stderr, "prn2pdf: unknown %s %s\n%s", argv[i - 1], argv[i], kUsage);
                return 2;
            }
            if (a == "--type") typed = true;
            else paper = v == "a4" ? Paper::A4 : Paper::Letter;
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "prn2pdf: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        } else {
            files.emplace_back(a);
        }
    }
    if (files.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string& in = files[0];
    const std::string& out = files[1];
    if (!typed) {
        // The type the programs would print with: "wdprnt" read as the driver reads it (Epson
        // when there is none).
        PrinterConfig config;
        language = prn_read_config(config).value_or(PrinterLanguage::Epson);
    }
    std::string bytes;
    if (!read_whole_file(in, bytes)) {
        std::fprintf(stderr, "prn2pdf: cannot read %s: %s\n", in.c_str(), std::strerror(errno));
        return 1;
    }
    std::string mismatch = prn_language_mismatch(language, bytes);
    if (!mismatch.empty()) {
        std::fprintf(stderr, "prn2pdf: %s: %s\n", in.c_str(), mismatch.c_str());
        return 1;
    }
    std::string pdf, error;
    int pages = 0;
    const bool rendered = pdf_render_job(language, bytes, paper, pdf, pages, error);
    // Swapping with an empty string releases the job's buffer before the PDF is written, which
    // clear() need not do.
    std::string().swap(bytes);
    if (rendered && pages == 0) {
        std::fprintf(stderr, "prn2pdf: %s: nothing to print\n", in.c_str());
        return 1;
    }
    // A failed rendering skips the save, so error still holds the renderer's message.
    if (!rendered || !pdf_save(pdf, out, error)) {
        std::fprintf(stderr, "prn2pdf: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
