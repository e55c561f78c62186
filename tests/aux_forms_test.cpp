// Forms 4419 and 2758: their files byte for byte (damaged ones included), the pages and their
// keys, the form menu, the box rules and line 5c of Form 2758, the emergency save of the form on
// screen, and the printed forms.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "prep/form2758.h"
#include "prep/form4419.h"
#include "prep/prep1042.h"
#include "returns/records.h"
#include "returns/current_return.h"
#include "tests/test_support.h"
#include "toolkit/form_status.h"
#include "toolkit/msgbox.h"
#include "toolkit/printer.h"
#include "toolkit/toolkit.h"
#include "prep/prep_context.h"

namespace {

struct FormCase {
    const AuxForm& (*form)(PrepContext& ctx);
    const char* file;
    char menu_key;  // its main-menu hot key
    const char* pages[3];  // a text found only on that page
};

const FormCase kForms[] = {
    {form4419, "ACME.X97", 'g', {"APPLICATION FOR FILING", "Type of Return to Be Reported", "Diskette Parameters"}},
    {form2758, "ACME.K97", 'r', {"Certain Excise, Income", "An extension of time until", "State in detail why"}},
};
const FormCase& k4419 = kForms[0];
const FormCase& k2758 = kForms[1];

std::string record_bytes(const AuxForm& f) { return std::string(f.record, f.size); }

// The input fields of a form, page after page.
std::vector<const FieldDef*> fields_of(const AuxForm& f) {
    std::vector<const FieldDef*> out;
    for (int p = 0; p < 3; ++p)
        for (const FieldDef* d = f.pages()[p]; d->column != 0; ++d)
            if (is_stop(*d) && d->buffer >= f.record && d->buffer < f.record + f.size) out.push_back(d);
    return out;
}

std::string with_agent() {
    Record1042 r{};
    std::strcpy(r.agent_name, "ACME");
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// The whole program on ACME (whose return exists), with the keys given.
int run_prep(PrepContext& ctx, HeadlessHost& host) {
    toolkit().help_dir_override = TALVO_HELP_BUILD_DIR;
    const char* args[] = {"prep1042", "ACME"};
    return prep1042_main(ctx, host, 2, args);
}

// Which page of the form a screen shows (0 when none of them).
int page_of(const FormCase& c, const std::string& screen) {
    for (int p = 0; p < 3; ++p)
        if (screen.find(c.pages[p]) != std::string::npos) return p + 1;
    return 0;
}

bool shown(const HeadlessHost& host, const char* text) {
    for (const auto& s : host.screens)
        if (s.find(text) != std::string::npos) return true;
    return false;
}

TEST(AuxForms, FilesRoundTripByteForByte) {
    PrepContext ctx;
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        ctx.rec = PrepRecords{};
        std::strcpy(ctx.current.file_name, "ACME");
        // Every byte differs from its neighbours; each field still ends with its NUL.
        for (std::size_t i = 0; i < c.form(ctx).size; ++i) c.form(ctx).record[i] = char(' ' + (i * 7) % 90);
        for (const FieldDef* f : fields_of(c.form(ctx))) f->buffer[f->width] = '\0';
        const std::string written = record_bytes(c.form(ctx));
        ASSERT_TRUE(aux_save(ctx, c.form(ctx)));
        EXPECT_EQ(dir.read(c.file), written);
        aux_clear(c.form(ctx));
        EXPECT_EQ(record_bytes(c.form(ctx)), std::string(c.form(ctx).size, '\0'));
        ASSERT_TRUE(aux_load(ctx, c.form(ctx)));
        EXPECT_EQ(record_bytes(c.form(ctx)), written);
    }
}

TEST(AuxForms, DamagedFilesOpenAndSaveAtTheirSize) {
    PrepContext ctx;
    for (const FormCase& c : kForms) {
        const struct {
            const char* name;
            std::string bytes;
        } files[] = {
            {"short", "SHORT NAME"},
            {"long", std::string(c.form(ctx).size + 100, 'L')},
            {"no NUL in any slot", std::string(c.form(ctx).size, 'Q')},
            {"bytes 0xFF", std::string(c.form(ctx).size, '\xFF')},
            {"empty", ""},
        };
        for (const auto& f : files) {
            SCOPED_TRACE(std::string(c.file) + ": " + f.name);
            TempDir dir;
            dir.write("ACME.H97", with_agent());
            dir.write(c.file, f.bytes);
            HeadlessHost host;
            host.record_screens = true;
            host.alt('m').type(std::string(1, c.menu_key));  // the form
            host.alt('m').type("l");                         // Load
            host.alt('m').type("s");                         // Save
            host.type("\x1b").type("\x1bY");
            EXPECT_EQ(run_prep(ctx, host), 0);
            EXPECT_EQ(dir.read(c.file).size(), c.form(ctx).size);
            // The loaded fields end at their slots' ends, and the page shows them.
            for (const FieldDef* d : fields_of(c.form(ctx))) EXPECT_LE(std::strlen(d->buffer), std::size_t(d->width));
            if (f.bytes == "SHORT NAME") {
                EXPECT_TRUE(shown(host, "SHORT NAME"));
            }
            EXPECT_EQ(host.keys_left(), 0u);
        }
    }
}

TEST(AuxForms, PageKeys) {
    PrepContext ctx;
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        dir.write("ACME.H97", with_agent());
        HeadlessHost host;
        host.record_screens = true;
        host.alt('m').type(std::string(1, c.menu_key));
        host.key(kScanPgDn).key(kScanPgDn).key(kScanPgDn);  // pages 2, 3 and round to 1
        host.key(kScanPgUp);                                // stays on page 1, at its last field
        host.key(kScanUp);                                  // from there up to the one before it
        host.key(kScanPgUp).key(kScanPgUp);                 // still page 1
        host.key(kScanPgDn).key(kScanPgDn);                 // page 3
        const int page3_fields = c.menu_key == 'g' ? 10 : 8;
        for (int i = 0; i < page3_fields; ++i) host.type("\r");  // Enter on its last field: page 1
        host.type("\x1b").type("\x1bY");
        EXPECT_EQ(run_prep(ctx, host), 0);
        std::vector<int> pages;
        for (const std::string& s : host.screens) pages.push_back(page_of(c, s));
        // The screens at the waits: the main page, the menu, then the form at each key above.
        const std::vector<int> expected = {0, 0, 1, 2, 3, 1, 1, 1, 1, 1, 2};
        ASSERT_GT(pages.size(), expected.size() + page3_fields);
        EXPECT_EQ(std::vector<int>(pages.begin(), pages.begin() + long(expected.size())), expected);
        EXPECT_EQ(pages[expected.size()], 3);
        EXPECT_EQ(pages[expected.size() + page3_fields], 1);  // after the last Enter
        // PgUp on page 1 entered it at its last field; Up went to the field before it.
        const auto& last = host.cursors[6];
        const auto& before = host.cursors[7];
        EXPECT_TRUE(last.row > before.row || (last.row == before.row && last.col > before.col));
        // The status line names the form, and the return's label comes back after it.
        EXPECT_NE(host.screens[2].find(std::string("FORM: ") + c.form(ctx).label), std::string::npos);
        EXPECT_NE(host.screens.back().find("FORM: 1042  "), std::string::npos);
    }
}

TEST(AuxForms, OpensWithTheSavedFormAndLoadKeepsTypingWhenNoFile) {
    PrepContext ctx;
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        dir.write("ACME.H97", with_agent());
        HeadlessHost host;
        host.record_screens = true;
        const std::string open = std::string(1, c.menu_key);
        host.alt('m').type(open).type("TYPED FIRST");
        host.alt('m').type("l").type(" ");  // no file yet: the disk-error box, the typing stays
        host.alt('m').type("s").type("\x1b");
        host.alt('m').type(open).type("\x1b");  // opens with the saved form
        host.alt('m').type(open).alt('m').type("l").type("\x1b");  // Load reads it again
        host.type("\x1bY");
        EXPECT_EQ(run_prep(ctx, host), 0);
        EXPECT_TRUE(shown(host, "Disk error. Error opening file."));
        ASSERT_EQ(dir.read(c.file).size(), c.form(ctx).size);
        EXPECT_EQ(dir.read(c.file).substr(0, 12), std::string("TYPED FIRST\0", 12));
        // The waits: 0-1 open, 2-12 the typing, 13-15 Load and its box, 16-18 Save and Esc, 19-21
        // the second opening, 22-26 the third with Load.
        ASSERT_GE(host.screens.size(), 27u);
        EXPECT_NE(host.screens[16].find("TYPED FIRST"), std::string::npos);  // kept after the box
        EXPECT_EQ(page_of(c, host.screens[21]), 1);
        EXPECT_NE(host.screens[21].find("TYPED FIRST"), std::string::npos);  // opened with it
        EXPECT_NE(host.screens[26].find("TYPED FIRST"), std::string::npos);  // loaded
        EXPECT_FALSE(shown(host, (std::string("SAVE FORM ") + c.form(ctx).label).c_str()));  // nothing unsaved
        EXPECT_EQ(host.keys_left(), 0u);
    }
}

TEST(AuxForms, EscWithUnsavedTypingAsksWhetherToSave) {
    PrepContext ctx;
    const struct {
        const char* name;
        std::string saved;  // the file before; empty: none
        const char* answers;  // after Esc with the typing unsaved
        const char* file_after;  // nullptr: no file
    } cases[] = {
        {"Y saves", "", "Y", "TYPED"},
        {"N leaves it unsaved", "", "n", nullptr},
        {"N keeps the saved form", "SAVED", "N", "SAVED"},
        // Back on the same field, whose start is typed over.
        {"Esc stays on the form, then Y", "SAVED", "\x1bMORE\x1by", "MORED"},
        {"another key asks again", "", "qN", nullptr},
    };
    for (const FormCase& c : kForms) {
        for (const auto& e : cases) {
            SCOPED_TRACE(std::string(c.file) + ": " + e.name);
            TempDir dir;
            dir.write("ACME.H97", with_agent());
            if (!e.saved.empty()) {
                std::string bytes(c.form(ctx).size, '\0');
                dir.write(c.file, bytes.replace(0, e.saved.size(), e.saved));
            }
            HeadlessHost host;
            host.record_screens = true;
            host.alt('m').type(std::string(1, c.menu_key)).type("TYPED").type("\x1b").type(e.answers);
            host.alt('m').type(std::string(1, c.menu_key)).type("\x1b");  // open again, leave untouched
            host.type("\x1bY");
            EXPECT_EQ(run_prep(ctx, host), 0);
            EXPECT_TRUE(shown(host, (std::string("SAVE FORM ") + c.form(ctx).label + "<Y/N>?").c_str()));
            if (e.file_after) {
                ASSERT_TRUE(dir.exists(c.file));
                EXPECT_STREQ(dir.read(c.file).c_str(), e.file_after);
                EXPECT_EQ(dir.read(c.file).size(), c.form(ctx).size);
            } else {
                EXPECT_FALSE(dir.exists(c.file));
            }
            EXPECT_EQ(host.keys_left(), 0u);
        }
    }
}

TEST(AuxForms, AFailedSaveShowsItsBoxAndKeepsTheOldFile) {
    PrepContext ctx;
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.file);
        ctx.rec = PrepRecords{};
        std::strcpy(ctx.current.file_name, "ACME");
        {
            TempDir dir;
            dir.write(c.file, "OLD");
            Screen s;
            s.host.record_screens = true;
            s.host.type(" ");
            {
                FullDisk full;
                EXPECT_FALSE(aux_save(ctx, c.form(ctx)));
            }
            EXPECT_NE(s.host.screens.at(0).find("Insufficient disk space.  Data may be lost."), std::string::npos);
            EXPECT_EQ(dir.read(c.file), "OLD");
        }
        {
            // A directory where the file should be: it cannot be replaced.
            TempDir dir;
            std::filesystem::create_directory(dir.path / c.file);
            Screen s;
            s.host.record_screens = true;
            s.host.type(" ");
            EXPECT_FALSE(aux_save(ctx, c.form(ctx)));
            EXPECT_NE(s.host.screens.at(0).find("Disk error. Error opening file."), std::string::npos);
            EXPECT_TRUE(std::filesystem::is_directory(dir.path / c.file));
        }
    }
}

TEST(AuxForms, Form2758BoxRulesAndBalanceDueOnScreen) {
    PrepContext ctx;
    TempDir dir;
    dir.write("ACME.H97", with_agent());
    HeadlessHost host;
    host.record_screens = true;
    host.alt('m').type("r").key(kScanPgDn);  // page 2: extension date
    for (int i = 0; i < 2; ++i) host.type("\r");
    // A box is left as soon as its one character is typed.
    host.type("Y").type(" ");  // Form 1042-S box holding Y: refused, and the box's key
    host.type("X").type("x");  // accepted; Form 706GS(D) as well
    host.key(kScanPgDn).key(kScanPgUp);  // page 3, back to page 2 at its last field
    host.key(kScanUp).key(kScanUp);      // initial return
    host.type("X").type("X").type(" ");  // final return beside it: two boxes
    host.key(kScanPgDn).type(" ");       // leaving it shows the box again; the page is left
    for (int i = 0; i < 5; ++i) host.type("\r");  // line 5a
    host.type("1000\r").type("250\r");
    host.type("\x1bn").type("\x1bY");  // left unsaved
    EXPECT_EQ(run_prep(ctx, host), 0);
    EXPECT_TRUE(shown(host, "Please enter  X (or x) only."));
    EXPECT_TRUE(shown(host, "You marked TWO boxes"));
    const Record2758& r = ctx.rec.r2758;
    EXPECT_STREQ(r.line1_forms[kBox1042S], "X");
    EXPECT_STREQ(r.line1_forms[kBox706GSD], "x");
    EXPECT_STREQ(r.initial_return_x, "X");
    EXPECT_STREQ(r.line5a_tax, "   1000.00");
    // " 750.00" from leaving 5b; Esc then left 5c, an amount field, which the editor right-aligns.
    EXPECT_STREQ(r.line5c_balance, "    750.00");
    EXPECT_EQ(host.keys_left(), 0u);
}

TEST(AuxForms, EmergencyEndSavesTheFormOnScreen) {
    PrepContext ctx;
    const struct {
        const char* name;
        bool terminate;
        const char* typed;  // nothing: the form as it opened is not written over the saved one
        bool calculator;    // the end comes while the calculator is open over the form
        const char* file_after;
    } cases[] = {
        {"Ctrl-C while typing", false, "TYPED", false, "TYPED"},
        {"terminal closed while typing", true, "TYPED", false, "TYPED"},
        {"Ctrl-C in the calculator", false, "TYPED", true, "TYPED"},
        {"terminal closed in the calculator", true, "TYPED", true, "TYPED"},
        {"Ctrl-C on the untouched form", false, "", false, "SAVED"},
    };
    for (const FormCase& c : kForms) {
        for (const auto& e : cases) {
            SCOPED_TRACE(std::string(c.file) + ": " + e.name);
            TempDir dir;
            dir.write("ACME.H97", with_agent());
            std::string saved(c.form(ctx).size, '\0');
            saved.replace(0, 5, "SAVED");
            dir.write(c.file, saved);
            HeadlessHost host;
            host.alt('m').type(std::string(1, c.menu_key)).type(e.typed);
            if (e.calculator) host.alt('c').type("\r").type("12");
            if (e.terminate)
                host.terminate();
            else
                host.ctrl_c().type(" ");
            EXPECT_EQ(run_prep(ctx, host), 0);
            const std::string after = dir.read(c.file);
            EXPECT_EQ(after.size(), c.form(ctx).size);
            EXPECT_STREQ(after.c_str(), e.file_after);
            EXPECT_TRUE(dir.exists("ACME.H97"));
            EXPECT_EQ(host.keys_left(), 0u);
        }
    }
}

TEST(AuxForms, CalculatorOnAFormPageAndPasteIntoLine5a) {
    PrepContext ctx;
    TempDir dir;
    dir.write("ACME.H97", with_agent());
    HeadlessHost host;
    host.polls_see_keys = false;
    host.alt('m').type("r").key(kScanPgDn).key(kScanPgDn);  // page 3
    for (int i = 0; i < 5; ++i) host.type("\r");             // line 5a
    host.alt('c').type("\r").type("12.5\r+").type("\x1b");   // the calculator, back on line 5a
    host.alt('p').type("\r");                                 // pasted, then on to 5b
    host.type("\x1bn").type("\x1bY");
    EXPECT_EQ(run_prep(ctx, host), 0);
    EXPECT_STREQ(ctx.rec.r2758.line5a_tax, "     12.50");
    EXPECT_EQ(host.keys_left(), 0u);
}

// A printer in the test's directory: "wdprnt" for an Epson on LPT1, whose bytes go to LPT1.PRN.
void epson_printer(const TempDir& dir) {
    unsetenv("TALVO_LPT1");
    const PrinterConfig epson{0, 1, 0, 0};
    dir.write("wdprnt", std::string(reinterpret_cast<const char*>(&epson), sizeof epson));
}

// Fills every field of a form with a text that shows its field: letters up to the width for
// texts, "X" for boxes, amounts for the amount fields.
void fill_sample(const AuxForm& f) {
    aux_clear(f);
    int n = 0;
    for (const FieldDef* d : fields_of(f)) {
        ++n;
        if (d->width == 1) {
            if (n % 3 != 0) std::strcpy(d->buffer, n % 2 ? "X" : "x");
        } else if (d->width == 10) {
            std::snprintf(d->buffer, 11, "%10.2f", 100.0 * n + 0.25);
        } else {
            for (int i = 0; i < d->width - 1; ++i) d->buffer[i] = char('A' + (n + i) % 26);
        }
    }
}

TEST(AuxForms, GoldenPrintsOnAnEpson) {
    PrepContext ctx;
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        epson_printer(dir);
        Screen s;
        s.host.polls_see_keys = false;
        ctx.rec = PrepRecords{};
        fill_sample(c.form(ctx));
        c.form(ctx).print(ctx);
        const std::string bytes = dir.read("LPT1.PRN");
        expect_golden(std::string("print") + c.form(ctx).label + "_epson.prn", bytes);
        // The lines: 54 for Form 4419, 60 for Form 2758; each form ends its sheet with one form
        // feed, so the next print starts on a sheet of its own.
        std::size_t lines = 0;
        for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++lines;
        EXPECT_EQ(lines, &c == &k4419 ? 54u : 60u);
        EXPECT_EQ(bytes.find('\f'), bytes.size() - 1);
    }
    (void)k2758;
}

TEST(AuxForms, EscWhilePrintingStopsWithoutAFormFeed) {
    PrepContext ctx;
    TempDir dir;
    epson_printer(dir);
    Screen s;
    ctx.rec = PrepRecords{};
    fill_sample(form4419(ctx));
    print_4419(ctx);
    const std::string whole = dir.read("LPT1.PRN");
    std::filesystem::remove(dir.path / "LPT1.PRN");
    s.host.idle(20).type("\x1b");  // Esc comes while the 21st string goes out
    print_4419(ctx);
    const std::string stopped = dir.read("LPT1.PRN");
    EXPECT_GT(stopped.size(), 100u);
    EXPECT_LT(stopped.size(), whole.size() / 2);
    EXPECT_EQ(whole.substr(0, stopped.size()), stopped);
    EXPECT_EQ(stopped.find('\f'), std::string::npos);
    EXPECT_EQ(s.host.keys_left(), 0u);
}

TEST(AuxForms, GoldenPages) {
    PrepContext ctx;
    for (const FormCase& c : kForms) {
        for (int page = 0; page < 3; ++page) {
            SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(page + 1));
            Screen s;
            ctx.rec = PrepRecords{};
            std::strcpy(toolkit().ed.form_label, c.form(ctx).label);
            std::strcpy(toolkit().ed.file_label, "        ACME");
            s.host.record_screens = true;
            s.host.type("\x1b");
            form_edit(FormEngine{nullptr}, c.form(ctx).pages()[page], 0);
            expect_golden(std::string("form") + c.form(ctx).label + "_page" + std::to_string(page + 1) + ".txt",
                          s.host.screens.at(0));
        }
    }
}

}  // namespace
