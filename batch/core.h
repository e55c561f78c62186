// What talvo-batch asks of the returns and of the filing run: the one place where it calls them,
// so that it works on the same records, rules and writer as the screens.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One problem found in a return: on the return itself (form 0) or on one of its Forms 1042-S.
struct Finding {
    std::string ret;        // the return's base name
    int form = 0;           // 1-based; 0 for the return, its Form 1042 or its filing information
    std::string recipient;  // "SMITH, JOHN"; empty when the form names nobody
    std::string text;       // the filing run's message, or "field: message" of an entry-screen rule
};

// The filing information a check uses for the transmitter (the first payer's, for a filing run).
struct FilingInfo;
struct FilingInfoDeleter {
    void operator()(FilingInfo* info) const;
};
using FilingInfoPtr = std::unique_ptr<FilingInfo, FilingInfoDeleter>;
// The filing information NAME.ad3 of a return, or null when it has none.
FilingInfoPtr load_filing_info(const std::string& name);

struct ReturnReport {
    bool read = false;  // false: the return is missing or another program has it (see findings)
    int forms = 0;      // Forms 1042-S checked
    std::vector<Finding> findings;
};

// Every check of the filing run and every rule of the entry screens on a return and each of its
// forms, and the return-level facts the screens would mend; the return's lock is held while it is
// read. The transmitter is checked against `info` when given, else against the return's own
// filing information when it has one.
ReturnReport check_return(const std::string& name, const FilingInfo* info);

// The base names of every return (NAME.H97) in the current folder, sorted.
std::vector<std::string> returns_here();

// Filing progress: a payer begun, form n of count.
struct FileProgress {
    std::function<void(const std::string& name)> payer;
    std::function<void(int n, int count)> form;
};

// The filing run for the payers (the first as the current file) onto the folder `drive`, with the
// first payer's filing information, exactly as the screens' run writes it. The payers are
// expected to have passed check_return. False with `error` set when nothing could be filed (what
// had been written is removed). With `transmittal`, Forms 4804 and 4802 of the run are rendered to
// that PDF (never over an existing file) through the printer chosen for the programs.
bool file_payers(const std::vector<std::string>& payers, const std::string& drive, const std::string& transmittal,
                 const FileProgress& progress, std::string& error);

// One recipient's copies rendered to a PDF, as the index lists it.
struct CopyFile {
    std::string file;       // the PDF's name in its folder: ACME-0012-SMITH-JOHN.pdf
    std::string ret;
    int form = 0;
    std::string recipient;  // "SMITH, JOHN"
    std::string idn_last4;  // the last four digits of the recipient's IDN
    std::string gross, tax; // line 3's total gross income and tax withheld
};

// The recipient copies (C, D and B) of every Form 1042-S of the return, each in a PDF of its own in
// `dir`, through the printer chosen for the programs ("wdprnt") and the virtual printer. A file
// already there is never overwritten. Problems to `errors`, each naming the return and the form;
// false when the return could not be read at all.
bool recipient_copies(const std::string& name, const std::string& dir, std::vector<CopyFile>& made,
                      std::vector<std::string>& errors, const std::function<void(int n, int count)>& progress);

// What `print` prints of a return, as the menus print each.
enum PrintPart : unsigned {
    kPrint1042 = 1,
    kPrint1042S = 2,   // every Form 1042-S with its copy set
    kPrintLabels = 4,  // the recipients' labels: laser sheets on a LaserJet, else the 1-up stock
    kPrint4419 = 8,
    kPrint2758 = 16,
};

// The parts of the return printed as the menus print them, as one print job: to the PDF `pdf`
// (never over an existing file) or, when it is empty, to the printer chosen for the programs and
// its destination. False with `error` naming the return when it was not printed whole.
bool print_return_parts(const std::string& name, unsigned parts, const std::string& pdf, std::string& error);
