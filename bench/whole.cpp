// Whole-program figures beside their limit: each figure is measured on the real programs in a
// pseudo-terminal (the end-to-end harness), its reference is measured in the same run on the same
// machine, and the table gives the medians over several runs and their ratio.
//
//   talvo_whole [--runs N] [--forms N] [--bin DIR]
//
// DIR holds the programs (by default the build directory above this program's); the generator
// talvo_gen_return and the reference program talvo_min_curses are taken from beside this one.
// Times are wall-clock from the key (or the start) to the screen showing the result, so they
// include the terminal round trip a user also waits for. A figure whose program is not built
// shows as not measured; a scenario that cannot be run to its end makes the exit status 1.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e/pty_terminal.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Options {
    int runs = 5;
    int forms = 9999;
    std::string only;  // groups to run, comma-separated; empty: all
    std::string bin;    // the programs
    std::string tools;  // the generator and the reference program, beside this one
};
Options g_opt;

double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A fresh working directory, removed afterwards.
struct WorkDir {
    WorkDir() {
        std::random_device rd;
        path = fs::temp_directory_path() / ("talvo-whole-" + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~WorkDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string str() const { return path.string(); }
    fs::path path;
};

// Runs a command to its end with standard output to `out` (or /dev/null); its wall-clock time in
// milliseconds, or -1 when it failed.
double time_command(const std::vector<std::string>& argv, const std::string& cwd, const std::string& out = "/dev/null") {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    std::string target = out == "/dev/null" || out.starts_with("/") ? out : cwd + "/" + out;
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    pid_t pid = -1;
    double t0 = now_ms();
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    double t = now_ms() - t0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1;
}

bool gen_return(const std::string& dir, const std::string& name, int forms) {
    return time_command({g_opt.tools + "/talvo_gen_return", name, std::to_string(forms)}, dir) >= 0;
}

// The printer type as answered before, so no print asks for it: IBM Proprinter on LPT1.
void write_printer_type(const WorkDir& dir) {
    std::ofstream wd(dir.path / "wdprnt", std::ios::binary);
    const char config[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    wd.write(config, sizeof config);
}

// Peak resident memory of a running process, in KiB (VmHWM).
long peak_rss_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
    return -1;
}

// ---- the least bytes that paint a screen ----

struct Look {
    int fg = -1, bg = -1;
    bool bold = false, reverse = false, underline = false, blink = false;
    bool operator==(const Look&) const = default;
};

Look look_at(const PtyTerminal& t, int r, int c) {
    CellAttrs a = t.attrs(r, c);
    return {a.fg, a.bg, a.bold, a.reverse, a.underline, a.blink};
}

std::string colour_param(int base, int colour) {
    if (colour < 8) return std::to_string(base + colour);
    if (colour < 16) return std::to_string(base + 60 + colour - 8);
    return std::to_string(base + 8) + ";5;" + std::to_string(colour);
}

// The shortest SGR that changes one look into the other: only what differs, or a reset and what is
// set when something must be turned off.
std::size_t sgr_bytes(const Look& from0, const Look& to) {
    if (from0 == to) return 0;
    bool reset = (from0.bold && !to.bold) || (from0.reverse && !to.reverse) || (from0.underline && !to.underline) ||
                 (from0.blink && !to.blink) || (from0.fg >= 0 && to.fg < 0) || (from0.bg >= 0 && to.bg < 0);
    Look from = reset ? Look{} : from0;
    std::vector<std::string> p;
    if (reset) p.push_back("0");
    if (to.bold && !from.bold) p.push_back("1");
    if (to.underline && !from.underline) p.push_back("4");
    if (to.blink && !from.blink) p.push_back("5");
    if (to.reverse && !from.reverse) p.push_back("7");
    if (to.fg != from.fg && to.fg >= 0) p.push_back(colour_param(30, to.fg));
    if (to.bg != from.bg && to.bg >= 0) p.push_back(colour_param(40, to.bg));
    std::size_t n = 3;  // ESC [ ... m
    for (std::size_t i = 0; i < p.size(); ++i) n += p[i].size() + (i ? 1 : 0);
    return n;
}

// A clear, then per row one cursor move to its first cell that is not a default blank, an
// attribute change per run of one attribute, and the characters up to the row's last such cell.
std::size_t least_paint_bytes(const PtyTerminal& t) {
    std::size_t total = std::strlen("\033[H\033[2J");
    Look cur;
    for (int r = 0; r < t.rows(); ++r) {
        auto is_blank = [&](int c) {
            std::string s = t.cells(r, c, 1);
            return (s == " " || s.empty()) && look_at(t, r, c) == Look{};
        };
        int c0 = 0, c1 = t.cols() - 1;
        while (c0 < t.cols() && is_blank(c0)) ++c0;
        if (c0 == t.cols()) continue;
        while (is_blank(c1)) --c1;
        total += 3 + std::to_string(r + 1).size() + (c0 ? 1 + std::to_string(c0 + 1).size() : 0);
        for (int c = c0; c <= c1; ++c) {
            Look l = look_at(t, r, c);
            total += sgr_bytes(cur, l);
            cur = l;
            std::string s = t.cells(r, c, 1);
            total += s.empty() ? 1 : s.size();
        }
    }
    return total;
}

// ---- the table ----

struct Figure {
    std::string name;
    std::string unit;
    std::vector<double> measured;
    std::string reference;
    std::vector<double> ref;
    double target;
    std::string missing;  // why there is no figure
};
std::vector<Figure> g_figures;
std::vector<std::string> g_failures;  // scenarios that could not be run to their end

// Records a step of a scenario that did not happen; false then, so the scenario stops.
bool need(bool ok, const std::string& what) {
    if (!ok) g_failures.push_back(what);
    return ok;
}

Figure& figure(const std::string& name, const std::string& unit, const std::string& reference, double target) {
    for (auto& f : g_figures)
        if (f.name == name) return f;
    g_figures.push_back({name, unit, {}, reference, {}, target, {}});
    return g_figures.back();
}

std::string fmt(double v, const std::string& unit) {
    char buf[64];
    if (unit == "ms") std::snprintf(buf, sizeof buf, "%.1f ms", v);
    else if (unit == "KiB") std::snprintf(buf, sizeof buf, "%.0f KiB", v);
    else std::snprintf(buf, sizeof buf, "%.1f %s", v, unit.c_str());
    return buf;
}

// ---- scenarios ----

const char* kPage1 = "ANNUAL WITHHOLDING TAX RETURN";
const char* kPrint = "Printing the whole file of Forms 1042-S to a file destination";
const char* kFiling = "Filing run over the Forms 1042-S onto a drive directory";
const char* kMagRss = "Peak RSS of `magmedia` during the filing run";

bool start_prep(PtyTerminal& t, const WorkDir& dir, const std::string& name,
                const std::vector<std::pair<std::string, std::string>>& env = {}) {
    return t.start(g_opt.bin + "/prep1042", {name}, dir.str(), env);
}

// Leaves prep1042 from Form 1042's page by its exit question.
void exit_prep(PtyTerminal& t) {
    t.send(keys::Esc);
    if (t.wait_for_text("EXIT TO DOS<Y/N>?", 5000)) t.send("Y");
    int status = 0;
    t.wait_exit(5000, status);
}

// Paint of page 1 of Form 1042 from a clear screen, start-up time and memory of prep1042.
void run_paint_and_startup() {
    WorkDir dir;
    if (!need(gen_return(dir.str(), "ACME", 0), "paint: the return could not be generated")) return;
    PtyTerminal t;
    double t0 = now_ms();
    if (!need(start_prep(t, dir, "ACME"), "paint: prep1042 did not start")) return;
    if (!need(t.wait_for_text(kPage1, 10000), "paint: page 1 of Form 1042 was not shown")) return;
    double startup = now_ms() - t0;
    t.wait_until_quiet(150, 5000);
    figure("Start-up of `prep1042 NAME` to its first painted page", "ms",
           "minimal ncursesw program painting one screen", 1.5)
        .measured.push_back(startup);
    Figure& paint = figure("Terminal bytes to paint Form 1042 page 1 from a clear screen", "B",
                           "clear, a cursor move per row, an attribute change per run, the characters", 1.3);
    paint.measured.push_back(double(t.bytes_received()));
    paint.ref.push_back(double(least_paint_bytes(t)));
    exit_prep(t);
}

void run_min_curses() {
    WorkDir dir;
    PtyTerminal t;
    double t0 = now_ms();
    if (!need(t.start(g_opt.tools + "/talvo_min_curses", {}, dir.str()), "reference: the minimal curses program did not start")) return;
    if (!need(t.wait_for_text("MINIMAL CURSES SCREEN", 10000), "reference: the minimal curses program painted nothing")) return;
    double startup = now_ms() - t0;
    figure("Start-up of `prep1042 NAME` to its first painted page", "ms", "", 1.5).ref.push_back(startup);
    t.wait_until_quiet(100, 2000);
    long rss = peak_rss_kib(t.pid());
    figure("Peak RSS of `prep1042` on a 9,999-form return", "KiB", "minimal ncursesw program", 2.0)
        .ref.push_back(double(rss));
    figure(kMagRss, "KiB", "minimal ncursesw program", 2.0).ref.push_back(double(rss));
    t.send("q");
    int status = 0;
    t.wait_exit(5000, status);
}

// Bytes per character typed into the agent's name on page 1 of a new return.
void run_typing() {
    WorkDir dir;
    PtyTerminal t;
    if (!need(start_prep(t, dir, "TYPED"), "typing: prep1042 did not start")) return;
    if (!need(t.wait_for_text("No file in current directory.", 10000), "typing: the new-file notice was not shown")) return;
    t.send(" ");
    if (!need(t.wait_for_text(kPage1, 5000), "typing: page 1 of Form 1042 was not shown")) return;
    t.wait_until_quiet(150, 5000);
    std::string typed = "A";
    t.send(typed);  // the first key may redraw the field: not counted
    if (!need(t.wait_for_text("Agent " + typed, 5000), "typing: a typed character was not echoed")) return;
    t.wait_until_quiet(50, 2000);
    const std::string text = "cme Trading Company";
    std::int64_t before = t.bytes_received();
    for (char ch : text) {
        typed += ch;
        t.send(std::string(1, ch));
        if (!need(t.wait_for_text("Agent " + typed, 5000), "typing: a typed character was not echoed")) return;
        t.wait_until_quiet(20, 2000);
    }
    Figure& f = figure("Terminal bytes per character typed into a field", "B",
                       "the character itself", 2.0);
    f.measured.push_back(double(t.bytes_received() - before) / double(text.size()));
    f.ref.push_back(1.0);
    exit_prep(t);
}

// Search, summarize and delete-first over the forms, and the peak memory of the whole run.
void run_forms() {
    WorkDir dir;
    const int n = g_opt.forms;
    if (!need(gen_return(dir.str(), "BIG", n), "forms: the return could not be generated")) return;
    char last[16], second[16];
    std::snprintf(last, sizeof last, "NAME%05d", n);
    std::snprintf(second, sizeof second, "NAME%05d", 2);
    const std::string j97 = (dir.path / "BIG.J97").string();
    const double cat = time_command({"cat", j97}, dir.str());
    PtyTerminal t;
    // The Esc that leaves the forms screen is told from Alt+letter after ESCDELAY; 1 ms keeps that
    // wait out of the summarize figure.
    if (!need(start_prep(t, dir, "BIG", {{"ESCDELAY", "1"}}), "forms: prep1042 did not start")) return;
    if (!need(t.wait_for_text(kPage1, 10000), "forms: page 1 of Form 1042 was not shown")) return;
    t.send_alt('m');
    if (!need(t.wait_for_text(" start 1042-S", 5000), "forms: the main menu was not shown")) return;
    t.send("S");
    if (!need(t.wait_for_text("NAME00001", 10000), "forms: the Forms 1042-S screen did not show form 1")) return;
    t.wait_until_quiet(100, 5000);

    t.send_alt('m');
    if (!need(t.wait_for_text("Search by recipient name", 5000), "forms: the form menu was not shown")) return;
    t.send("S");
    if (!need(t.wait_for_text("Search phrase for recipient last name:", 5000), "forms: the search prompt was not shown")) return;
    t.send(last);
    if (!need(t.wait_for_text(last, 5000), "forms: the search phrase was not echoed")) return;
    t.wait_until_quiet(50, 2000);
    double t0 = now_ms();
    t.send(keys::Enter);
    if (!need(t.wait_for_text("FOUND", 20000), "forms: the search found nothing")) return;
    Figure& search = figure("Search over the Forms 1042-S (one match, the last)", "ms", "`cat` of the .J97 file to /dev/null", 3.0);
    search.measured.push_back(now_ms() - t0);
    search.ref.push_back(cat);
    t.wait_until_quiet(100, 5000);
    t.send(keys::Esc);
    if (!need(t.wait_for_text("Form #", 5000) && t.wait_for_text("NAME00001", 5000), "forms: the search did not return to form 1")) return;
    t.wait_until_quiet(100, 5000);

    t.send_alt('m');
    if (!need(t.wait_for_text("Delete this form from file", 5000), "forms: the form menu was not shown")) return;
    t0 = now_ms();
    t.send("D");
    if (!need(t.wait_for_text(second, 60000), "forms: form 2 did not take the deleted form's place")) return;
    Figure& del = figure("Delete the first of the Forms 1042-S", "ms", "`cat` of the .J97 file to /dev/null", 3.0);
    del.measured.push_back(now_ms() - t0);
    del.ref.push_back(cat);
    t.wait_until_quiet(100, 5000);

    t0 = now_ms();
    t.send(keys::Esc);
    if (!need(t.wait_for_text(kPage1, 20000), "forms: leaving the Forms 1042-S did not show Form 1042")) return;
    Figure& sum = figure("Summarize the Forms 1042-S into Form 1042 (leaving their screen)", "ms",
                         "`cat` of the .J97 file to /dev/null", 3.0);
    sum.measured.push_back(now_ms() - t0);
    sum.ref.push_back(cat);
    t.wait_until_quiet(100, 5000);
    figure("Peak RSS of `prep1042` on a 9,999-form return", "KiB", "minimal ncursesw program", 2.0)
        .measured.push_back(double(peak_rss_kib(t.pid())));
    exit_prep(t);
}

// A figure whose program is not in this build: the table says so.
bool have_program(const std::string& program, std::initializer_list<const char*> figures) {
    if (fs::exists(fs::path(g_opt.bin) / program)) return true;
    for (const char* name : figures)
        for (Figure& f : g_figures)
            if (f.name == name) f.missing = program + " is not in this build";
    return false;
}


// Whether a program of this build holds a text of its screens: a feature that is not built in yet
// stays out of the run and its row says why.
bool program_has_text(const std::string& program, const std::string& text) {
    std::ifstream in(fs::path(g_opt.bin) / program, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return bytes.find(text) != std::string::npos;
}

// Takes output until `done` holds at a moment of quiet (quiet_ms without output); the time of the
// last output before it, or -1 after timeout_ms.
double wait_until_done(PtyTerminal& t, const std::function<bool()>& done, int quiet_ms, int timeout_ms) {
    const double deadline = now_ms() + timeout_ms;
    while (now_ms() < deadline) {
        t.wait_until_quiet(quiet_ms, timeout_ms);
        if (done()) return now_ms() - quiet_ms;
    }
    return -1;
}

// Prints Form 1042 and every Form 1042-S of BIG (the menu's "Print this 1042 + 1042-s forms") with
// LPT1 at `lpt1`: the time from the key to the end of the print (the wait at the first-record
// question left out), or -1 when the print could not be run to its end. `done` tells the end.
double print_return(const WorkDir& dir, const std::string& lpt1, const std::function<bool(PtyTerminal&)>& done) {
    write_printer_type(dir);
    PtyTerminal t;
    if (!need(start_prep(t, dir, "BIG", {{"TALVO_LPT1", lpt1}}), "print: prep1042 did not start")) return -1;
    if (!need(t.wait_for_text(kPage1, 10000), "print: page 1 of Form 1042 was not shown")) return -1;
    t.send_alt('m');
    if (!need(t.wait_for_text(" Printer functions", 5000), "print: the main menu was not shown")) return -1;
    t.send("P");
    if (!need(t.wait_for_text(" Print this 1042 + 1042-s forms", 5000), "print: the printer menu was not shown")) return -1;
    t.wait_until_quiet(50, 2000);
    double t0 = now_ms();
    t.send("P");
    if (!need(t.wait_for_text("Enter number of first record to print:", 60000), "print: the first-record prompt was not shown"))
        return -1;
    double form1042 = now_ms() - t0;
    t.wait_until_quiet(50, 2000);
    t0 = now_ms();
    t.send(keys::Enter);
    double end = wait_until_done(t, [&] { return done(t); }, 20, 600000);
    if (!need(end >= 0, "print: the printing did not end")) return -1;
    exit_prep(t);
    return form1042 + (end - t0);
}

bool print_ended(PtyTerminal& t) { return !t.shows("Press SPACEBAR to pause"); }

const char* kPdfTime = "`prn2pdf` of the print of 1,000 Forms 1042-S";
const char* kPdfSize = "Size of that PDF";
const char* kPdfRef = "minimal libharu program drawing the same text runs";
const char* kPdfWhole = "Printing the whole file of Forms 1042-S to a `pdf:` destination";

// Prints Form 1042 and every Form 1042-S to a file destination, beside copying the printed file;
// then the same to a `pdf:` destination, beside the minimal libharu program drawing the text runs
// of the printed file.
void run_print() {
    if (!program_has_text("prep1042", "Enter number of first record to print")) return;
    WorkDir dir;
    if (!need(gen_return(dir.str(), "BIG", g_opt.forms), "print: the return could not be generated")) return;
    const std::string out = (dir.path / "forms.prn").string();
    double printing = print_return(dir, out, print_ended);
    if (printing < 0) return;
    double cp = time_command({"cp", out, (dir.path / "copy.prn").string()}, dir.str());
    if (!need(cp >= 0 && fs::file_size(out) > 0, "print: nothing was printed")) return;
    Figure& f = figure(kPrint, "ms", "`cp` of the output", 3.0);
    f.missing.clear();
    f.measured.push_back(printing);
    f.ref.push_back(cp);
    std::fprintf(stderr, "print: %ju bytes\n", std::uintmax_t(fs::file_size(out)));

    if (!fs::exists(fs::path(g_opt.bin) / "prn2pdf")) return;  // no virtual printer in this build
    fs::remove(dir.path / "copy.prn");
    if (!need(time_command({g_opt.tools + "/talvo_prn_runs", "ibm", out, "runs.txt"}, dir.str()) >= 0,
              "print: the text runs could not be listed"))
        return;
    fs::remove(out);
    const double ref = time_command({g_opt.tools + "/talvo_min_pdf", "runs.txt", "ref.pdf"}, dir.str());
    if (!need(ref >= 0, "print: the reference program failed")) return;
    fs::remove(dir.path / "ref.pdf");
    const fs::path pdf = dir.path / "forms-1.pdf";  // the first job of pdf:forms.pdf
    double to_pdf = print_return(dir, "pdf:" + (dir.path / "forms.pdf").string(),
                                 [&](PtyTerminal& t) { return print_ended(t) && fs::exists(pdf); });
    if (to_pdf < 0) return;
    Figure& w = figure(kPdfWhole, "ms", kPdfRef, 2.0);
    w.measured.push_back(to_pdf);
    w.ref.push_back(ref);
}

// The print of Form 1042 and (at most) 1,000 Forms 1042-S to a file, rendered by prn2pdf, beside
// the minimal libharu program drawing the same pages with the same text runs.
void run_pdf() {
    if (!have_program("prn2pdf", {kPdfTime, kPdfSize})) return;
    WorkDir dir;
    if (!need(gen_return(dir.str(), "BIG", std::min(g_opt.forms, 1000)), "pdf: the return could not be generated")) return;
    const std::string prn = (dir.path / "forms.prn").string();
    if (print_return(dir, prn, print_ended) < 0) return;
    if (!need(time_command({g_opt.tools + "/talvo_prn_runs", "ibm", prn, "runs.txt"}, dir.str()) >= 0,
              "pdf: the text runs could not be listed"))
        return;
    const double ours = time_command({g_opt.bin + "/prn2pdf", "--type", "ibm", prn, "forms.pdf"}, dir.str());
    if (!need(ours >= 0, "pdf: prn2pdf failed")) return;
    const double ref = time_command({g_opt.tools + "/talvo_min_pdf", "runs.txt", "ref.pdf"}, dir.str());
    if (!need(ref >= 0, "pdf: the reference program failed")) return;
    Figure& t = figure(kPdfTime, "ms", kPdfRef, 2.0);
    t.measured.push_back(ours);
    t.ref.push_back(ref);
    Figure& s = figure(kPdfSize, "KiB", kPdfRef, 1.5);
    s.measured.push_back(double(fs::file_size(dir.path / "forms.pdf")) / 1024);
    s.ref.push_back(double(fs::file_size(dir.path / "ref.pdf")) / 1024);
}

// magmedia's filing run of every form onto drive A (a folder), beside copying the finished file in
// the same folder; and magmedia's peak memory over the run.
void run_filing() {
    if (!have_program("magmedia", {kFiling, kMagRss})) return;
    WorkDir dir;
    if (!need(gen_return(dir.str(), "BIG", g_opt.forms), "filing: the return could not be generated")) return;
    fs::create_directory(dir.path / "A");
    write_printer_type(dir);
    PtyTerminal t;
    const std::vector<std::pair<std::string, std::string>> env = {
        {"TALVO_LPT1", (dir.path / "transmittal.prn").string()}, {"TALVO_DRIVE_A", (dir.path / "A").string()}};
    if (!need(t.start(g_opt.bin + "/magmedia", {"BIG"}, dir.str(), env), "filing: magmedia did not start")) return;
    if (!need(t.wait_for_text("MAGNETIC MEDIA FILING PROCEDURE - 1042S", 10000), "filing: the first page was not shown"))
        return;
    t.wait_until_quiet(50, 2000);
    t.send_alt('m');
    t.wait_until_quiet(50, 2000);
    t.send("b");
    if (!need(t.wait_for_text("Enter drive letter of disk to copy to:", 5000), "filing: the drive prompt was not shown"))
        return;
    t.send("A\r");
    if (!need(t.wait_for_text("Insert disk # 1 in target drive", 10000), "filing: the first disk was not asked for"))
        return;
    t.wait_until_quiet(50, 2000);
    double t0 = now_ms();
    t.send(" ");
    if (!need(t.wait_for_text("Please turn on printer for transmittal form 4804", 600000),
              "filing: the run did not reach the transmittal"))
        return;
    double run = now_ms() - t0;
    const long rss = peak_rss_kib(t.pid());
    const fs::path tax = dir.path / "A" / "1042TAX";
    if (!need(fs::exists(tax) && fs::file_size(tax) > 0, "filing: no 1042TAX was written")) return;
    double cp = time_command({"cp", tax.string(), (dir.path / "A" / "copy").string()}, dir.str());
    Figure& f = figure(kFiling, "ms", "`cp` of the finished file to the same directory", 3.0);
    f.missing.clear();
    f.measured.push_back(run);
    f.ref.push_back(cp);
    Figure& m = figure(kMagRss, "KiB", "minimal ncursesw program", 2.0);
    m.missing.clear();
    m.measured.push_back(double(rss));
    t.send(" ");
    t.wait_until_quiet(100, 5000);
    t.send(keys::Esc);
    int status = 0;
    t.wait_exit(5000, status);
}

const char* kCsvExport = "CSV export of the Forms 1042-S";
const char* kCsvImport = "CSV import of the Forms 1042-S into a new return";

const char* kCsvExportRef = "minimal libcsv program writing the same CSV from the .J97";
const char* kCsvImportRef = "minimal libcsv program parsing the same CSV into the same .J97";

bool same_file(const fs::path& a, const fs::path& b) {
    std::string x, y;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    x.assign(std::istreambuf_iterator<char>(fa), {});
    y.assign(std::istreambuf_iterator<char>(fb), {});
    return !x.empty() && x == y;
}

// talvo-csv's export and import of every form, each beside the minimal libcsv program that writes
// the same CSV from the same .J97 (or the same .J97 from the same CSV). The import is of a file
// exported from an imported return, so its lines are computed and the reference's records, which
// only copy the cells, are the same bytes.
void run_csv() {
    if (!have_program("talvo-csv", {kCsvExport, kCsvImport})) return;
    WorkDir dir;
    if (!need(gen_return(dir.str(), "BIG", g_opt.forms) && gen_return(dir.str(), "NEW", 0) &&
                  gen_return(dir.str(), "AGAIN", 0),
              "csv: the returns could not be generated"))
        return;
    const std::string csv = g_opt.bin + "/talvo-csv";
    const std::string ref = g_opt.tools + "/talvo_min_csv";
    double exported = time_command({csv, "export", "BIG", "BIG.csv"}, dir.str());
    if (!need(exported >= 0, "csv: the export failed")) return;
    double ref_exported = time_command({ref, "export", "BIG.J97", "ref.csv"}, dir.str());
    if (!need(ref_exported >= 0 && same_file(dir.path / "BIG.csv", dir.path / "ref.csv"),
              "csv: the reference did not write the same CSV"))
        return;
    if (!need(time_command({csv, "import", "NEW", "BIG.csv"}, dir.str()) >= 0 &&
                  time_command({csv, "export", "NEW", "NEW.csv"}, dir.str()) >= 0,
              "csv: the first import failed"))
        return;
    double imported = time_command({csv, "import", "AGAIN", "NEW.csv"}, dir.str());
    if (!need(imported >= 0, "csv: the import failed")) return;
    double ref_imported = time_command({ref, "import", "NEW.csv", "ref.J97"}, dir.str());
    if (!need(ref_imported >= 0 && same_file(dir.path / "AGAIN.J97", dir.path / "ref.J97"),
              "csv: the reference did not write the same .J97"))
        return;
    Figure& e = figure(kCsvExport, "ms", kCsvExportRef, 3.0);
    e.measured.push_back(exported);
    e.ref.push_back(ref_exported);
    Figure& i = figure(kCsvImport, "ms", kCsvImportRef, 3.0);
    i.measured.push_back(imported);
    i.ref.push_back(ref_imported);
}

const char* kBatchCheck = "`talvo-batch check` of 300 returns of 50 forms";
const char* kBatchCheckRef = "`cat` of the same returns' files to /dev/null";
const char* kBatchCopies = "`talvo-batch copies` of one return (a PDF per form)";
const char* kBatchCopiesRef = "`prn2pdf` of the same pages printed to a file";

// talvo-batch: the check of a folder of returns beside reading their bytes, and the recipients'
// copies of one large return beside the virtual printer rendering the same pages from a file.
void run_batch() {
    if (!have_program("talvo-batch", {kBatchCheck, kBatchCopies})) return;
    {
        WorkDir dir;
        bool made = true;
        for (int i = 1; made && i <= 300; ++i) {
            char name[9];
            std::snprintf(name, sizeof name, "R%03d", i);
            made = gen_return(dir.str(), name, 50);
        }
        if (!need(made, "batch: the returns could not be generated")) return;
        // Both through the shell; the check finds the totals the generator leaves to the program.
        const double ours =
            time_command({"/bin/sh", "-c", g_opt.bin + "/talvo-batch check >/dev/null; test $? -le 1"}, dir.str());
        const double ref = time_command({"/bin/sh", "-c", "cat *.H97 *.J97 *.ad3 >/dev/null"}, dir.str());
        if (!need(ours >= 0 && ref >= 0, "batch: the check failed")) return;
        Figure& f = figure(kBatchCheck, "ms", kBatchCheckRef, 3.0);
        f.measured.push_back(ours);
        f.ref.push_back(ref);
    }
    if (!fs::exists(fs::path(g_opt.bin) / "prn2pdf")) return;
    WorkDir dir;
    if (!need(gen_return(dir.str(), "BIG", g_opt.forms), "batch: the return could not be generated")) return;
    write_printer_type(dir);
    fs::create_directory(dir.path / "pdf");
    const double ours = time_command({g_opt.bin + "/talvo-batch", "copies", "BIG", "--pdf", "pdf"}, dir.str());
    if (!need(ours >= 0, "batch: copies failed")) return;
    if (!need(time_command({g_opt.tools + "/talvo_copies_prn", "BIG", "copies.prn"}, dir.str()) >= 0,
              "batch: the copies could not be printed to a file"))
        return;
    const double ref = time_command({g_opt.bin + "/prn2pdf", "--type", "ibm", "copies.prn", "copies.pdf"}, dir.str());
    if (!need(ref >= 0, "batch: prn2pdf failed")) return;
    Figure& f = figure(kBatchCopies, "ms", kBatchCopiesRef, 3.0);
    f.measured.push_back(ours);
    f.ref.push_back(ref);
}

std::string machine() {
    std::ifstream in("/proc/cpuinfo");
    std::string line, model = "unknown CPU";
    while (std::getline(in, line))
        if (line.starts_with("model name")) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    return model + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores";
}

void print_table() {
    char date[64];
    std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    std::printf("Whole-program figures, %s, %s; medians of %d runs, %d forms\n\n", date, machine().c_str(),
                g_opt.runs, g_opt.forms);
    std::printf("| Figure | Measured | Reference (the limit) | Reference measured | Ratio | Target |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Figure& f : g_figures) {
        if (f.measured.empty() || f.ref.empty()) {
            std::printf("| %s | not measured%s%s | %s | | | <= %.1f |\n", f.name.c_str(), f.missing.empty() ? "" : " (",
                        (f.missing.empty() ? "" : f.missing + ")").c_str(), f.reference.c_str(), f.target);
            continue;
        }
        double m = median(f.measured), r = median(f.ref);
        double ratio = r > 0 ? m / r : 0;
        std::printf("| %s | %s | %s | %s | %.2f%s | <= %.1f |\n", f.name.c_str(), fmt(m, f.unit).c_str(),
                    f.reference.c_str(), fmt(r, f.unit).c_str(), ratio, ratio <= f.target ? "" : " (missed)",
                    f.target);
    }
}

}  // namespace

int main(int argc, char** argv) {
    g_opt.tools = fs::canonical("/proc/self/exe").parent_path().string();
    g_opt.bin = fs::path(g_opt.tools).parent_path().string();
    const char* usage =
        "usage: talvo_whole [--runs N] [--forms N] [--bin DIR] [--only LIST]\n"
        "  LIST: groups separated by commas: terminal, forms, filing, csv, print, pdf, batch\n";
    for (int i = 1; i < argc; i += 2) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (i + 1 == argc) {
            std::fprintf(stderr, "talvo_whole: %s needs a value\n%s", a.c_str(), usage);
            return 2;
        }
        if (a == "--runs") g_opt.runs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--forms") g_opt.forms = std::clamp(std::atoi(argv[i + 1]), 2, 9999);
        else if (a == "--bin") g_opt.bin = argv[i + 1];
        else if (a == "--only") g_opt.only = argv[i + 1];
        else {
            std::fprintf(stderr, "talvo_whole: unknown option %s\n%s", a.c_str(), usage);
            return 2;
        }
    }
    // The rows in the table's order, so one that cannot be measured still shows.
    figure("Terminal bytes to paint Form 1042 page 1 from a clear screen", "B",
           "clear, a cursor move per row, an attribute change per run, the characters", 1.3);
    figure("Terminal bytes per character typed into a field", "B", "the character itself", 2.0);
    figure("Start-up of `prep1042 NAME` to its first painted page", "ms", "minimal ncursesw program painting one screen", 1.5);
    figure("Search over the Forms 1042-S (one match, the last)", "ms", "`cat` of the .J97 file to /dev/null", 3.0);
    figure("Summarize the Forms 1042-S into Form 1042 (leaving their screen)", "ms", "`cat` of the .J97 file to /dev/null", 3.0);
    figure("Delete the first of the Forms 1042-S", "ms", "`cat` of the .J97 file to /dev/null", 3.0);
    figure("Peak RSS of `prep1042` on a 9,999-form return", "KiB", "minimal ncursesw program", 2.0);
    figure(kFiling, "ms", "`cp` of the finished file to the same directory", 3.0);
    figure(kMagRss, "KiB", "minimal ncursesw program", 2.0);
    figure(kPrint, "ms", "`cp` of the output", 3.0).missing = "printing is not in this build";
    figure(kCsvExport, "ms", kCsvExportRef, 3.0);
    figure(kCsvImport, "ms", kCsvImportRef, 3.0);
    figure(kPdfTime, "ms", kPdfRef, 2.0);
    figure(kPdfSize, "KiB", kPdfRef, 1.5);
    figure(kPdfWhole, "ms", kPdfRef, 2.0);
    figure(kBatchCheck, "ms", kBatchCheckRef, 3.0);
    figure(kBatchCopies, "ms", kBatchCopiesRef, 3.0);
    for (int run = 0; run < g_opt.runs; ++run) {
        // Reference and program alternate, so a slow moment of a shared machine hits both.
        // --only picks groups by name (terminal, forms, filing, csv, print, pdf, batch), e.g. "filing,print".
        auto chosen = [](const char* group) {
            return g_opt.only.empty() || ("," + g_opt.only + ",").find(std::string(",") + group + ",") != std::string::npos;
        };
        if (chosen("terminal")) {
            run_min_curses();
            run_paint_and_startup();
            run_typing();
        }
        if (chosen("forms")) run_forms();
        if (chosen("filing")) run_filing();
        if (chosen("csv")) run_csv();
        if (chosen("print")) run_print();
        if (chosen("pdf")) run_pdf();
        if (chosen("batch")) run_batch();
        std::fprintf(stderr, "run %d of %d done\n", run + 1, g_opt.runs);
    }
    print_table();
    for (const std::string& f : g_failures) std::fprintf(stderr, "not measured: %s\n", f.c_str());
    return g_failures.empty() ? 0 : 1;
}
