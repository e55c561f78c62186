// The adapter of talvo-batch onto the returns, the filing run's checks and its writer, and the
// entry screens' field rules: every call talvo-batch makes into them is here.

#include "batch/core.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "csv/columns.h"
#include "mag/drives.h"
#include "mag/filing.h"
#include "mag/filing_run.h"
#include "mag/mag_records.h"
#include "mag/mag_context.h"
#include "mag/maginfo.h"
#include "mag/validate.h"
#include "mag/writer.h"
#include "platform/files.h"
#include "platform/headless_host.h"
#include "platform/printer_codes.h"
#include "platform/printer_port.h"
#include "prep/commands.h"
#include "prep/form2758.h"
#include "prep/form4419.h"
#include "prep/print_forms.h"
#include "returns/current_return.h"
#include "toolkit/printer.h"
#include "vprint/pdf.h"
#include "vprint/pdf_sink.h"
#include "returns/compute.h"
#include "returns/records.h"
#include "returns/return_store.h"
#include "prep/return_file.h"
#include "prep/prep_context.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

// Wraps MagInfo so that core.h needs only a forward declaration: other files can hold and pass the
// pointer but cannot look inside, and they compile without the mag headers.
struct FilingInfo {
    MagInfo info{};
};

// Defined here because delete needs the complete type. Files that include core.h see an incomplete
// FilingInfo, and the deleter lets them destroy a FilingInfoPtr all the same.
void FilingInfoDeleter::operator()(FilingInfo* info) const { delete info; }

// The object is owned before it is filled, so the failing path frees it. Whatever makes
// load_maginfo fail comes back as null, so a caller cannot tell a missing file from one that could
// not be loaded.
FilingInfoPtr load_filing_info(const std::string& name) {
    FilingInfoPtr p(new FilingInfo);
    if (!load_maginfo(data_file_name(name.c_str(), ".ad3"), p->info)) return nullptr;
    return p;
}

namespace {

// Changes only a to z and passes other bytes through as they are, whatever the locale.
std::string upper(std::string_view t) {
    std::string s(t);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Last and first name make "SMITH, JOHN"; with one of them blank the other stands alone without a
// comma. With both blank the result is empty, which line_of takes as the sign to leave out the
// parentheses.
std::string recipient_of(const Record1042S& f) {
    const std::string last = upper(trim_blanks(slot_text(f.recipient_last_name)));
    const std::string first = upper(trim_blanks(slot_text(f.recipient_first_name)));
    if (last.empty()) return first;
    return first.empty() ? last : last + ", " + first;
}

// One mark among the four is enough here. Two marks at once also give true.
bool any_type_marked(const MagInfo& info) {
    return is_x(info.original_x) || is_x(info.replacement_x) || is_x(info.correction_x) || is_x(info.test_x);
}

// Trims before comparing and printing, so that two slots differing only in their padding count as
// equal in check_totals, and an empty slot can be read in a message as "blank".
std::string shown(std::string_view slot) {
    const std::string_view t = trim_blanks(slot);
    return t.empty() ? "blank" : std::string(t);
}

// The checks of one form in the order the filing run makes them, then the entry screens' rules.
void check_form(const std::string& name, int k, const Record1042S& form, const Record1042& payer,
                bool correction, long& q_count, std::vector<Finding>& out) {
    // The recipient's name is made only for a form that has a problem: most have none.
    const auto add = [&](std::string text) { out.push_back({name, k, recipient_of(form), std::move(text)}); };
    // These tests form a chain in which the first problem ends the search: the split is looked at
    // only when the recipient passes, and split_problem only for a form that needs two records. At
    // most one message comes out of it.
    const char* problem = recipient_problem(form);
    const bool split = !problem && q_needs_split(form);
    if (split) problem = split_problem(form);
    if (problem) {
        add(problem);
    } else {
        // Amounts are tested by building the record itself and looking for a number that does not
        // fit its layout. This is done only for a form that came through the tests above.
        MagSource s;
        s.form = &form;
        s.correction = correction;
        bool fault = false;
        const int lines[2][2] = {{0, 0}, {1, 2}};
        for (int i = 0; i < (split ? 2 : 1) && !fault; ++i) {
            s.line = lines[split][i];
            fault = mag_number_fault(q_record_layout(), mag_build(q_record_layout(), s)) != 0;
        }
        if (fault) add("INCORRECT AMOUNT");
    }
    // Counts records, not forms: three forms of which one is split give 4. Forms with a problem
    // are counted too; one stopped by its recipient counts 1, because its split was never tested.
    // The sum ends up in the payer's record in check_return.
    q_count += split ? 2 : 1;
    // The entry screen's rules, as a form typed field by field would meet them.
    // Kept from form to form, so a form allocates next to nothing.
    static std::vector<std::string> cells;
    // These are views into the strings of cells, so cells must not change between the assign below
    // and the end of form_from_cells. Being static, the three vectors are shared by all calls:
    // check_form must not run on two threads at once.
    static std::vector<std::string_view> values;
    static std::vector<CellFault> faults;
    // The form makes a round trip: written out as text cells, then read back by the code that
    // applies the field rules. The form that results is thrown away; only the faults matter, and
    // each is reported under the name of its column.
    form_to_cells(form, cells);
    values.assign(cells.begin(), cells.end());
    // The vector outlives the call, so without this the faults of an earlier form would be
    // reported again for this one.
    faults.clear();
    Record1042S typed;
    if (!form_from_cells(values, payer, typed, faults))
        for (const CellFault& f : faults) add(std::string(csv_columns()[std::size_t(f.column)].name) + ": " + f.text);
}

// Form 1042's count and lines 62 and 63 against its forms, as the screens count them again.
void check_totals(const std::string& name, const Record1042& stored, int raw_count, std::int64_t whole,
                  const AmountSum& gross, const AmountSum& tax, std::vector<Finding>& out) {
    // Form number 0 and an empty recipient mark a finding as belonging to the return as a whole.
    const auto add = [&](std::string text) { out.push_back({name, 0, {}, std::move(text)}); };
    // Uses the count as it stood in the file, since the mended one could hide the shortfall. A
    // count of 12 with 10 whole records in the file is reported; a count lower than the file holds
    // is not.
    if (raw_count > whole)
        add("Form 1042 counts " + std::to_string(raw_count) + " Forms 1042-S; " + name + ".J97 holds " +
            std::to_string(whole));
    // The stored record stays untouched: its copy gets the count and the sums of the forms, is
    // recomputed, and then serves as the yardstick for the three lines below.
    Record1042 again = stored;
    format_count_into(again.line62_count, again.form_count);
    form1042s_sums_write(again, gross, tax);
    form1042_recompute(again);
    struct Line {
        const char* label;
        // A pointer to a member that is an array of exactly 11 characters. A line whose slot has
        // another size cannot be put in the table.
        char (Record1042::*slot)[11];
    };
    constexpr Line kLines[] = {{"62", &Record1042::line62_count},
                               {"63a", &Record1042::line63a_gross},
                               {"63b", &Record1042::line63b_tax}};
    for (const Line& l : kLines) {
        // Both sides go through shown before they are compared, so the message always prints two
        // texts that visibly differ.
        const std::string is = shown(slot_text(stored.*l.slot));
        const std::string should = shown(slot_text(again.*l.slot));
        if (is != should)
            add(std::string("Form 1042 line ") + l.label + " is " + is + "; its Forms 1042-S give " + should);
    }
}

}  // namespace

// Works from the outside in: lock, Form 1042, transmitter, each form, the payer's record, and last
// the totals. The payer's record has to wait for the forms, because it carries the number of
// records they make. If the lock or Form 1042 fails, the report goes back with read false, no
// forms and a single finding.
ReturnReport check_return(const std::string& name, const FilingInfo* info) {
    PrepContext ctx;
    ReturnReport report;
    const auto add = [&](std::string text) { report.findings.push_back({name, 0, {}, std::move(text)}); };
    ReturnLock lock;
    if (!lock.take(name)) {
        add("in use by another program; not read");
        return report;
    }
    std::int16_t raw_count = 0;  // the count Form 1042 holds, before the store mends it
    if (ReturnStore::load_1042(name.c_str(), ctx.rec.r1042, &raw_count) != StoreStatus::ok) {
        add("no such return here (" + name + ".H97 is missing)");
        return report;
    }
    report.read = true;
    // A copy of its own, so the checks below keep using the header as it was loaded, whatever the
    // calls on ctx do with ctx.rec.
    const Record1042 payer = ctx.rec.r1042;
    const std::int64_t size = regular_file_size(data_file_name(name.c_str(), ".J97"));
    // The division drops an incomplete record at the end of the file, and a size of zero or less
    // counts as no records.
    const std::int64_t whole = size > 0 ? size / std::int64_t(sizeof(Record1042S)) : 0;

    // Declared outside the branch because info may point into it for the rest of the function. The
    // value is copied out of p, which is gone as soon as the if statement ends.
    std::optional<FilingInfo> own;
    if (!info) {
        if (FilingInfoPtr p = load_filing_info(name)) own = *p;
        if (own) info = &*own;
    }
    // A return without forms skips this and the payer's record further down, so it is not blamed
    // for missing transmitter data. Its totals are compared all the same.
    if (info && payer.form_count > 0) {
        const Transmitter tx = transmitter_of(info->info, payer);
        if (const char* problem = transmitter_problem(any_type_marked(info->info), tx, slot_text(info->info.tcc)))
            add(problem);
    }
    // Without any filing information the forms are checked as ordinary ones, not as corrections.
    const bool correction = info && is_x(info->info.correction_x);
    long q_count = 0;
    AmountSum gross, tax;
    if (payer.form_count > 0 && s1042_open_existing(ctx, name.c_str())) {
        s1042_for_each(ctx, payer.form_count, [&](int k, const Record1042S& form) {
            gross.add(form.line1_gross).add(form.line2_gross);
            tax.add(form.line1_tax_withheld).add(form.line2_tax_withheld);
            check_form(name, k, form, payer, correction, q_count, report.findings);
            return true;
        });
        s1042_close(ctx);
        report.forms = payer.form_count;
    }
    if (payer.form_count > 0) {
        if (const char* problem = agent_problem(payer)) {
            add(problem);
        } else {
            // The same test as for the forms, now on the payer's record. It needs the final
            // q_count, so it cannot move above the loop, and it is left out when agent_problem has
            // already found something.
            MagSource s;
            s.payer = &payer;
            s.payer_q_count = q_count;
            if (mag_number_fault(w_record_layout(), mag_build(w_record_layout(), s))) add("INCORRECT AMOUNT");
        }
    }
    check_totals(name, payer, raw_count, whole, gross, tax, report.findings);
    return report;
}

// The pattern ends in four characters, which substr cuts off again: "ACME.H97" becomes "ACME".
// Sorting makes the order of the output independent of the order in which the folder lists its
// files.
std::vector<std::string> returns_here() {
    std::vector<std::string> names;
    for (const std::string& file : dir_find("*.H97")) names.push_back(file.substr(0, file.size() - 4));
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// The drive folder under the letter the writer is given, for as long as the run lasts.
struct DriveAs {
    static constexpr const char* kVar = "TALVO_DRIVE_A";
    // Holds a copy of the text, as the pointer from getenv need not survive the setenv that
    // follows. No value means the variable was not set at all, which is different from set but
    // empty.
    std::optional<std::string> saved;
    explicit DriveAs(const std::string& dir) {
        if (const char* old = std::getenv(kVar)) saved = old;
        ::setenv(kVar, dir.c_str(), 1);
    }
    // Puts the environment back on every way out, including an exception, so that later work in
    // this process sees the drive it had before.
    ~DriveAs() {
        if (saved) ::setenv(kVar, saved->c_str(), 1);
        else ::unsetenv(kVar);
    }
};

// Where the recipients' copies go while they are made: their PDFs written many at a time and made
// durable together. Null: each PDF is saved on its own (the transmittal, a printed return).
DurableNewFiles* g_copy_files = nullptr;

// The job sink of the copies: the job's bytes rendered by the virtual printer to exactly the file
// the "pdf:" destination names, written whole or not at all.
class CopyJob : public PrintJob {
public:
    CopyJob(std::string path, PrinterLanguage language) : path_(std::move(path)), language_(language) {}
    // Only collects. The renderer needs the whole job at once, so nothing is produced, and no
    // error can show, before finish.
    bool write(const char* data, std::size_t size) override {
        bytes_.append(data, size);
        return true;
    }
    // Renders the collected bytes and hands over the PDF. A job without pages succeeds but makes
    // no file, which is why the callers look for the file as well as at the result.
    bool finish() override {
        std::string pdf, error;
        int pages = 0;
        const char* paper = std::getenv("TALVO_PDF_PAPER");
        // Only "a4", in upper or lower case, selects A4; an unset variable or any other text means
        // Letter.
        const Paper size = paper && strcasecmp(paper, "a4") == 0 ? Paper::A4 : Paper::Letter;
        if (!pdf_render_job(language_, bytes_, size, pdf, pages, error)) return false;
        if (pages == 0) return true;
        // In a batch of copies the PDF is merely added here and may reach its name later, at a
        // commit. Otherwise it is saved at once.
        return g_copy_files ? g_copy_files->add(path_, pdf.data(), pdf.size()) : pdf_save(pdf, path_, error);
    }

private:
    std::string path_;
    PrinterLanguage language_;
    std::string bytes_;
};

// Has the signature that printer_port_set_pdf_sink takes. While it is installed, a job sent to a
// "pdf:" destination becomes a CopyJob.
std::unique_ptr<PrintJob> copy_job(const std::string& path, PrinterLanguage language) {
    return std::make_unique<CopyJob>(path, language);
}

// Letters and digits of a name part, upper case, runs of anything else one "-".
std::string safe_part(std::string_view text) {
    // "O'Brien Jr." becomes "O-BRIEN-JR": the apostrophe and the space each turn into one dash and
    // the dash left by the final point is removed. Leading signs add nothing, and text without a
    // letter or digit gives an empty string.
    std::string out;
    for (char c : text) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (ok) out += c;
        else if (!out.empty() && out.back() != '-') out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out;
}

// Remembers one environment variable when it is made and restores it when it goes. Unlike DriveAs
// it sets nothing by itself, so one object can cover a whole run of changing values, such as a new
// PDF path for each form.
struct Env {
    std::string var;
    std::optional<std::string> saved;
    explicit Env(std::string v) : var(std::move(v)) {
        if (const char* old = std::getenv(var.c_str())) saved = old;
    }
    // Changes the environment and not the object, so it can be called on the const objects below.
    void set(const std::string& value) const { ::setenv(var.c_str(), value.c_str(), 1); }
    ~Env() {
        if (saved) ::setenv(var.c_str(), saved->c_str(), 1);
        else ::unsetenv(var.c_str());
    }
};

// The toolkit on a host nobody sees, for the screens' code that talvo-batch runs: a box that waits
// for a key there ends the command (ScriptExhausted).
HeadlessHost& attach_quiet_host() {
    // One host for the whole process, so the reference handed out stays good after the call. Each
    // caller attaches it and sets up video and windows again before running any screen code.
    static HeadlessHost host;
    // A key is given only where the screens' code waits for one, never taken by a poll.
    host.polls_see_keys = false;
    toolkit_attach(host);
    video_init();
    win_init();
    return host;
}

}  // namespace

bool file_payers(const std::vector<std::string>& payers, const std::string& drive, const std::string& transmittal,
                 const FileProgress& progress, std::string& error) {
    // The form "return error = text, false" used throughout sets the message and returns false
    // through the comma operator.
    if (payers.empty()) return error = "no payer to file", false;
    if (!transmittal.empty()) {
        // The configuration itself is not used here. It is read now so that a missing printer
        // stops the run before the media file is written and not after it.
        PrinterConfig config;
        if (!prn_read_config(config))
            return error = "no printer chosen here (wdprnt) for the transmittal; choose one in prep1042 first", false;
        if (file_exists(transmittal)) return error = transmittal + " exists; not overwritten", false;
    }
    // All payers are locked before the first is read and stay locked until the function returns,
    // so no other program can change one between the checks below and the writing.
    std::vector<ReturnLock> locks(payers.size());
    for (std::size_t i = 0; i < payers.size(); ++i)
        if (!locks[i].take(payers[i])) return error = payers[i] + ": in use by another program", false;
    FilingInfoPtr info = load_filing_info(payers[0]);
    if (!info) return error = payers[0] + ": no filing information (" + payers[0] + ".ad3)", false;

    // The writer's screens (a disk change, a write error) are shown to nobody.
    attach_quiet_host();
    // Must come before the output path is made for letter A, and lasts to the end of the function.
    DriveAs drive_as(drive);

    MagContext ctx;
    ctx.mag.info = info->info;
    FilingProgress p;
    p.payer_begun = progress.payer;
    p.form = progress.form;
    FilingWriter writer(ctx, std::move(p));
    // A reference into the writer: what the writer does to the run, such as opening the output,
    // shows up here and is cleaned up below.
    FilingRun& run = writer.run;
    run.drive_letter = 'A';
    run.output_path = disk_file_path(run.drive_letter, 1, false);

    bool ok = false;
    // Refusals are thrown as strings so that each one passes through the same clean-up after the
    // handlers. Up to open_first_disk nothing has been written.
    try {
        std::vector<std::string> further(payers.begin() + 1, payers.end());
        bool any_forms = false;
        for (const std::string& name : payers) {
            if (ReturnStore::load_1042(name.c_str(), ctx.payer) != StoreStatus::ok)
                throw std::string(name + ": no such return here");
            // A payer without forms is accepted as long as another one in the list has some.
            any_forms = any_forms || ctx.payer.form_count > 0;
        }
        if (!any_forms) throw std::string("no Form 1042-S to file");
        // The run makes a single file, so an estimate of anything other than one disk is refused
        // before the file is created.
        if (estimate_disks(further, disk_capacity(ctx.mag.info)) != 1)
            throw std::string("the payers need more than one disk of the capacity the filing information names");
        if (!writer.open_first_disk()) throw std::string("cannot create " + run.output_path);
        ok = true;
        for (std::size_t i = 0; ok && i < payers.size(); ++i) {
            // The loop above left the last payer in ctx.payer, so each one has to be loaded again
            // before it is written.
            ReturnStore::load_1042(payers[i].c_str(), ctx.payer);
            // The second argument is true for the last payer only: with three payers, when i is 2.
            ok = writer.file_payer(payers[i], i + 1 == payers.size()) != 0;
        }
        // Closing counts as part of the writing: if it fails, the whole run has failed.
        ok = ok && close_disk_file(run) != 0;
        if (!ok) error = "the magnetic-media file could not be written to " + drive;
    } catch (const std::string& why) {
        error = why;
    } catch (const ScriptExhausted&) {
        // Reached when one of the writer's screens waited for a key, which nobody is there to
        // press.
        error = "the magnetic-media file could not be written to " + drive;
    }
    // Closes the stream if the run broke off with it open. The pointer is cleared before the run
    // is copied to ctx.last_run, so that the copy does not hold a closed stream.
    if (run.output) std::fclose(run.output);
    run.output = nullptr;
    // A failed run must not leave a partial file that could pass for a finished one.
    if (!ok && run.disk_number > 0) std::remove(run.output_path.c_str());
    ctx.last_run = run;
    if (ok && !transmittal.empty()) {
        // Forms 4804 and 4802 of this run, through the virtual printer.
        const Env lpt1("TALVO_LPT1"), lpt2("TALVO_LPT2");
        printer_port_set_pdf_sink(copy_job);
        lpt1.set("pdf:" + transmittal);
        // Both ports get the same destination, so the transmittal lands in this PDF whichever of
        // the two the printer uses.
        lpt2.set("pdf:" + transmittal);
        prn_reset();
        bool printed = false;
        try {
            PrnJob job;
            printed = print_transmittal(ctx) != 0;
            // finish stands first so that it runs even when printing failed; the other way round,
            // the short circuit would skip it.
            printed = job.finish() == 0 && printed;
        } catch (const ScriptExhausted&) {
        }
        // Takes copy_job out again before any return, so later jobs go to the regular sink.
        vprint_register_pdf_sink();
        if (!printed || !file_exists(transmittal))
            return error = "the file was written, but the transmittal " + transmittal + " could not be", false;
    }
    return ok;
}

// The form number keeps two recipients of the same name apart within a return. It is padded to
// four digits and simply grows beyond 9999. Blank name parts add no dash: "ACME-0012.pdf".
std::string copy_file_name(const std::string& ret, int form, const Record1042S& f) {
    char number[8];
    std::snprintf(number, sizeof number, "%04d", form);
    std::string name = safe_part(ret) + "-" + number;
    for (std::string part : {safe_part(slot_text(f.recipient_last_name)), safe_part(slot_text(f.recipient_first_name))})
        if (!part.empty()) name += "-" + part;
    return name + ".pdf";
}

// The result tells only whether the return could be worked on. Once the forms are being printed, a
// problem with one of them goes to errors, the next form is tried and the function still returns
// true.
bool recipient_copies(const std::string& name, const std::string& dir, std::vector<CopyFile>& made,
                      std::vector<std::string>& errors, const std::function<void(int n, int count)>& progress) {
    PrepContext ctx;
    ReturnLock lock;
    if (!lock.take(name)) return errors.push_back(name + ": in use by another program; not read"), false;
    if (!record1042_load(ctx, name.c_str(), false))
        return errors.push_back(name + ": no such return here (" + name + ".H97 is missing)"), false;
    PrinterConfig config;
    if (!prn_read_config(config))
        return errors.push_back(name + ": no printer chosen here (wdprnt); choose one in prep1042 first"), false;
    const int count = ctx.rec.r1042.form_count;
    if (count > 0 && !s1042_open_existing(ctx, name.c_str()))
        return errors.push_back(name + ": " + name + ".J97 cannot be read"), false;

    attach_quiet_host();
    printer_port_set_pdf_sink(copy_job);
    const Env lpt1("TALVO_LPT1"), lpt2("TALVO_LPT2");
    // The copies rendered wait for their commit (every few hundred, and at the end), which says
    // which of them reached their names: those are listed, in the order they were made.
    std::vector<std::pair<CopyFile, std::string>> waiting;  // each with the message of its failure
    // Number of outcomes received so far, and so the index of the entry the next one belongs to.
    // Entries are moved from but never erased, or the index would no longer fit.
    std::size_t told = 0;
    DurableNewFiles files([&](const std::string& path, int error) {
        if (told == waiting.size()) return;  // (one PDF a form: never more files than forms)
        auto& [c, where] = waiting[told++];
        if (error == 0) made.push_back(std::move(c));
        else errors.push_back(where + ": " + path + " could not be written");
    });
    // Points the global at files for the length of this function. It is declared after files and
    // therefore destroyed before it, so CopyJob never sees a pointer to a dead object, even after
    // an exception.
    struct Use {
        explicit Use(DurableNewFiles& f) { g_copy_files = &f; }
        ~Use() { g_copy_files = nullptr; }
    } use(files);
    s1042_for_each(ctx, count, [&](int k, const Record1042S& form) {
        if (progress) progress(k, count);
        CopyFile c;
        c.file = copy_file_name(name, k, form);
        c.ret = name;
        c.form = k;
        c.recipient = recipient_of(form);
        const std::string_view idn = slot_text(form.recipient_idn);
        std::string digits;
        for (char ch : idn)
            if (ch >= '0' && ch <= '9') digits += ch;
        // Punctuation is dropped first: "12-3456789" gives "6789". With fewer than four digits,
        // all of them are kept.
        c.idn_last4 = digits.size() >= 4 ? digits.substr(digits.size() - 4) : digits;
        Record1042S lines = form;
        s1042_lines_recompute(lines);
        c.gross = std::string(trim_blanks(slot_text(lines.total_gross)));
        c.tax = std::string(trim_blanks(slot_text(lines.total_tax_withheld)));
        const std::string path = dir + "/" + c.file;
        const std::string where = name + ": form " + std::to_string(k);
        // Two places must be searched: the folder, and the PDFs of this run that have not reached
        // their names yet.
        if (file_exists(path) || files.holds(path)) {
            errors.push_back(where + ": " + path + " exists; not overwritten");
            return true;
        }
        lpt1.set("pdf:" + path);
        lpt2.set("pdf:" + path);
        bool ok = false;
        try {
            // The print code takes its form from ctx, so it has to be put there before the job
            // starts.
            ctx.rec.r1042s = form;
            PrnJob job;
            ok = print_1042s_recipient_copies(ctx) != 0;
            ok = job.finish() == 0 && ok;
        } catch (const ScriptExhausted&) {
            ok = false;
        }
        // Success is recorded only where there is something to show for it: a PDF awaiting its
        // commit, or a path that exists already. A job that made no pages has neither and ends as
        // an error.
        if (ok && files.holds(path)) waiting.emplace_back(std::move(c), where);
        else if (ok && file_exists(path)) made.push_back(std::move(c));  // a FIFO or a device
        else errors.push_back(where + ": " + path + " could not be written");
        return true;
    });
    s1042_close(ctx);
    // Settles the copies still waiting. Until it returns, made and errors are incomplete, and the
    // callback still needs waiting and told.
    files.commit();
    vprint_register_pdf_sink();
    return true;
}

bool print_return_parts(const std::string& name, unsigned parts, const std::string& pdf, std::string& error) {
    PrepContext ctx;
    ReturnLock lock;
    if (!lock.take(name)) return error = name + ": in use by another program; not read", false;
    if (!record1042_load(ctx, name.c_str(), false))
        return error = name + ": no such return here (" + name + ".H97 is missing)", false;
    PrinterConfig config;
    if (!prn_read_config(config))
        return error = name + ": no printer chosen here (wdprnt); choose one in prep1042 first", false;
    // Forms 4419 and 2758 live in files of their own. If one was asked for and its file is
    // missing, the whole request is refused here, before part of the job has been printed.
    const struct {
        unsigned part;
        const char* ext;
        const char* form;
    } kAux[] = {{kPrint4419, ".X97", "Form 4419"}, {kPrint2758, ".K97", "Form 2758"}};
    for (const auto& a : kAux)
        if ((parts & a.part) && !file_exists(data_file_name(name.c_str(), a.ext)))
            return error = name + ": no " + a.form + " (" + name + a.ext + ")", false;
    if (!pdf.empty() && file_exists(pdf)) return error = name + ": " + pdf + " exists; not overwritten", false;

    HeadlessHost& host = attach_quiet_host();
    prn_reset();
    // The commands called below are given ctx and no name, so the return has to be made the
    // current file first.
    std::snprintf(ctx.current.file_name, sizeof ctx.current.file_name, "%s", name.c_str());
    const Env lpt1("TALVO_LPT1"), lpt2("TALVO_LPT2");
    // Without a PDF the sink and both ports stay as they are, and the job goes to the printer's
    // own destination.
    if (!pdf.empty()) {
        printer_port_set_pdf_sink(copy_job);
        lpt1.set("pdf:" + pdf);
        lpt2.set("pdf:" + pdf);
    }
    // The commands ask for a first record only when there are forms. The Enter typed ahead below
    // answers that question; without forms it would be left over for some later one.
    const bool forms = ctx.rec.r1042.form_count > 0;
    bool ok = true;
    try {
        PrnJob job;
        // The first record each command asks for: the first.
        if ((parts & kPrint1042) && (parts & kPrint1042S)) {
            if (forms) host.type("\r");
            print_return(ctx);
        } else if (parts & kPrint1042) {
            prn_command([&ctx] {
                if (prn_ready()) print_1042(ctx);
            });
        } else if (parts & kPrint1042S) {
            if (forms) host.type("\r");
            prn_command([&ctx] {
                if (prn_ready()) print_1042s_file(ctx);
            });
        }
        if (parts & kPrintLabels) {
            if (forms) host.type("\r");
            // Has to come before the next line, which chooses the label layout by the printer type
            // just loaded.
            prn_load_config();
            print_labels(ctx, toolkit().prn.type == PrinterLanguage::Hp);
        }
        if ((parts & kPrint4419) && load_4419(ctx)) print_4419(ctx);
        if ((parts & kPrint2758) && load_2758(ctx)) print_2758(ctx);
        // Called once, after the last part, which is what makes all parts a single job.
        ok = job.finish() == 0;
    } catch (const ScriptExhausted&) {
        ok = false;
    }
    if (!pdf.empty()) vprint_register_pdf_sink();
    // A job without pages finishes without error but leaves no PDF, so the file must be there too.
    if (ok && (pdf.empty() || file_exists(pdf))) return true;
    error = name + ": not printed (the printer or " + (pdf.empty() ? std::string("its destination") : pdf) +
            " refused the job)";
    return false;
}
