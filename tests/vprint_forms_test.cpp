// The printed forms through the virtual printer: the print commands of prep1042 on each printer
// type, their bytes laid out and written as PDF, and the PDF's text read back with pdftotext.

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/printer_port.h"
#include "prep/commands.h"
#include "prep/form2758.h"
#include "prep/form4419.h"
#include "returns/records.h"
#include "prep/return_file.h"
#include "returns/current_return.h"
#include "tests/pdf_text.h"
#include "tests/test_support.h"
#include "toolkit/printer.h"
#include "vprint/interpret.h"
#include "vprint/pdf.h"
#include "vprint/pdf_sink.h"
#include "prep/prep_context.h"

namespace {

using L = PrinterLanguage;

// Drives the print commands from a filled return to finished pages, once for each of three printer
// types. The fixture writes the printer choice into a temporary directory; printed() runs a
// command, closes the port and turns the captured bytes into a Document. The tests search that
// Document for runs of text and compare its lines with the text extracted from the PDF made of it.
// One test leaves out the capture and lets the port write the PDFs itself. Port, PDF sink and
// environment outlive a test, so the fixture resets them at the end.
void fill_1042s(Record1042S& r, int k) {
    // Clearing first leaves no remains of an earlier record in the fields that are not set below;
    // labels_of refills one record again and again.
    std::memset(&r, 0, sizeof r);
    set(r.line1_income_code, "01");
    set(r.line1_gross, "   1000.00");
    set(r.line1_tax_rate, "30");
    set(r.line1_tax_withheld, "    300.00");
    set(r.line1_net_income, "   1000.00");
    set(r.total_gross, "   1000.00");
    set(r.total_tax_withheld, "    300.00");
    set(r.recipient_first_name, "Ana");
    set(r.recipient_last_name, ("Recipient" + std::to_string(k)).c_str());
    set(r.recipient_street, "12 Harbour Road");
    set(r.recipient_city, "Bristol");
    set(r.recipient_country, "UNITED KINGDOM");
    set(r.agent_name, "Acme Withholding");
    set(r.agent_idn, "12-3456789");
    set(r.corrected_x, "X");
}

// The result is eight bytes with a single 1, at index 0 for Ibm, 2 for Epson and 4 for Hp. The
// bytes include zeros, so the caller has to supply the length.
const char* wdprnt_for(L language) {
    switch (language) {
    case L::Ibm: return "\1\0\0\0\0\0\0\0";
    case L::Hp: return "\0\0\0\0\1\0\0\0";
    case L::Epson: break;
    }
    return "\0\0\1\0\0\0\0\0";
}

// One return in a fresh directory, printed on one printer type.
struct FormsPrint : ::testing::TestWithParam<L> {
    TempDir dir;
    Screen screen;
    PrepContext ctx;
    FormsPrint() {
        // An inherited setting could send the output elsewhere, and printed() would then find no
        // LPT1.PRN to read.
        unsetenv("TALVO_LPT1");
        set(ctx.current.file_name, "ACME");
        // The length 8 is explicit because a string built from the pointer alone would end at the
        // first zero byte and be empty for Epson and Hp.
        dir.write("wdprnt", std::string(wdprnt_for(GetParam()), 8));
        fill_1042s(ctx.rec.r1042s, 1);
        set(ctx.rec.r1042.agent_name, "Acme Withholding");
        set(ctx.rec.r1042.agent_idn, "12-3456789");
        set(ctx.rec.r1042.line61_total, "    300.00");
        set(ctx.rec.r1042.future_liability_x, "X");
    }
    // Runs before the members are destroyed, so the port is closed while the temporary directory
    // still exists. Sink and variable are reset for the tests that follow PdfDestination.
    ~FormsPrint() override {
        printer_port_close_all();
        printer_port_set_pdf_sink(nullptr);
        unsetenv("TALVO_LPT1");
    }

    // The bytes one print command sent, laid out.
    Document printed(const std::function<void()>& command) {
        // One test may print several times, as the label test does; removing the old file keeps
        // each result to the bytes of its own command. A missing file does no harm, as the result
        // is ignored.
        std::remove("LPT1.PRN");
        command();
        printer_port_close_all();
        bytes = dir.read("LPT1.PRN");
        return interpret_stream(GetParam(), bytes);
    }
    std::string bytes;
};

void print_1042s_form(PrepContext& ctx) {
    // print_this_form is given no form as an argument; the active flag is what differs between the
    // two helpers. Clearing it afterwards keeps a following print_1042_form from finding two forms
    // active.
    ctx.current.s1042_active = true;
    print_this_form(ctx);
    ctx.current.s1042_active = false;
}
void print_1042_form(PrepContext& ctx) {
    ctx.current.form1042_active = true;
    print_this_form(ctx);
    ctx.current.form1042_active = false;
}

// Lines of text with their blanks taken out (pdftotext renders a blank between narrow condensed
// characters as it sees fit), empty lines dropped.
std::vector<std::string> normalized(std::vector<std::string> lines) {
    std::vector<std::string> out;
    for (std::string& l : lines) {
        std::erase(l, ' ');
        if (!l.empty()) out.push_back(l);
    }
    return out;
}

std::vector<std::string> model_lines(const Page& page) {
    // Runs are grouped by their exact y, and the map yields the rows from the top of the page
    // down, since y grows downwards. Within a row the runs are sorted by x before they are joined.
    std::map<double, std::vector<const ::Run*>> rows;
    for (const ::Run& r : page.runs) rows[r.y].push_back(&r);
    std::vector<std::string> lines;
    for (auto& [y, runs] : rows) {
        std::sort(runs.begin(), runs.end(), [](const ::Run* a, const ::Run* b) { return a->x < b->x; });
        std::string line;
        for (const ::Run* r : runs) line += r->text;
        lines.push_back(line);
    }
    return normalized(lines);
}

// pdftotext -layout, page by page.
std::vector<std::vector<std::string>> pdf_pages(const std::string& path) {
    std::string out = pdf_text(path);
    std::vector<std::vector<std::string>> pages;
    std::size_t start = 0;
    // A page counts only when a form feed ends it: "a\fb\f" gives two pages, and anything after
    // the last form feed is ignored.
    for (std::size_t ff; (ff = out.find('\f', start)) != std::string::npos; start = ff + 1) {
        std::vector<std::string> lines;
        std::string page = out.substr(start, ff - start);
        for (std::size_t a = 0, b; a < page.size(); a = b + 1) {
            b = page.find('\n', a);
            if (b == std::string::npos) b = page.size();
            lines.push_back(page.substr(a, b - a));
        }
        pages.push_back(normalized(lines));
    }
    return pages;
}

// The PDF of the document says on every page what the printed lines say.
void expect_pdf_text_matches(const Document& doc) {
    std::string error;
    // The PDF is written before the tool is looked for, so rendering is tested even where
    // pdftotext is not installed. A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_TRUE(pdf_write_file(doc, "out.pdf", error)) << error;
    if (!have_pdftotext()) return;
    auto pages = pdf_pages("out.pdf");
    ASSERT_EQ(pages.size(), doc.pages.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        EXPECT_EQ(pages[p], model_lines(doc.pages[p]));
    }
}

const ::Run* find_run(const Page& page, const std::string& text) {
    // Finds text only if it lies within a single run. The pointer refers into the page and is
    // valid as long as the Document is.
    for (const ::Run& r : page.runs)
        if (r.text.find(text) != std::string::npos) return &r;
    return nullptr;
}

// Everything the document holds lies on its page, inside the paper's unprintable edge.
void expect_within_pages(const Document& doc) {
    for (const Page& page : doc.pages)
        for (const ::Run& r : page.runs) {
            // On paper 612 points wide, a run has to end at 603 or before.
            EXPECT_LE(r.x + r.width, doc.width - 9) << r.text;
            EXPECT_LE(r.y, doc.height - 18) << r.text;
        }
}

TEST_P(FormsPrint, Form1042SCopySet) {
    Document doc = printed([this] { print_1042s_form(ctx); });
    ASSERT_EQ(doc.pages.size(), 3u) << dump_document(doc);
    // Copies A and E, C and D, B and the codes.
    const char* copies[3][2] = {{"Copy A", "Copy E"}, {"Copy C", "Copy D"}, {"Copy B", "Explanation of Codes"}};
    for (int p = 0; p < 3; ++p)
        for (const char* text : copies[p]) EXPECT_TRUE(find_run(doc.pages[p], text)) << p << " " << text;
    // The heading is bold, the money on its underlined entry line, the rules in condensed pitch.
    const ::Run* heading = find_run(doc.pages[0], "FOREIGN PERSON'S U.S. SOURCE INCOME");
    ASSERT_TRUE(heading);
    EXPECT_TRUE(heading->bold);
    const ::Run* gross = find_run(doc.pages[0], "   1000.00");
    ASSERT_TRUE(gross);
    EXPECT_TRUE(gross->underline);
    // Normal pitch is 10 characters per inch and condensed about 16.7 or 17.1, so 16 separates the
    // two on each type.
    EXPECT_GT(gross->pitch, 16);
    // The explanation of codes: 8 lines per inch, condensed, every line whole within the page.
    const Page& codes = doc.pages[2];
    const ::Run* last = find_run(codes, "**Income that is not from U.S. sources");
    ASSERT_TRUE(last);
    EXPECT_NE(last->text.find("should not be reported on Form 1042-S."), std::string::npos);
    const ::Run* first = find_run(codes, "Explanation of Codes");
    ASSERT_TRUE(first);
    // Eight lines per inch are 9 points a line, and the last line lies 37 lines, or 333 points,
    // below the heading.
    EXPECT_NEAR((last->y - first->y) / 37, 9, 0.01);
    expect_within_pages(doc);
    expect_pdf_text_matches(doc);
}

TEST_P(FormsPrint, Form1042IsOnePage) {
    Document doc = printed([this] { print_1042_form(ctx); });
    ASSERT_EQ(doc.pages.size(), 1u) << dump_document(doc);
    const ::Run* title = find_run(doc.pages[0], "ANNUAL WITHHOLDING TAX RETURN");
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->bold);
    const ::Run* agent = find_run(doc.pages[0], "Acme Withholding");
    ASSERT_TRUE(agent);
    EXPECT_TRUE(agent->underline);
    EXPECT_FALSE(agent->bold);
    // The empty money fields are underlined blanks that show.
    int blank_entry_lines = 0;
    // Counts the runs of exactly ten underlined blanks, the width of an amount such as "
    // 300.00"; each match adds 1.
    for (const ::Run& r : doc.pages[0].runs) blank_entry_lines += r.underline && r.text == std::string(10, ' ');
    EXPECT_GT(blank_entry_lines, 50);
    expect_pdf_text_matches(doc);
}

TEST_P(FormsPrint, Forms4419And2758AreOnePageEach) {
    for (void (*print)(PrepContext&) : {print_4419, print_2758}) {
        Document doc = printed([&] { print(ctx); });
        ASSERT_EQ(doc.pages.size(), 1u) << dump_document(doc);
        expect_within_pages(doc);
        expect_pdf_text_matches(doc);
    }
}

void labels_of(PrepContext& ctx, int count) {
    Record1042S r;
    ASSERT_TRUE(s1042_open(ctx, "ACME"));
    for (int k = 1; k <= count; ++k) {
        fill_1042s(r, k);
        ASSERT_TRUE(s1042_write_from(ctx, k, r));
    }
    s1042_close(ctx);
    // print_labels is passed no number of records, so the count in the 1042 record has to agree
    // with the records just written.
    ctx.rec.r1042.form_count = std::int16_t(count);
}

TEST_P(FormsPrint, LabelsBySheet) {
    struct Case {
        int records;
        bool sheets;
        // Fourteen labels fill one sheet and the fifteenth starts a second. One-up, eight labels
        // already take two pages.
        std::size_t pages;
    } cases[] = {{3, true, 1}, {14, true, 1}, {15, true, 2}, {8, false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.records) + (c.sheets ? " on sheets" : " 1-up"));
        labels_of(ctx, c.records);
        screen.host.type("\r");  // first record 1
        Document doc = printed([&] { print_labels(ctx, c.sheets); });
        EXPECT_EQ(doc.pages.size(), c.pages);
        // The search goes on behind each match, because one run may hold the names of several
        // labels standing side by side.
        int names = 0;
        for (const Page& page : doc.pages)
            for (const ::Run& r : page.runs)
                for (std::size_t at = 0; (at = r.text.find("Ana Recipient", at)) != std::string::npos; ++at) ++names;
        EXPECT_EQ(names, c.records);
    }
}

// With TALVO_LPT1=pdf:PATH the print commands make one PDF a command.
TEST_P(FormsPrint, PdfDestination) {
    setenv("TALVO_LPT1", "pdf:forms.pdf", 1);
    vprint_register_pdf_sink();
    print_1042s_form(ctx);
    print_1042_form(ctx);
    // Closing the port ends the last job, so both files are complete before they are read.
    printer_port_close_all();
    std::string a = dir.read("forms-1.pdf"), b = dir.read("forms-2.pdf");
    EXPECT_EQ(a.rfind("%PDF-", 0), 0u);
    EXPECT_EQ(b.rfind("%PDF-", 0), 0u);
    EXPECT_FALSE(dir.exists("forms-3.pdf"));
    EXPECT_FALSE(dir.exists("LPT1.PRN"));
    if (have_pdftotext()) {
        EXPECT_EQ(pdf_pages("forms-1.pdf").size(), 3u);
        EXPECT_EQ(pdf_pages("forms-2.pdf").size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, FormsPrint, ::testing::Values(L::Ibm, L::Epson, L::Hp),
                         [](const auto& info) { return std::string(printer_language_name(info.param)); });

}  // namespace
