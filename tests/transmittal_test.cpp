// Forms 4804 and 4802 as the printer receives them: whole streams for 1, 5 and 13 payers compared
// with files under tests/golden (shown readable: «» underline, {B} {/B} bold, {FF} form feed; set
// TALVO_UPDATE_GOLDEN=1 to write them anew and read the diff), and lines checked piece by piece.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "mag/filing.h"
#include "mag/filing_run.h"
#include "mag/mag_records.h"
#include "mag/transmittal.h"
#include "platform/printer_port.h"
#include "tests/mag_fixture.h"

namespace {

// The Epson FX stream made readable.
std::string readable(const std::string& bytes) {
    const std::pair<std::string, std::string> codes[] = {
        {"\x1b-1", "«"}, {"\x1b-0", "»"}, {"\x1b" "E", "{B}"}, {"\x1b" "F", "{/B}"}, {"\r\n", "\n"}, {"\f", "{FF}\n"},
        {"\r", "{CR}"}};
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        bool matched = false;
        for (const auto& [code, shown] : codes)
            if (bytes.compare(i, code.size(), code) == 0) {
                out += shown;
                i += code.size();
                matched = true;
                break;
            }
        if (!matched) out += bytes[i++];
    }
    return out;
}

// A field as the driver underlines it.
std::string u(const std::string& padded) { return "\x1b-1" + padded + "\x1b-0"; }

struct Printing {
    TempDir dir;
    Screen screen;
    MagContext ctx;
    Printing() {
        write_epson_config(dir);
        ctx.mag.info = valid_info();
        set(ctx.mag.info.contact_name, "Jane Roe");
        set(ctx.mag.info.phone_area, "617");
        set(ctx.mag.info.phone_number, "5551234");
        set(ctx.mag.info.return_name, "Acme Trading Co");
        set(ctx.mag.info.return_street, "1 Main St");
        set(ctx.mag.info.return_city, "Boston");
        set(ctx.mag.info.return_state, "MA");
        set(ctx.mag.info.return_zip, "02110");
        set(ctx.mag.info.irp_bbs_x, "X");
        set(ctx.mag.info.bbs_file_name, "ACME1042.TXT");
    }
    // n payers named Payer 1, Payer 2 ... with k Q records for payer k.
    void payers(int n) {
        ctx.last_run.disk_number = 1;
        for (int k = 1; k <= n; ++k) {
            Record1042 r = acme_return(1);
            set(r.agent_name, ("Payer " + std::to_string(k) + " Holdings Incorporated Worldwide").c_str());
            set(r.agent_city, ("City " + std::to_string(k)).c_str());
            ctx.last_run.summaries[k - 1] = payer_summary_of(r, k);
            ctx.last_run.total_q_count += k;
        }
        ctx.last_run.summary_count = n;
    }
    // What the printer has received.
    std::string printed() const { return dir.read("LPT1.PRN"); }
};

TEST(Transmittal, PageCount) {
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {4, 1}, {5, 2}, {12, 2}, {13, 3}, {20, 3}, {21, 4}};
    for (auto [payers, pages] : cases) EXPECT_EQ(transmittal_pages(payers), pages) << payers;
}

TEST(Transmittal, GoldenStreams) {
    for (int n : {1, 5, 13}) {
        SCOPED_TRACE(n);
        Printing p;
        p.payers(n);
        EXPECT_EQ(print_transmittal(p.ctx), 1);
        expect_golden("transmittal_" + std::to_string(n) + ".txt", readable(p.printed()));
    }
}

TEST(Transmittal, LinesPieceByPiece) {
    Printing p;
    p.payers(13);
    print_transmittal(p.ctx);
    std::string out = p.printed();
    auto has = [&](const std::string& line) { return out.find("\r\n" + line + "\r\n") != std::string::npos; };
    EXPECT_EQ(out.substr(0, 3), "\r\x1b" "E");
    EXPECT_TRUE(has("    [" + u("X") + "]Original  [" + u(" ") + "]Replacement          " + u("1997") +
                    "                   " + u("12ABC")));
    EXPECT_TRUE(has("    " + u("Jane Roe" + std::string(22, ' ')) + "Phone: (" + u("617") + ")" + u("5551234")));
    EXPECT_TRUE(has("    IRP-BBS filename " + u("ACME1042.TXT") + " 8. Total no of media in shipment " +
                    u("         1")));
    EXPECT_TRUE(has(" 9. Combined total number of Payee records reported " + u("        91")));
    // The fourth payer's city in the city column of the second block, on the right.
    EXPECT_TRUE(has(" " + u("1 Main St    ") + " " + u("City 3       ") + "          ||      " + u("1 Main St    ") +
                    " " + u("City 4       ")));
    EXPECT_TRUE(has(" Transmitter Control Code " + u("12ABC") + "                                Page " + u("2  ") +
                    "of " + u("3  ")));
    EXPECT_TRUE(has(" " + u("12-3456789 ") + "              \x1b-11042-S\x1b-0      ||      " + u("12-3456789 ") +
                    "              \x1b-11042-s\x1b-0"));
    // Names are cut to 30.
    EXPECT_TRUE(has(" " + u("Payer 5 Holdings Incorporated ") + "       ||      " + u("Payer 6 Holdings Incorporated ")));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\f'), 3);
    EXPECT_EQ(out.back(), '\f');
}

TEST(Transmittal, BeforeAnyRunZeroMediaAndRecords) {
    Printing p;
    EXPECT_EQ(print_transmittal(p.ctx), 1);
    std::string out = p.printed();
    EXPECT_NE(out.find(" 8. Total no of media in shipment " + u("         0")), std::string::npos);
    EXPECT_NE(out.find(" 9. Combined total number of Payee records reported " + u("         0")), std::string::npos);
    EXPECT_NE(out.find(" " + u(std::string(30, ' ')) + "       ||      " + u(std::string(30, ' '))), std::string::npos);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\f'), 1);
}

TEST(Transmittal, EscStopsWithoutFormFeed) {
    Printing p;
    p.payers(5);
    p.screen.host.type("x\x1b");  // the ready check polls once; the first line of the form sees Esc
    EXPECT_EQ(print_transmittal(p.ctx), 0);
    std::string out = p.printed();
    EXPECT_EQ(out.find('\f'), std::string::npos);
    EXPECT_LT(out.size(), 200u);
}

// A print command is one whole job: a spooler command gets the end of its input, and so finishes,
// when print_transmittal returns, not at the next print or at the program's end.
TEST(Transmittal, EachPrintIsOneWholeJob) {
    Printing p;
    p.payers(1);
    const std::string out = (p.dir.path / "spooled.txt").string();
    ::setenv("TALVO_LPT1", ("|cat > '" + out + "'; echo done > '" + out + ".end'").c_str(), 1);
    EXPECT_EQ(print_transmittal(p.ctx), 1);
    EXPECT_EQ(p.dir.read("spooled.txt.end"), "done\n");
    std::string printed = p.dir.read("spooled.txt");
    EXPECT_NE(printed.find(" Form 4804  TRANSMITTAL OF INFORMATION RETURNS"), std::string::npos);
    EXPECT_EQ(printed.back(), '\f');
    ::unsetenv("TALVO_LPT1");
    printer_port_close_all();
}

}  // namespace
