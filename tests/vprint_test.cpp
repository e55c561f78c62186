// The virtual printer: what each printer language's bytes do on paper, the page model, the PDF,
// prn2pdf and the pdf: destination.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/printer_port.h"
#include "tests/pdf_text.h"
#include "tests/test_support.h"
#include "toolkit/printer.h"
#include "vprint/interpret.h"
#include "vprint/pdf.h"
#include "vprint/pdf_sink.h"
#include "vprint/prn2pdf.h"

namespace {

using L = PrinterLanguage;

// Feeds printer bytes to the interpreter and checks the placed runs of text, the PDF made of them,
// the converter's exit status and the files of the PDF sink. effect() sets a sequence between an A
// and a B and packs the look of B, its line and the distance to the next line into one string, so
// a table row can state them together. Line ends, page breaks and margins are compared through a
// dump of the whole document. The file tests work in a temporary directory, and the sink test
// undoes its changes to the environment and the registered sink.
std::string look(const Run& r) {
    // Indexed by the numeric value of the face, so the order here has to follow the enumerators.
    static const char* const faces[] = {"Courier", "Helvetica", "Times"};
    char buf[96];
    // A 12-point Courier character is 7.2 points wide. At 17.14 characters per inch the cell is
    // only 4.2 points, so the glyph is squeezed to 58 percent and the text reads "Courier 12.0 h58
    // p17.14 r0.0 ---".
    std::snprintf(buf, sizeof buf, "%s %.1f h%.0f p%.2f r%.1f %c%c%c", faces[int(r.face)], r.size, r.hscale, r.pitch,
                  r.rise, r.bold ? 'B' : '-', r.italic ? 'I' : '-', r.underline ? 'U' : '-');
    return buf;
}

// Where "B" went after the sequence, what it looks like, the text of its line, and how far the
// next line ("C") lies below it.
std::string effect(L language, const std::string& sequence) {
    // The carriage return before the line feed brings C back to the left margin; its y then gives
    // the line spacing in force after the sequence.
    Document doc = interpret_stream(language, "A" + sequence + "B\r\nC");
    const Run* b = nullptr;
    const Run* c = nullptr;
    std::string line;
    for (const Page& page : doc.pages)
        for (const Run& r : page.runs) {
            // A sequence without effect leaves A and B in one run, so B is searched for inside the
            // text, whereas C is expected as a run by itself.
            if (r.text.find('B') != std::string::npos) b = &r;
            if (r.text == "C") c = &r;
        }
    // A sequence that swallows the text after it is reported with a dump instead of following a
    // null pointer. The font loop further down searches for this wording, so the two have to
    // change together.
    if (!b || !c) return "B or C missing:\n" + dump_document(doc);
    // Equal y alone is not enough, since lines on different pages can share it. The pointer range
    // restricts the match to the page that holds B: after a reset that ejects the page, the line
    // is "B" and not "AB".
    for (const Page& page : doc.pages)
        for (const Run& r : page.runs)
            if (r.y == b->y && &page.runs.front() <= b && b <= &page.runs.back()) line += r.text;
    char dy[32];
    std::snprintf(dy, sizeof dy, " dy%.1f", c->y - b->y);
    return look(*b) + dy + " " + line;
}

// The same bytes can mean different things: ESC 4 turns italics on for Epson but sets the top of
// form for Ibm, so the language belongs to each row.
TEST(VirtualPrinter, SequencesOfEachLanguage) {
    struct Case {
        L language;
        const char* what;
        // Literals are split after \x1B where the next character is a hex digit, because "\x1B0"
        // would be read as one longer escape. Sequences with a zero byte are built with an
        // explicit length, as they would otherwise end at the zero.
        std::string bytes;
        // Type shrinks with the line spacing and is stretched to fill its cell: 9-point lines give
        // 9-point characters 5.4 points wide, which need 133 percent for a 7.2-point cell.
        // Stretching stops at 300 percent, so double width on 6-point lines uses 8-point type: 4.8
        // times 3 makes the 14.4-point cell. A pitch of 0.00 goes with the proportional faces.
        const char* expected;
    } cases[] = {
        {L::Epson, "nothing", "", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Epson, "cond_on", "\x0F", "Courier 12.0 h58 p17.14 r0.0 --- dy12.0 AB"},
        {L::Epson, "cond_off", "\x0F\x12", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Epson, "lpi8: glyphs as tall as the line", "\x1B" "0", "Courier 9.0 h133 p10.00 r0.0 --- dy9.0 AB"},
        {L::Epson, "lpi6", "\x1B" "0\x1B" "2", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Epson, "cond_lpi8", "\x0F\x1B" "0", "Courier 9.0 h78 p17.14 r0.0 --- dy9.0 AB"},
        {L::Epson, "sub_on at 8 lpi", "\x1B" "0\x1BS1", "Courier 8.0 h150 p10.00 r-1.5 --- dy9.0 AB"},
        {L::Epson, "double width at 12 lpi: stretched at most threefold", std::string("\x1B" "3\x12\x1BW1", 6),
         "Courier 8.0 h300 p5.00 r0.0 --- dy6.0 AB"},
        {L::Epson, "norm_lpi6", "\x0F\x1B" "0\x12\x1B" "2", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Epson, "ul_on", "\x1B-1", "Courier 12.0 h100 p10.00 r0.0 --U dy12.0 AB"},
        {L::Epson, "ul_off", "\x1B-1\x1B-0", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Epson, "ital_on", "\x1B" "4", "Courier 12.0 h100 p10.00 r0.0 -I- dy12.0 AB"},
        {L::Epson, "ital_off", "\x1B" "4\x1B" "5", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Epson, "bold_on", "\x1B" "E", "Courier 12.0 h100 p10.00 r0.0 B-- dy12.0 AB"},
        {L::Epson, "bold_off", "\x1B" "E\x1B" "F", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Epson, "sub_on", "\x1BS1", "Courier 8.0 h150 p10.00 r-1.5 --- dy12.0 AB"},
        {L::Epson, "super_on", "\x1BS0", "Courier 8.0 h150 p10.00 r3.5 --- dy12.0 AB"},
        {L::Epson, "script_off", "\x1BS0\x1BT", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Epson, "lq_on (no-op)", "\x1Bx1", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Epson, "n/216 spacing", std::string("\x1B" "3\x12", 3), "Courier 6.0 h200 p10.00 r0.0 --- dy6.0 AB"},
        {L::Epson, "no spacing keeps the size", std::string("\x1B" "3\x00", 3), "Courier 12.0 h100 p10.00 r0.0 --- dy0.0 ABC"},
        {L::Epson, "n/72 spacing", "\x1B" "A\x09", "Courier 9.0 h133 p10.00 r0.0 --- dy9.0 AB"},
        {L::Epson, "double width", "\x1BW1", "Courier 12.0 h200 p5.00 r0.0 --- dy12.0 AB"},
        {L::Epson, "one-line double width", "\x0E", "Courier 12.0 h200 p5.00 r0.0 --- dy12.0 AB"},
        {L::Epson, "reset", "\x1B" "E\x1B-1\x1B@", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Epson, "bit image skipped", std::string("\x1BK\x03\x00xyz", 7), "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Epson, "tab stops skipped", std::string("\x1B" "D\x08\x10\x00", 5), "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Epson, "form length in inches", std::string("\x1B" "C\x00\x0B", 4), "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Epson, "characters defined", std::string("\x1B&\x00" "AA", 5) + std::string(12, 'x'),
         "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Epson, "unknown command", "\x1B~", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Ibm, "lq_on (no-op)", "\x1BI3", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Ibm, "ESC 4 is set top of form", "\x1B" "4", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Ibm, "cond_on", "\x0F", "Courier 12.0 h58 p17.14 r0.0 --- dy12.0 AB"},
        {L::Ibm, "cond_lpi8", "\x0F\x1B" "0", "Courier 9.0 h78 p17.14 r0.0 --- dy9.0 AB"},
        {L::Ibm, "ul_on", "\x1B-1", "Courier 12.0 h100 p10.00 r0.0 --U dy12.0 AB"},
        {L::Ibm, "bold_on", "\x1B" "E", "Courier 12.0 h100 p10.00 r0.0 B-- dy12.0 AB"},
        {L::Ibm, "sub_on", "\x1BS1", "Courier 8.0 h150 p10.00 r-1.5 --- dy12.0 AB"},
        {L::Ibm, "margins skipped", "\x1BX\x01\x50", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Ibm, "12 cpi", "\x1B:", "Courier 12.0 h83 p12.00 r0.0 --- dy12.0 AB"},
        {L::Hp, "nothing", "", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Hp, "cond_on", "\x1B&k2S", "Courier 12.0 h60 p16.67 r0.0 --- dy12.0 AB"},
        {L::Hp, "cond_off", "\x1B&k2S\x1B&k0S", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Hp, "lpi8", "\x1B&l8D", "Courier 9.0 h133 p10.00 r0.0 --- dy9.0 AB"},
        {L::Hp, "cond_lpi8", "\x1B&k2S\x1B&l8D", "Courier 9.0 h80 p16.67 r0.0 --- dy9.0 AB"},
        {L::Hp, "sub_on: 12 lines per inch", "\x1B&l12D", "Courier 6.0 h200 p10.00 r0.0 --- dy6.0 AB"},
        {L::Hp, "super_on: 3 lines per inch", "\x1B&l3D", "Courier 12.0 h100 p10.00 r0.0 --- dy24.0 AB"},
        {L::Hp, "script_off: 6 lines per inch", "\x1B&l3D\x1B&l6D", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Hp, "ul_on", "\x1B&d3D", "Courier 12.0 h100 p10.00 r0.0 --U dy12.0 AB"},
        {L::Hp, "ul_off", "\x1B&d3D\x1B&d@", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Hp, "ital_on", "\x1B(s1S", "Courier 12.0 h100 p10.00 r0.0 -I- dy12.0 AB"},
        {L::Hp, "bold_on", "\x1B(s3B", "Courier 12.0 h100 p10.00 r0.0 B-- dy12.0 AB"},
        {L::Hp, "bold_off", "\x1B(s3B\x1B(s0B", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Hp, "font 1", "\x1B(1U\x1B(s1P\x1B(s14V\x1B(s0S\x1B(s3B\x1B(s4T", "Helvetica 14.0 h100 p0.00 r0.0 B-- dy12.0 AB"},
        {L::Hp, "font 2", "\x1B(0U\x1B(s1P\x1B(s12V\x1B(s0S\x1B(s0B\x1B(s4T", "Helvetica 12.0 h100 p0.00 r0.0 --- dy12.0 AB"},
        {L::Hp, "font 12", "\x1B(0U\x1B(s1P\x1B(s12V\x1B(s1S\x1B(s0B\x1B(s5T", "Times 12.0 h100 p0.00 r0.0 -I- dy12.0 AB"},
        {L::Hp, "font 7 after font 9",
         "\x1B(0U\x1B(s1P\x1B(s14V\x1B(s0S\x1B(s3B\x1B(s5T"
         "\x1B(8U\x1B&l6D\x1B&k0S\x1B(s10H\x1B(s0P\x1B(s12V\x1B(s0S\x1B(s0B\x1B(s3T",
         "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Hp, "combined parameters", "\x1B(s1p10v3b4T", "Helvetica 10.0 h100 p0.00 r0.0 B-- dy12.0 AB"},
        {L::Hp, "fixed pitch", "\x1B(s16.66H", "Courier 7.2 h100 p16.66 r0.0 --- dy12.0 AB"},
        {L::Hp, "raster data skipped", "\x1B*b3Wxyz", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Hp, "transparent data printed", "\x1B&p2Xhi", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AhiB"},
        {L::Hp, "unknown command", "\x1B&u600D", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 AB"},
        {L::Hp, "reset ejects the page", "\x1B(s3B\x1B" "E", "Courier 12.0 h100 p10.00 r0.0 --- dy12.0 B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(printer_language_name(c.language)) + ": " + c.what);
        EXPECT_EQ(effect(c.language, c.bytes), c.expected);
    }
}

// The interpreter knows the driver's control strings from the driver's own table: every one of
// them does what its name says on every type.
TEST(VirtualPrinter, EveryDriverStringHasItsEffect) {
    for (L language : {L::Ibm, L::Epson, L::Hp}) {
        const PrinterCodes& pc = prn_codes_for(language);
        SCOPED_TRACE(printer_language_name(language));
        // Letter quality is compared with an empty sequence, so it must change neither the look
        // nor the spacing.
        EXPECT_EQ(effect(language, pc.lq_on + pc.lq_off), effect(language, ""));
        EXPECT_NE(effect(language, pc.cond_on).find("p1"), std::string::npos);
        EXPECT_EQ(effect(language, pc.cond_on + pc.cond_off), effect(language, ""));
        EXPECT_EQ(effect(language, pc.cond_lpi8 + pc.norm_lpi6), effect(language, ""));
        // The spacing of 8 lines per inch is 72 / 8 = 9 points on each type, although the control
        // strings differ.
        EXPECT_NE(effect(language, pc.lpi8).find("dy9.0"), std::string::npos);
        EXPECT_NE(effect(language, pc.ul_on).find("--U"), std::string::npos);
        EXPECT_NE(effect(language, pc.bold_on).find("B--"), std::string::npos);
        // The pairs are joined in one stream, so a single off string that fails to undo its
        // partner makes the result differ from plain text.
        EXPECT_EQ(effect(language, pc.bold_on + pc.bold_off + pc.ul_on + pc.ul_off + pc.sub_on + pc.script_off),
                  effect(language, ""));
        // The string may be empty for a type; the text would then stay upright and the search for
        // the italic mark would fail. The comparison below holds for empty strings too.
        if (!pc.ital_on.empty()) {
            EXPECT_NE(effect(language, pc.ital_on).find("-I-"), std::string::npos);
        }
        EXPECT_EQ(effect(language, pc.ital_on + pc.ital_off), effect(language, ""));
        // The stream holds two control strings with an x between them, so a count of 1 would mean
        // that text stops the scan or that one string is not recognised.
        EXPECT_GT(count_driver_sequences(language, pc.bold_on + "x" + pc.ul_on), 1);
    }
    // Fonts differ in face and size, so only the survival of the text is asked for: B and C must
    // both still print after each font string.
    for (const std::string& font : prn_hp_font_table())
        EXPECT_EQ(effect(L::Hp, font).find("B or C missing"), std::string::npos);
}

TEST(VirtualPrinter, LineEndsFormFeedsAndPages) {
    struct Case {
        L language;
        const char* what;
        std::string bytes;
        // The positions follow from the cell: 80 columns of 7.2 points are 576, centred on 612
        // they start at x 18. A tab leads to column 8, at 18 + 8 * 7.2 = 75.60, and after a
        // backspace the next character prints there again. A page without runs is dumped as its
        // heading alone, and a stream that marks no paper gives an empty string.
        std::string expected;
    } cases[] = {
        {L::Epson, "CR overprints the line", "abc\rx_z",
         "page 1\n  y  43.00 x  18.00 w  21.60 Courier 12.0 h100 p10.00 r0.0 --- \"abc\"\n"
         "  y  43.00 x  18.00 w  21.60 Courier 12.0 h100 p10.00 r0.0 --- \"x_z\"\n"},
        {L::Epson, "LF alone keeps the column", "ab\ncd",
         "page 1\n  y  43.00 x  18.00 w  14.40 Courier 12.0 h100 p10.00 r0.0 --- \"ab\"\n"
         "  y  55.00 x  32.40 w  14.40 Courier 12.0 h100 p10.00 r0.0 --- \"cd\"\n"},
        {L::Epson, "tab and backspace", "a\tb\bc",
         "page 1\n  y  43.00 x  18.00 w   7.20 Courier 12.0 h100 p10.00 r0.0 --- \"a\"\n"
         "  y  43.00 x  75.60 w   7.20 Courier 12.0 h100 p10.00 r0.0 --- \"b\"\n"
         "  y  43.00 x  75.60 w   7.20 Courier 12.0 h100 p10.00 r0.0 --- \"c\"\n"},
        {L::Epson, "form feed: the next form; the last one leaves no blank page", "a\r\n\fb\f",
         "page 1\n  y  43.00 x  18.00 w   7.20 Courier 12.0 h100 p10.00 r0.0 --- \"a\"\n"
         "page 2\n  y  43.00 x  18.00 w   7.20 Courier 12.0 h100 p10.00 r0.0 --- \"b\"\n"},
        {L::Epson, "a blank page between printed ones stays", "a\f\fb",
         "page 1\n  y  43.00 x  18.00 w   7.20 Courier 12.0 h100 p10.00 r0.0 --- \"a\"\n"
         "page 2\n"
         "page 3\n  y  43.00 x  18.00 w   7.20 Courier 12.0 h100 p10.00 r0.0 --- \"b\"\n"},
        {L::Epson, "underlined blanks show, plain blanks are nothing", "\x1B-1   \x1B-0   \r\n",
         "page 1\n  y  43.00 x  18.00 w  21.60 Courier 12.0 h100 p10.00 r0.0 --U \"   \"\n"},
        {L::Epson, "a full line goes on on the next", std::string(80, 'x') + "yz",
         "page 1\n  y  43.00 x  18.00 w 576.00 Courier 12.0 h100 p10.00 r0.0 --- \"" + std::string(80, 'x') +
             "\"\n  y  55.00 x  18.00 w  14.40 Courier 12.0 h100 p10.00 r0.0 --- \"yz\"\n"},
        {L::Hp, "past the right margin nothing prints", std::string(80, 'x') + "yz",
         "page 1\n  y  45.00 x  18.00 w 576.00 Courier 12.0 h100 p10.00 r0.0 --- \"" + std::string(80, 'x') + "\"\n"},
        {L::Hp, "form feed", "a\r\n\fb\f",
         "page 1\n  y  45.00 x  18.00 w   7.20 Courier 12.0 h100 p10.00 r0.0 --- \"a\"\n"
         "page 2\n  y  45.00 x  18.00 w   7.20 Courier 12.0 h100 p10.00 r0.0 --- \"b\"\n"},
        {L::Ibm, "PC characters", "Jos\x82 \xB3\xC4\xDB",
         "page 1\n  y  43.00 x  18.00 w  57.60 Courier 12.0 h100 p10.00 r0.0 --- \"Jos\\xE9 |-#\"\n"},
        {L::Epson, "nothing on paper", "\r\x1B-1\x1B-0\r\n\f", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(printer_language_name(c.language)) + ": " + c.what);
        EXPECT_EQ(dump_document(interpret_stream(c.language, c.bytes)), c.expected);
    }
}

// Each line ends in CR and LF, since LF alone would keep the column and every line would start
// further to the right.
std::string lines(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\r\n";
    return s;
}

TEST(VirtualPrinter, OverflowingPagesGoOn) {
    // Continuous stock: 66 lines of 1/6 inch are a form; the lines past the sheet's edge print at
    // the top of the next sheet, where they are on the paper.
    Document dot = interpret_stream(L::Epson, lines(70));
    ASSERT_EQ(dot.pages.size(), 2u);
    EXPECT_EQ(dot.pages[0].runs.back().text, "line 63");
    EXPECT_EQ(dot.pages[1].runs.front().text, "line 64");
    // The paper is continuous, so the position carries over: 799 - 792 = 7.
    EXPECT_NEAR(dot.pages[1].runs.front().y, 7, 0.01);
    // The LaserJet: 60 lines in the text area, then a new page at its top margin.
    Document hp = interpret_stream(L::Hp, lines(61));
    ASSERT_EQ(hp.pages.size(), 2u);
    EXPECT_EQ(hp.pages[0].runs.back().text, "line 60");
    EXPECT_EQ(hp.pages[1].runs.front().text, "line 61");
    EXPECT_NEAR(hp.pages[1].runs.front().y, 45, 0.01);
    // A4: the same line, the paper's own size.
    Document a4 = interpret_stream(L::Hp, "a", Paper::A4);
    EXPECT_NEAR(a4.width, 595.28, 0.01);
    // The 80 columns keep their 576 points and are centred on the narrower sheet, which leaves
    // 9.64 points on each side.
    EXPECT_NEAR(a4.pages[0].runs[0].x, (595.28 - 576) / 2, 0.01);
}

// Looks only at the header and the end marker. It shows that a file was finished, not that a
// reader would accept every object in it.
bool valid_pdf(const std::string& pdf) {
    return pdf.rfind("%PDF-", 0) == 0 && pdf.find("%%EOF") != std::string::npos;
}

TEST(VirtualPrinter, HostileStreamsGiveAValidPdf) {
    std::vector<std::string> streams;
    // The fixed seed makes each run produce the same streams, so a failure can be repeated.
    std::mt19937 rng(1997);
    for (int n = 0; n < 60; ++n) {
        std::string s(rng() % 3000, '\0');
        // About a quarter of the bytes are ESC, far more than chance would give, so that the
        // random data often lands inside a command.
        for (char& ch : s) ch = char(rng() % 4 == 0 ? 0x1B : rng() % 256);
        streams.push_back(s);
    }
    // Every driver string and some counted commands cut short, at every length.
    std::vector<std::string> whole;
    for (L type : {L::Ibm, L::Epson, L::Hp}) {
        const PrinterCodes& pc = prn_codes_for(type);
        for (const std::string* s : {&pc.cond_lpi8, &pc.ul_on, &pc.ul_off, &pc.ital_on, &pc.sub_on, &pc.bold_off})
            whole.push_back(*s);
    }
    for (const std::string& font : prn_hp_font_table()) whole.push_back(font);
    // These commands announce far more data than follows, carry numbers out of range or stop
    // before their terminator. The first one declares 0xFFFF columns and supplies none.
    for (const char* s : {"\x1BK\xFF\xFF", "\x1B*\x21\xFF\xFF", "\x1B" "D\x01\x02", "\x1B" "C", "\x1B*b99999W",
                          "\x1B&p99999X", "\x1B(s-99999.999999999999999999999999999999999999V", "\x1B&a-99999C"})
        whole.push_back(s);
    // Both ends of the range are included, so a string of 5 bytes gives 6 streams, from nothing to
    // the whole. The x in front makes sure that something has been printed before the broken
    // command.
    for (const std::string& s : whole)
        for (std::size_t len = 0; len <= s.size(); ++len) streams.push_back("x" + s.substr(0, len));
    // Each stream goes to each language, so the control strings of one type also arrive at the
    // others as foreign data.
    for (L language : {L::Ibm, L::Epson, L::Hp}) {
        for (const std::string& s : streams) {
            Document doc = interpret_stream(language, s);
            std::string pdf, error;
            // ASSERT ends the test at the first stream that cannot be rendered, as the check below
            // needs the finished text.
            ASSERT_TRUE(pdf_render(doc, pdf, error)) << error;
            ASSERT_TRUE(valid_pdf(pdf));
        }
    }
}

TEST(VirtualPrinter, PdfHasTheFontsAndTheUnderlines) {
    Document doc = interpret_stream(L::Epson, "\x1B" "EBold\x1B" "F plain \x1B-1under\x1B-0 \x1B" "4it\x1B" "5");
    std::string pdf, error;
    // The last argument is false in the two tests that search the PDF for its drawing operators as
    // plain text.
    ASSERT_TRUE(pdf_render(doc, pdf, error, false)) << error;
    EXPECT_NE(pdf.find("/BaseFont /Courier-Bold"), std::string::npos);
    EXPECT_NE(pdf.find("/BaseFont /Courier-Oblique"), std::string::npos);
    // The plain and the underlined text of one font are one run.
    EXPECT_NE(pdf.find("( plain under) Tj"), std::string::npos);
    // One underline: a stroked line under the 5 characters of "under" at 10 cpi (36 points).
    std::size_t stroke = pdf.find(" l\nS");
    ASSERT_NE(stroke, std::string::npos);
    // The second search starts one past the first match and must find nothing, which proves that
    // there is exactly one stroke.
    EXPECT_EQ(pdf.find(" l\nS", stroke + 1), std::string::npos);
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A page is one text object; the font, the scaling and the rise are set where they change only.
TEST(VirtualPrinter, PdfSetsTheTextStateOnlyWhereItChanges) {
    const PrinterCodes& pc = prn_codes_for(L::Epson);
    // Each change of style is made and undone within a line, and the first two lines share one
    // style. The counts below hold for this stream only, so an added sequence means counting
    // again.
    Document doc = interpret_stream(L::Epson, "one\r\ntwo\r\n" + pc.cond_on + "cond" + pc.cond_off + " three\r\n" +
                                                  pc.sub_on + "sub" + pc.script_off + " four\r\n");
    std::string pdf, error;
    ASSERT_TRUE(pdf_render(doc, pdf, error, false)) << error;
    EXPECT_EQ(occurrences(pdf, "BT\n"), 1u);
    // The sizes set are 12, 8 and 12 points; condensed text keeps 12 and needs no new font.
    EXPECT_EQ(occurrences(pdf, " Tf\n"), 3u);  // Courier 12, the subscript's smaller size, Courier 12 again
    // The scale goes to 58 percent and back to 100, then to 150 for the small subscript type and
    // back to 100.
    EXPECT_EQ(occurrences(pdf, " Tz\n"), 4u);  // condensed, normal; the subscript's cell, normal
    EXPECT_EQ(occurrences(pdf, " Ts\n"), 2u);  // down for the subscript, back
    for (const char* text : {"(one) Tj", "(two) Tj", "(cond) Tj", "( three) Tj", "(sub) Tj", "( four) Tj"})
        EXPECT_NE(pdf.find(text), std::string::npos) << text;
}


std::vector<const char*> args(std::initializer_list<const char*> list) { return std::vector<const char*>(list); }

// The vector is taken by value, so putting the program name in front does not alter the caller's
// table row.
int run_prn2pdf(std::vector<const char*> a) {
    a.insert(a.begin(), "prn2pdf");
    // The cast only satisfies the signature of a main function. The strings are literals, so
    // prn2pdf_main must not write to them.
    return prn2pdf_main(int(a.size()), const_cast<char**>(a.data()));
}

TEST(Prn2Pdf, WritesASearchablePdf) {
    if (!have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    TempDir dir;
    // The leading CR, the pitch changes and the underline sequences must leave no trace in the
    // extracted text. Blanks around them are reduced to one, as the expected string shows.
    dir.write("LPT1.PRN", "\r Form 1042-S \x0F condensed \x12 normal\r\n\x1B-1  1234.50\x1B-0\r\n\f");
    ASSERT_EQ(run_prn2pdf({"--type", "ibm", "LPT1.PRN", "out.pdf"}), 0);
    EXPECT_EQ(pdf_text("out.pdf"), "Form 1042-S condensed normal\n 1234.50\n\f");
}

TEST(Prn2Pdf, BadInputIsRefusedAndNothingHalfWritten) {
    TempDir dir;
    // The two streams carry the control strings of different types, so each is right for one
    // --type and has to be refused for the other.
    const std::string hp = prn_codes_for(L::Hp).bold_on + "Form" + prn_codes_for(L::Hp).bold_off + "\r\n";
    const std::string epson = prn_codes_for(L::Epson).bold_on + "Form\r\n";
    dir.write("hp.prn", hp);
    dir.write("epson.prn", epson);
    // A lone carriage return prints nothing, so there is no page to write and the file counts as
    // empty.
    dir.write("empty.prn", "\r");
    struct Case {
        std::vector<const char*> argv;
        // Status 1 is for input or output that cannot be handled, 2 for a wrong command line such
        // as an unknown type or a missing output name.
        int status;
    } cases[] = {
        {args({"missing.prn", "out.pdf"}), 1},
        {args({"epson.prn", "no/such/dir/out.pdf"}), 1},
        {args({"--type", "epson", "hp.prn", "out.pdf"}), 1},
        {args({"--type", "hp", "epson.prn", "out.pdf"}), 1},
        {args({"hp.prn", "out.pdf"}), 1},  // no "wdprnt": the driver's Epson codes
        {args({"empty.prn", "out.pdf"}), 1},
        {args({"--type", "laser", "hp.prn", "out.pdf"}), 2},
        {args({"hp.prn"}), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv[c.argv.size() - 1]);
        EXPECT_EQ(run_prn2pdf(c.argv), c.status);
        // Checked after each row, because the rows share one directory and a file left by one
        // would hide what the next one does.
        EXPECT_FALSE(dir.exists("out.pdf"));
    }
    // "wdprnt" naming the LaserJet makes the HP stream right.
    dir.write("wdprnt", std::string("\0\0\0\0\1\0\0\0", 8));
    // The very arguments that failed in the table now succeed, so the type is taken from the file
    // when --type is absent.
    EXPECT_EQ(run_prn2pdf({"hp.prn", "out.pdf"}), 0);
    EXPECT_TRUE(valid_pdf(dir.read("out.pdf")));
    // Only the PDF: no temporary file left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) files += entry.is_regular_file();
    // The five are hp.prn, epson.prn, empty.prn, wdprnt and out.pdf. A test file added above has
    // to be counted here as well.
    EXPECT_EQ(files, 5);
}

// With %n in the path, each occurrence is replaced by the number. Without it, "-" and the number
// go before the extension, which is looked for in the last component only: "a.b/forms" becomes
// "a.b/forms-1".
TEST(PdfSink, JobNames) {
    struct Case {
        const char* path;
        int n;
        const char* name;
    } cases[] = {
        {"forms.pdf", 1, "forms-1.pdf"},    {"forms.pdf", 12, "forms-12.pdf"}, {"out/job%n.pdf", 3, "out/job3.pdf"},
        {"forms", 2, "forms-2"},            {"a.b/forms", 1, "a.b/forms-1"},   {"%n-%n.pdf", 4, "4-4.pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(pdf_job_name(c.path, c.n), c.name) << c.path;
}

TEST(PdfSink, EachJobBecomesOnePdf) {
    TempDir dir;
    setenv("TALVO_LPT1", "pdf:forms.pdf", 1);
    vprint_register_pdf_sink();
    // The name of job 1 is already taken, so numbering has to move on to 2, and this text must
    // still be there at the end.
    dir.write("forms-1.pdf", "an earlier run's job");
    // Goes through the port as a print command would: ask for the status, write, then end the job.
    // Ending the job is what separates one PDF from the next.
    auto job = [](const std::string& bytes) {
        EXPECT_EQ(printer_port_status(0, PrinterLanguage::Hp), 0);
        printer_port_write(0, bytes.data(), bytes.size());
        printer_port_end_job(0);
    };
    job("\rfirst\r\n\f");
    job("\r");  // a ready check alone: no paper, no file
    // Set between two jobs, to show that the paper is read for each job and not once at
    // registration.
    setenv("TALVO_PDF_PAPER", "A4", 1);
    job("\rsecond\r\n\fthird\r\n\f");
    // The port is closed before the sink is removed, so a job still open could reach it. Sink and
    // variables belong to the whole process and would otherwise affect later tests.
    printer_port_close_all();
    printer_port_set_pdf_sink(nullptr);
    unsetenv("TALVO_LPT1");
    unsetenv("TALVO_PDF_PAPER");
    EXPECT_NE(dir.read("forms-2.pdf").find("/MediaBox [ 0 0 612 792 ]"), std::string::npos);
    // The job without paper used up no number, so the job after it is forms-3.pdf, and it alone
    // has the A4 width.
    EXPECT_NE(dir.read("forms-3.pdf").find("/MediaBox [ 0 0 595.28"), std::string::npos);
    EXPECT_EQ(dir.read("forms-1.pdf"), "an earlier run's job");
    EXPECT_TRUE(valid_pdf(dir.read("forms-2.pdf")));
    EXPECT_TRUE(valid_pdf(dir.read("forms-3.pdf")));
    EXPECT_FALSE(dir.exists("forms-4.pdf"));
    if (have_pdftotext()) {
        // The form feed inside the job separates pages and not files, so both words are in one
        // PDF.
        EXPECT_EQ(pdf_text("forms-3.pdf"), "second\n\fthird\n\f");
    }
}

}  // namespace
