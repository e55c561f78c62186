// The virtual printer as a user meets it: prep1042 printing to "pdf:PATH" in a pseudo-terminal,
// and the prn2pdf command.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/e2e/prep_steps.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/work_dir.h"

namespace {

const std::string kBin = TALVO_BIN_DIR;

// A work directory with a Proprinter on LPT1.
struct PdfDir : WorkDir {
    PdfDir() { std::ofstream(path / "wdprnt", std::ios::binary).write("\1\0\0\0\0\0\0\0", 8); }
};

// Runs a shell command; its standard output and error together, and its exit status.
std::string run(const std::string& cmd, int& status) {
    std::FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    std::string out;
    char buf[4096];
    std::size_t n;
    while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int s = p ? pclose(p) : -1;
    status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return out;
}

bool have_pdftotext() { return std::system("command -v pdftotext >/dev/null 2>&1") == 0; }

TEST(VirtualPrinterEndToEnd, EachPrintCommandBecomesAPdf) {
    PdfDir dir;
    PtyTerminal term;
    ASSERT_TRUE(term.start(kBin + "/prep1042", {"ACME"}, dir.path.string(), {{"TALVO_LPT1", "pdf:forms.pdf"}}))
        << term.error();
    ASSERT_NO_FATAL_FAILURE(begin_new_return(term));
    term.send("Acme Trading Co");
    for (int job = 1; job <= 2; ++job) {
        term.send_alt('m');
        ASSERT_TRUE(term.wait_for_text("Printer functions", 5000)) << term.screen_text();
        term.send("p");
        ASSERT_TRUE(term.wait_for_text("print This form 1042", 5000)) << term.screen_text();
        term.send("t");
        // The PDF is written (whole, by a rename) once the print command ends; on a busy machine
        // that can come well after the screen has gone quiet.
        std::string name = "forms-" + std::to_string(job) + ".pdf";
        for (int waited = 0; waited < 10000 && !std::filesystem::exists(dir.path / name); waited += 50)
            term.wait_until_quiet(50, 50);
        ASSERT_EQ(dir.read(name).substr(0, 5), "%PDF-") << name;
    }
    EXPECT_FALSE(term.shows("Printer not responding"));
    ASSERT_NO_FATAL_FAILURE(leave_by_exit_question(term));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "forms-3.pdf"));
    if (have_pdftotext()) {
        int status = -1;
        std::string text = run("pdftotext -layout '" + (dir.path / "forms-1.pdf").string() + "' -", status);
        EXPECT_NE(text.find("Withholding Agent Acme Trading Co"), std::string::npos) << text;
        EXPECT_NE(text.find("PREPARER INFORMATION"), std::string::npos);
    }
}

TEST(VirtualPrinterEndToEnd, Prn2PdfTellsWhatIsWrong) {
    PdfDir dir;
    std::string d = "'" + dir.path.string() + "'";
    std::ofstream(dir.path / "LPT1.PRN", std::ios::binary) << "\r\x1B" "EForm\x1B" "F\r\n\f";
    int status = -1;
    std::string out = run("cd " + d + " && " + kBin + "/prn2pdf missing.prn out.pdf", status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "prn2pdf: cannot read missing.prn: No such file or directory\n");
    out = run("cd " + d + " && " + kBin + "/prn2pdf --type hp LPT1.PRN out.pdf", status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "prn2pdf: LPT1.PRN: it holds IBM Proprinter or Epson FX codes, not HP LaserJet codes (give --type epson)\n");
    out = run("cd " + d + " && " + kBin + "/prn2pdf LPT1.PRN out.pdf", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(dir.read("out.pdf").substr(0, 5), "%PDF-");
}

}  // namespace
