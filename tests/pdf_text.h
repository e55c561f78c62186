// The text of a PDF as poppler-utils' pdftotext -layout reads it, for the virtual printer's tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

inline bool have_pdftotext() { return std::system("command -v pdftotext >/dev/null 2>&1") == 0; }

// Every page's text followed by a form feed; empty when pdftotext cannot run.
inline std::string pdf_text(const std::string& pdf_path) {
    std::string cmd = "pdftotext -layout '" + pdf_path + "' - 2>/dev/null";
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}
