/*
 * Turns a command line into one of four jobs on many returns: checking, filing, recipient copies
 * or printing. The arguments are parsed to the end before any return is touched, and a mistake in
 * them ends in the usage text. The work itself is done by the functions of batch/core.h, which
 * hand back findings, lists of files or an error text; the code here prints these, writes the CSV
 * tables and chooses the exit code. Filing first puts all its payers through the same check as the
 * check command and goes on only if nothing was found.
 */
#include "batch/talvo_batch.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "batch/core.h"
#include "csv/columns.h"
#include "csv/csv_io.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/return_name.h"

namespace {

constexpr const char* kUsage =
    "usage: talvo-batch check [NAME...] [--csv FILE]\n"
    "       talvo-batch file NAME... --drive DIR [--transmittal PDF]\n"
    "       talvo-batch copies NAME... --pdf DIR\n"
    "       talvo-batch print [--what PARTS] [NAME...] [--pdf PATTERN]\n"
    "See talvo-batch --help.\n";

// The commands and options are spelled out here, in kUsage and in the parser of talvo_batch_main;
// a change to one has to be made in all three.
const ProgramInfo kInfo = {
    "talvo-batch",
    "check [NAME...] [--csv FILE]\nfile NAME... --drive DIR [--transmittal PDF]\ncopies NAME... --pdf DIR\n"
    "print [--what 1042,1042s,labels,4419,2758] [NAME...] [--pdf PATTERN]",
    "Works on many returns of the current folder at once, reading them only.\n\n"
    "  check    every check of the filing run and every rule of the entry screens, on every\n"
    "           form of the returns named (all returns here without names), one line each;\n"
    "           exit 0 when nothing was found, 1 when something was\n"
    "  file     the filing run of magmedia for the payers named (the first as the current\n"
    "           file, with its filing information) onto the folder DIR; nothing is written\n"
    "           when any payer fails its checks\n"
    "  copies   the recipient's copies of every Form 1042-S of the returns named, one PDF\n"
    "           each in DIR (RETURN-0012-LAST-FIRST.pdf), and DIR/index.csv listing them\n"
    "  print    the returns named (all returns here without names) as the menus print\n"
    "           them, each as one print job: to the printer chosen in prep1042, or with\n"
    "           --pdf one PDF per return (%n in PATTERN: the return's name)\n\n"
    "  --csv FILE     check: the problems as a table too\n"
    "  --drive DIR    file: the folder the magnetic-media file 1042TAX is written to\n"
    "  --transmittal PDF  file: Forms 4804 and 4802 of the run rendered to that PDF\n"
    "  --pdf DIR      copies: the folder the PDF files are written to\n"
    "  --pdf PATTERN  print: the PDF of each return; an existing file is never overwritten\n"
    "  --what PARTS   print: 1042, 1042s, labels, 4419, 2758, separated by commas\n"
    "                 (default 1042,1042s)",
};

// A bar on standard error while the returns are worked on, when it is a terminal.
class Progress {
public:
    // Draws only on a terminal, so a log that standard error is redirected to gets no carriage
    // returns.
    explicit Progress(std::FILE* err) : err_(err), on_(::isatty(::fileno(err)) == 1) {}
    ~Progress() { done(); }
    void step(const std::string& what, long n, long total) {
        if (!on_) return;
        constexpr int kWidth = 30;
        // The division rounds down: 3 of 12 gives 7 signs and 23 points. A total of 0 shows a full
        // bar and avoids dividing by zero.
        const int filled = total > 0 ? int(n * kWidth / total) : kWidth;
        std::string bar(std::size_t(filled), '#');
        bar.resize(kWidth, '.');
        // The carriage return makes each bar overwrite the one before. The name is padded and cut
        // to 12 characters, so a short one covers a longer one.
        std::fprintf(err_, "\r[%s] %ld/%ld %-12.12s", bar.c_str(), n, total, what.c_str());
        std::fflush(err_);
        shown_ = true;
    }
    // Must be called before other output, or that output would land on the bar's line. Calling it
    // twice does no harm, since shown_ is cleared.
    void done() {
        if (!shown_) return;
        // The bar, its spaces and the name take 46 columns, so 60 blanks cover it as long as the
        // two counts with their slash stay within 14.
        std::fprintf(err_, "\r%*s\r", 60, "");
        std::fflush(err_);
        shown_ = false;
    }

private:
    std::FILE* err_;
    bool on_;
    bool shown_ = false;
};

// Gives "ACME: form 12 (SMITH, JOHN): INCORRECT AMOUNT" for a form; form 0 leaves out the middle,
// so the text follows the return's name directly.
std::string line_of(const Finding& f) {
    std::string s = f.ret + ": ";
    if (f.form > 0) {
        s += "form " + std::to_string(f.form);
        if (!f.recipient.empty()) s += " (" + f.recipient + ")";
        s += ": ";
    }
    return s + f.text;
}

std::string plural(long n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// Builds the whole table in memory and writes it in one go. Without findings the file still gets
// its header row. A finding on the return itself has an empty form cell instead of a 0.
bool write_csv(const std::string& path, const std::vector<Finding>& findings, std::FILE* err) {
    std::string table;
    csv_append_row(table, {"return", "form", "recipient", "problem"}, ',');
    for (const Finding& f : findings)
        csv_append_row(table,
                       {csv_guard_text(f.ret), f.form > 0 ? std::to_string(f.form) : "", csv_guard_text(f.recipient),
                        csv_guard_text(f.text)},
                       ',');
    if (write_file_atomic(path, table.data(), table.size(), WriteTarget::Output)) return true;
    // errno has to be read right after the failed write, before another call can change it.
    std::fprintf(err, "talvo-batch: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

// Checks the returns; their problems to out, and the summary line. The number of problems.
long check_all(const std::vector<std::string>& names, const FilingInfo* info, std::FILE* out, std::FILE* err,
               std::vector<Finding>& all) {
    Progress progress(err);
    long forms = 0, read = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        progress.step(names[i], long(i), long(names.size()));
        ReturnReport r = check_return(names[i], info);
        // Wipes the bar before the findings are printed, as both may go to the same terminal.
        progress.done();
        // Adds 1 for a return that was read and 0 for one missing or locked, so the summary can
        // name fewer returns than were asked for.
        read += r.read;
        forms += r.forms;
        for (const Finding& f : r.findings) std::fprintf(out, "%s\n", line_of(f).c_str());
        all.insert(all.end(), r.findings.begin(), r.findings.end());
    }
    std::fprintf(out, "%s, %s, %s\n", plural(read, "return", "returns").c_str(),
                 plural(forms, "form", "forms").c_str(), plural(long(all.size()), "problem", "problems").c_str());
    // Counts everything in all, so the caller has to pass it in empty, as both callers do.
    return long(all.size());
}

// With an empty reason only the usage lines appear, as when the program is started without
// arguments.
int usage(std::FILE* err, const std::string& why) {
    if (!why.empty()) std::fprintf(err, "talvo-batch: %s\n", why.c_str());
    std::fputs(kUsage, err);
    return kBatchUsage;
}

// "1042,labels" gives 1 | 4 = 5, and naming a part twice changes nothing. Names must match
// exactly, so "1042S" is refused, as is the empty part in "1042,,labels". A comma at the end
// passes, because nothing is left to read after it.
bool parse_parts(std::string_view what, unsigned& parts) {
    constexpr struct {
        const char* name;
        unsigned part;
    } kParts[] = {{"1042", kPrint1042}, {"1042s", kPrint1042S}, {"labels", kPrintLabels},
                  {"4419", kPrint4419}, {"2758", kPrint2758}};
    parts = 0;
    while (!what.empty()) {
        const std::size_t comma = what.find(',');
        const std::string_view one = what.substr(0, comma);
        bool known = false;
        for (const auto& p : kParts)
            if (one == p.name) parts |= p.part, known = true;
        if (!known) return false;
        what = comma == std::string_view::npos ? std::string_view() : what.substr(comma + 1);
    }
    return parts != 0;
}

// A return that fails is reported and the next one is still printed; the exit code remembers that
// something went wrong.
int print_all(const std::vector<std::string>& names, unsigned parts, const std::string& pattern, std::FILE* out,
              std::FILE* err) {
    Progress progress(err);
    long printed = 0;
    bool failed = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        progress.step(names[i], long(i), long(names.size()));
        std::string pdf = pattern;
        // Replaces every %n, so "out/%n.pdf" becomes "out/ACME.pdf". An empty pattern stays empty,
        // which print_return_parts takes as the printer.
        for (std::size_t at; (at = pdf.find("%n")) != std::string::npos;) pdf.replace(at, 2, names[i]);
        std::string error;
        const bool ok = print_return_parts(names[i], parts, pdf, error);
        progress.done();
        if (ok) {
            ++printed;
            if (!pdf.empty()) std::fprintf(out, "%s: %s\n", names[i].c_str(), pdf.c_str());
        } else {
            std::fprintf(err, "talvo-batch: %s\n", error.c_str());
            failed = true;
        }
    }
    std::fprintf(out, "%s printed\n", plural(printed, "return", "returns").c_str());
    return failed ? kBatchFound : kBatchOk;
}

int copies(const std::vector<std::string>& names, const std::string& dir, std::FILE* out, std::FILE* err) {
    if (names.empty()) return usage(err, "copies needs the returns");
    if (dir.empty()) return usage(err, "copies needs --pdf DIR");
    std::vector<CopyFile> made;
    std::vector<std::string> errors;
    Progress progress(err);
    // Thousands of new files into one folder: the folder is read for killed saves' leftovers once.
    DeferredTemporarySweep sweep;
    for (const std::string& name : names) {
        // The result can be ignored here: a return that could not be read has already put its
        // message in errors.
        recipient_copies(name, dir, made, errors, [&](int n, int count) { progress.step(name, n, count); });
        progress.done();
    }
    // Messages are held back until all returns are done, so they do not break into the bar.
    for (const std::string& e : errors) std::fprintf(err, "talvo-batch: %s\n", e.c_str());
    // The index lists only PDFs made in this run, and it is written even when some or all forms
    // failed.
    std::string table;
    csv_append_row(table, {"file", "return", "form", "recipient", "idn_last4", "gross", "tax_withheld"}, ',');
    for (const CopyFile& c : made)
        csv_append_row(table,
                       {csv_guard_text(c.file), csv_guard_text(c.ret), std::to_string(c.form), csv_guard_text(c.recipient),
                        c.idn_last4, c.gross, c.tax},
                       ',');
    const std::string index = dir + "/index.csv";
    if (!write_file_atomic(index, table.data(), table.size(), WriteTarget::Output)) {
        std::fprintf(err, "talvo-batch: %s: %s\n", index.c_str(), std::strerror(errno));
        return kBatchFound;
    }
    std::fprintf(out, "%s written to %s, listed in %s\n", plural(long(made.size()), "PDF", "PDFs").c_str(),
                 dir.c_str(), index.c_str());
    return errors.empty() ? kBatchOk : kBatchFound;
}

}  // namespace

int talvo_batch_main(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h") {
        std::fputs(help_text(kInfo).c_str(), out);
        return kBatchOk;
    }
    if (command == "--version" || command == "-V") {
        std::fprintf(out, "talvo-batch (TALVO) %s\n", talvo_version());
        return kBatchOk;
    }
    // Without a command the reason stays empty and only the usage is shown.
    if (command != "check" && command != "file" && command != "copies" && command != "print") return usage(err, command.empty() ? "" : "unknown command " + command);

    std::vector<std::string> names;
    std::string csv_path, drive, transmittal, pdf_dir, what = "1042,1042s";
    bool only_names = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it again as a
        // name. A missing or empty value is refused, but one that begins with a dash is accepted.
        const auto value = [&](std::string& into) {
            if (i + 1 >= argc || !*argv[i + 1]) return false;
            into = argv[++i];
            return true;
        };
        // After "--" everything counts as a name, even with a leading dash. An empty argument
        // comes here too and is left to file_name_ok to judge.
        if (only_names || a.empty() || a[0] != '-') {
            if (!file_name_ok(a)) return usage(err, std::string(a) + ": not a return name (up to 8 characters, optionally a point and 3 more)");
            names.emplace_back(a);
        } else if (a == "--") {
            only_names = true;
        } else if (a == "--csv" && command == "check") {
            if (!value(csv_path)) return usage(err, "--csv needs a file name");
        } else if (a == "--what" && command == "print") {
            if (!value(what)) return usage(err, "--what needs the parts to print");
        } else if (a == "--pdf" && (command == "copies" || command == "print")) {
            if (!value(pdf_dir)) return usage(err, "--pdf needs a folder");
        } else if (a == "--transmittal" && command == "file") {
            if (!value(transmittal)) return usage(err, "--transmittal needs a PDF file name");
        } else if (a == "--drive" && command == "file") {
            if (!value(drive)) return usage(err, "--drive needs a folder");
        } else {
            return usage(err, "unknown option " + std::string(a));
        }
    }

    if (command == "check") {
        if (names.empty()) names = returns_here();
        std::vector<Finding> all;
        // A null pointer makes check_return use each return's own filing information, unlike the
        // check before filing.
        const long problems = check_all(names, nullptr, out, err, all);
        // A table that could not be written gives the same exit code as problems found, even if
        // the returns had none.
        if (!csv_path.empty() && !write_csv(csv_path, all, err)) return kBatchFound;
        return problems ? kBatchFound : kBatchOk;
    }

    if (command == "copies") return copies(names, pdf_dir, out, err);
    if (command == "print") {
        unsigned parts = 0;
        if (!parse_parts(what, parts)) return usage(err, "--what takes 1042, 1042s, labels, 4419 and 2758");
        if (names.empty()) names = returns_here();
        // Without %n all returns would share one path, and an existing PDF is never overwritten.
        if (names.size() > 1 && !pdf_dir.empty() && pdf_dir.find("%n") == std::string::npos)
            return usage(err, "--pdf needs %n (the return's name) for more than one return");
        return print_all(names, parts, pdf_dir, out, err);
    }

    // file
    if (names.empty()) return usage(err, "file needs the payers to file");
    if (drive.empty()) return usage(err, "file needs --drive DIR");
    // The first payer's information is used to check every payer, as the filing run will use it
    // for all of them.
    FilingInfoPtr info = load_filing_info(names[0]);
    if (!info) {
        std::fprintf(err, "talvo-batch: %s: no filing information (%s.ad3); enter it in magmedia first\n",
                     names[0].c_str(), names[0].c_str());
        return kBatchFound;
    }
    std::vector<Finding> all;
    // One problem in one payer stops the whole filing, before the target folder is touched.
    if (check_all(names, info.get(), out, err, all)) {
        std::fprintf(err, "talvo-batch: nothing filed: mend the problems listed first\n");
        return kBatchFound;
    }
    Progress progress(err);
    // Joins the two callbacks: the first stores the payer's name, the second shows it. They hold
    // references to current and progress, so both must outlive the call to file_payers.
    std::string current;
    FileProgress p;
    p.payer = [&](const std::string& name) { current = name; };
    p.form = [&](int n, int count) {
        // Redraws only at the first form, the last and each 64th: for 200 forms at 1, 64, 128, 192
        // and 200.
        if (n == 1 || n == count || n % 64 == 0) progress.step(current, n, count);
    };
    std::string error;
    const bool ok = file_payers(names, drive, transmittal, p, error);
    progress.done();
    if (!ok) {
        std::fprintf(err, "talvo-batch: %s; nothing filed\n", error.c_str());
        return kBatchFound;
    }
    std::fprintf(out, "%s filed to %s/1042TAX\n", plural(long(names.size()), "payer", "payers").c_str(), drive.c_str());
    return kBatchOk;
}
