// The magnetic-media file of whole filing runs, compared byte for byte with the records the layout
// tables describe; the field formats and the record choices on their own.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <filesystem>

#include "mag/filing.h"
#include "mag/filing_run.h"
#include "mag/mag_records.h"
#include "mag/maginfo.h"
#include "mag/run_ui.h"
#include "mag/writer.h"
#include "returns/compute.h"
#include "toolkit/screen.h"
#include "tests/mag_fixture.h"
#include "toolkit/toolkit.h"

namespace {

Record1042S jones_form() {
    Record1042S f = smith_form();
    set(f.recipient_first_name, "Mary");
    set(f.recipient_last_name, "Jones");
    set(f.recipient_idn, "123-45-6789");
    return f;
}

TEST(MagFile, OnePayerWithTwoSingleLineFormsIsTQQWY) {
    MagRun r;
    write_payer(r.dir, "ACME", acme_return(2), {smith_form(), jones_form()});
    EXPECT_EQ(r.run(), 1);
    Rec jones = smith_q().at(113, "123456789").field(139, 35, "JONES,MARY");
    EXPECT_EQ(r.file(), mag_file({acme_t(), smith_q(), jones, acme_w(2)}, "Y001001"));
    EXPECT_EQ(r.ctx.last_run.total_q_count, 2);
    EXPECT_EQ(r.ctx.last_run.summary_count, 1);
    EXPECT_STREQ(r.ctx.last_run.summaries[0].payee_count, "         2");
    EXPECT_STREQ(r.ctx.last_run.summaries[0].name, "Acme Trading Co");
}

// A form whose two lines differ in rate, income code or country is filed as one Q record a line.
TEST(MagFile, TwoLinesFiledApartByRateIncomeCodeOrCountry) {
    struct Case {
        const char* what;
        const char* income2;
        const char* rate2;
        const char* country2;
        Rec line2;
    };
    Rec base2 = smith_q().at(359, "00000100000").at(374, "00000015000");
    const Case cases[] = {
        {"rate", "01", "15", "UK", Rec(base2).at(372, "15")},
        {"income code", "02", "30", "UK", Rec(base2).at(355, "02")},
        {"country code", "01", "30", "FR", Rec(base2).at(137, "FR")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MagRun r;
        Record1042S f = smith_form();
        set(f.line2_income_code, c.income2);
        set(f.line2_gross, "   1000.00");
        set(f.line2_tax_withheld, "    150.00");
        set(f.line2_tax_rate, c.rate2);
        set(f.line2_exemption_code, "0");
        set(f.line2_country_code, c.country2);
        set(f.total_gross, "   2234.56");
        set(f.total_tax_withheld, "    520.37");
        write_payer(r.dir, "ACME", acme_return(1), {f});
        EXPECT_EQ(r.run(), 1);
        EXPECT_EQ(r.file(), mag_file({acme_t(), smith_q(), c.line2, acme_w(2)}, "Y001001"));
        EXPECT_EQ(r.ctx.last_run.total_q_count, 2);
    }
}

// Amounts in the millions, computed by the preparation program, reach the Q and W records to the
// cent (8930866.28 and 2675899.83 once came out as 8930866.00 and 2675899.75).
TEST(MagFile, MillionsKeepTheirCentsToTheQAndWRecords) {
    MagRun r;
    Record1042S f = smith_form();
    set(f.line1_gross, "1234567.89");
    set(f.line1_tax_withheld, " 370370.37");
    EXPECT_EQ(s1042_lines_recompute(f), "");
    Record1042 payer = acme_return(1);
    set(payer.s1042_gross, "1234567.89");
    set(payer.s1042_tax, " 370370.37");
    set(payer.form1000_gross, "7696298.39");
    set(payer.form1000_tax, "2305529.46");
    EXPECT_EQ(form1042_recompute(payer), "");
    write_payer(r.dir, "ACME", payer, {f});
    EXPECT_EQ(r.run(), 1);
    EXPECT_EQ(r.file(), mag_file({acme_t(), smith_q().at(359, "00123456789").at(374, "00037037037"),
                                  acme_w(1).at(122, "0000893086628").at(135, "0000267589983")},
                                 "Y001001"));
}

TEST(MagFile, TwoAlikeLinesAreOneRecordWithTheTotals) {
    MagRun r;
    Record1042S f = smith_form();
    set(f.line2_income_code, "01");
    set(f.line2_gross, "   1000.00");
    set(f.line2_tax_rate, "30");
    set(f.line2_country_code, "UK");
    set(f.total_gross, "   2234.56");
    write_payer(r.dir, "ACME", acme_return(1), {f});
    EXPECT_EQ(r.run(), 1);
    EXPECT_EQ(r.file(), mag_file({acme_t(), smith_q().at(359, "00000223456"), acme_w(1)}, "Y001001"));
}

TEST(MagFile, NetIncomeOfASingleRecordFollowsIncomeCodes15And16) {
    struct Case {
        const char* code1;
        const char* code2;
        const char* expected;
        const char* line1_net = "    100.00";
    };
    const Case cases[] = {
        {"15", "15", "0000030000"},  // the line-3 total
        {"15", "", "0000010000"},    // line 1's
        {"15", "", "          ", "      0.00"},  // a zero net income is left blank, not zeros
        {"01", "01", "          "},  // none
        {"", "16", "0000020000"},    // line 2's
        {"16", "16", "0000030000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code1) + "/" + c.code2 + " " + c.line1_net);
        MagRun r;
        Record1042S f = smith_form();
        set(f.line1_income_code, c.code1);
        set(f.line2_income_code, c.code2);
        if (!*c.code1) {
            // Line 2 alone carries the form.
            std::memset(f.line1_tax_rate, 0, sizeof f.line1_tax_rate);
            std::memset(f.line1_country_code, 0, sizeof f.line1_country_code);
            set(f.line2_tax_rate, "30");
            set(f.line2_country_code, "UK");
        } else if (*c.code2) {
            set(f.line2_tax_rate, "30");
            set(f.line2_country_code, "UK");
        }
        set(f.line1_net_income, c.line1_net);
        set(f.line2_net_income, "    200.00");
        set(f.total_net_income, "    300.00");
        write_payer(r.dir, "ACME", acme_return(1), {f});
        EXPECT_EQ(r.run(), 1);
        Rec q = smith_q().at(440, c.expected).at(355, *c.code1 ? c.code1 : c.code2);
        EXPECT_EQ(r.file(), mag_file({acme_t(), q, acme_w(1)}, "Y001001"));
    }
}

TEST(MagFile, CorrectionBoxGivesAInEveryQRecord) {
    MagRun r;
    r.ctx.mag.info = valid_info();
    set(r.ctx.mag.info.original_x, "");
    set(r.ctx.mag.info.correction_x, "x");
    write_payer(r.dir, "ACME", acme_return(2), {smith_form(), smith_form()});
    EXPECT_EQ(r.run(), 1);
    Rec q = smith_q().at(371, "A");
    EXPECT_EQ(r.file(), mag_file({acme_t(), q, q, acme_w(2)}, "Y001001"));
}

TEST(MagFile, TwoPayersAndOneWithoutFormsBetweenThem) {
    MagRun r;
    write_payer(r.dir, "ACME", acme_return(1), {smith_form()});
    Record1042 empty = acme_return(0);
    set(empty.agent_name, "Idle Holdings");
    write_payer(r.dir, "IDLE", empty, {});
    Record1042 beta = acme_return(2);
    set(beta.agent_name, "Beta Imports");
    write_payer(r.dir, "BETA", beta, {smith_form(), smith_form()});
    set(r.ctx.mag.info.payer_files[0], "IDLE");
    set(r.ctx.mag.info.payer_files[3], "BETA");  // blank slots between are skipped
    EXPECT_EQ(r.run(), 1);
    EXPECT_EQ(r.file(), mag_file({acme_t(), smith_q(), acme_w(1), acme_t("BETA IMPORTS"), smith_q(), smith_q(),
                                  acme_w(2, "BETA IMPORTS")},
                                 "Y002001"));
    ASSERT_EQ(r.ctx.last_run.summary_count, 3);
    EXPECT_STREQ(r.ctx.last_run.summaries[1].name, "Idle Holdings");
    EXPECT_STREQ(r.ctx.last_run.summaries[1].payee_count, "         0");
    EXPECT_STREQ(r.ctx.last_run.summaries[2].payee_count, "         2");
    EXPECT_EQ(r.ctx.last_run.total_q_count, 3);
}

TEST(MagFile, CurrentFileWithoutReturnGivesAnEmptySummary) {
    MagRun r;
    write_payer(r.dir, "BETA", acme_return(1), {smith_form()});
    set(r.ctx.mag.info.payer_files[0], "BETA");
    EXPECT_EQ(r.run("NOFILE"), 1);
    EXPECT_EQ(r.file(), mag_file({acme_t(), smith_q(), acme_w(1)}, "Y001001"));
    ASSERT_EQ(r.ctx.last_run.summary_count, 2);
    EXPECT_STREQ(r.ctx.last_run.summaries[0].name, "");
    EXPECT_STREQ(r.ctx.last_run.summaries[0].idn, "");
    EXPECT_STREQ(r.ctx.last_run.summaries[0].payee_count, "         0");
}

TEST(MagFile, TransmitterOfTheFilingInformationWhenAKindIsMarked) {
    MagRun r;
    set(r.ctx.mag.info.service_bureau_x, "X");
    set(r.ctx.mag.info.tx_agent_name, "Bureau Services");
    set(r.ctx.mag.info.tx_agent_idn, "98-7654321");
    set(r.ctx.mag.info.tx_agent_street, "5 Elm Rd");
    set(r.ctx.mag.info.tx_agent_city, "Albany");
    set(r.ctx.mag.info.tx_agent_state, "ny");
    set(r.ctx.mag.info.tx_agent_zip, "12207-000");  // as stored
    write_payer(r.dir, "ACME", acme_return(1), {smith_form()});
    EXPECT_EQ(r.run(), 1);
    Rec t = Rec()
                .at(1, "T971 987654321")
                .at(15, "BUREAU SERVICES")
                .at(55, "5 ELM RD")
                .at(95, "ALBANY")
                .at(115, "NY12207-000")
                .at(126, "12ABC");
    EXPECT_EQ(r.file(), mag_file({t, smith_q(), acme_w(1)}, "Y001001"));
}

// The payer files of a run: each payer once however often page 4 names it (in any case, the current
// file included), payers without forms in any place and no stop for them, and a payer file that
// cannot be loaded named in a box and left out while every other payer is filed.
TEST(MagFile, EachPayerFiledOnceAndNoneStopsTheOthers) {
    struct Case {
        const char* what;
        std::vector<const char*> slots;
        const char* unloadable;  // the payer file the box names, if any
        int payers_with_forms;   // ACME first, then BETA
        int summaries;
    };
    const Case cases[] = {
        {"last listed payer without forms", {"BETA", "IDLE"}, nullptr, 2, 3},
        {"payer without forms between", {"IDLE", "BETA"}, nullptr, 2, 3},
        {"listed payer without a return", {"BETA", "NONE"}, "NONE", 2, 2},
        {"a slot naming a path", {"../BETA"}, "../BETA", 1, 1},
        {"the current file and a payer named again", {"acme", "BETA", "ACME", "beta", "Beta"}, nullptr, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MagRun r;
        write_payer(r.dir, "ACME", acme_return(1), {smith_form()});
        write_payer(r.dir, "BETA", acme_return(1), {smith_form()});
        write_payer(r.dir, "IDLE", acme_return(0), {});
        for (std::size_t k = 0; k < c.slots.size(); ++k) set(r.ctx.mag.info.payer_files[k], c.slots[k]);
        EXPECT_EQ(run_filing_with_keys(r.screen, r.ctx, "ACME", c.unloadable ? "A \r  " : "A\r  "), 1);
        EXPECT_EQ(r.shown(std::string("Payer file ") + (c.unloadable ? c.unloadable : "")), c.unloadable != nullptr);
        std::vector<Rec> records;
        for (int p = 0; p < c.payers_with_forms; ++p)
            for (const Rec& rec : {acme_t(), smith_q(), acme_w(1)}) records.push_back(rec);
        EXPECT_EQ(r.file(), mag_file(records, c.payers_with_forms == 2 ? "Y002001" : "Y001001"));
        EXPECT_EQ(r.ctx.last_run.summary_count, c.summaries);
        EXPECT_EQ(r.ctx.last_run.total_q_count, c.payers_with_forms);
        EXPECT_EQ(r.screen.host.keys_left(), 0u);
        EXPECT_EQ(toolkit().video.count, 0);
    }
}

// A run with no forms anywhere ends before the disk is touched, with no message.
TEST(MagFile, RunsThatEndQuietlyAfterSizing) {
    for (const char* slot : {"", "IDLE"}) {
        SCOPED_TRACE(slot);
        MagRun r;
        write_payer(r.dir, "ACME", acme_return(0), {});
        write_payer(r.dir, "IDLE", acme_return(0), {});
        set(r.ctx.mag.info.payer_files[0], slot);
        r.screen.host.type("A");
        EXPECT_EQ(run_filing(r.ctx, "ACME"), 0);
        EXPECT_EQ(r.screen.host.bells, 0);
        EXPECT_EQ(r.screen.host.keys_left(), 0u);
        EXPECT_FALSE(r.dir.exists("A/1042TAX"));
        EXPECT_EQ(toolkit().video.count, 0);
        EXPECT_STREQ(r.ctx.payer.agent_name, "Acme Trading Co") << "the current file's return is back";
    }
}

// A number field that would hold a sign or a letter refuses its form (or its payer's totals) with a
// report that names it, and nothing of it is written.
TEST(MagFile, OnlyDigitsInNumberFields) {
    struct Case {
        const char* what;
        std::function<void(Record1042S&, Record1042&)> breaks;
        const char* report;
        std::size_t records;  // written before the report
    };
    const Case cases[] = {
        {"allowances above gross income",
         [](Record1042S& f, Record1042&) {
             set(f.line1_income_code, "15");
             set(f.line1_gross, "    100.00");
             set(f.line1_allowances, "    150.00");
             set(f.line1_net_income, "    -50.00");
         },
         "Information at recordnumber 2", 2},
        {"a negative line-2 gross of a split form",
         [](Record1042S& f, Record1042&) {
             set(f.line2_income_code, "02");
             set(f.line2_gross, "   -100.00");
             set(f.line2_tax_rate, "15");
             set(f.line2_exemption_code, "0");
             set(f.line2_country_code, "UK");
         },
         "Information at recordnumber 2", 2},
        {"a letter in the state tax", [](Record1042S& f, Record1042&) { set(f.state_tax_withheld, "12a"); },
         "Information at recordnumber 2", 2},
        {"a negative gross on the payer's Form 1042",
         [](Record1042S&, Record1042& r) { set(r.line63a_gross, "  -2469.12"); },
         "INCORRECT AMOUNT", 3},
        {"a total of the payer's Form 1042 that overflowed its field",
         [](Record1042S&, Record1042& r) { set(r.line63a_gross, "*OVERFLOW*"); },
         "INCORRECT AMOUNT", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MagRun r;
        Record1042 payer = acme_return(2);
        Record1042S second = smith_form();
        c.breaks(second, payer);
        write_payer(r.dir, "ACME", payer, {smith_form(), second});
        EXPECT_EQ(r.run(), 0);
        EXPECT_TRUE(r.shown(c.report));
        EXPECT_TRUE(r.shown("INCORRECT AMOUNT"));
        std::string file = r.file();
        EXPECT_EQ(file.size(), c.records * 500);
        for (std::size_t at = 0; at < file.size(); at += 500)
            if (file[at] == 'Q') {
                EXPECT_EQ(mag_number_fault(q_record_layout(), file.substr(at, 500)), 0);
            }
    }
}

// A second run in the same program counts afresh.
TEST(MagFile, SecondRunCountsFromZero) {
    MagRun r;
    write_payer(r.dir, "ACME", acme_return(2), {smith_form(), smith_form()});
    EXPECT_EQ(r.run(), 1);
    EXPECT_EQ(r.run(), 1);
    EXPECT_EQ(r.file(), mag_file({acme_t(), smith_q(), smith_q(), acme_w(2)}, "Y001001"));
    EXPECT_EQ(r.ctx.last_run.total_q_count, 2);
    EXPECT_EQ(r.ctx.last_run.summary_count, 1);
    EXPECT_EQ(r.ctx.last_run.disk_number, 1);
}

TEST(MagFormats, PadBlankAndZeroFill) {
    EXPECT_EQ(pad_blank("Smith", 8), "Smith   ");
    EXPECT_EQ(pad_blank("Smithfield", 5), "Smith");
    EXPECT_EQ(pad_blank("____", 4), "    ");
    EXPECT_EQ(pad_blank("_x", 3), "   ");
    EXPECT_EQ(pad_blank("   ", 2), "  ");
    EXPECT_EQ(pad_blank("a_b", 4), "a_b ");
    struct Case {
        const char* text;
        int width;
        const char* expected;
    };
    const Case cases[] = {
        {"   1234.56", 11, "00000123456"}, {"      0.00", 11, "00000000000"}, {"", 11, "00000000000"},
        // A text that is not a number is kept, never written as 0: the record's digits check refuses it.
        {"abc", 11, "00000000abc"},        {"__________", 3, "000"},          {"12", 3, "012"},
        {"123456", 3, "123"},              {"  10234.00", 13, "0000001023400"}, {" 3070.20", 13, "0000000307020"},
    };
    for (const Case& c : cases) EXPECT_EQ(zero_fill(c.text, c.width), c.expected) << c.text;
}

// Every layout covers positions 1 to 498 exactly once, in order.
TEST(MagFormats, LayoutsTileTheRecord) {
    for (auto layout : {t_record_layout(), q_record_layout(), w_record_layout(), y_record_layout()}) {
        int next = 1;
        for (const MagField& f : layout) {
            EXPECT_EQ(f.pos, next) << "record " << layout[0].constant;
            next = f.pos + f.len;
        }
        EXPECT_EQ(next, kMagRecordLength + 1) << "record " << layout[0].constant;
    }
}

TEST(MagFormats, BuiltRecordIsUpperCaseWithoutControlCharacters) {
    Record1042S f = smith_form();
    set(f.recipient_city, "lon\r\ndon\x1a");
    set(f.recipient_street, "\xff\xfe street");
    MagSource src;
    src.form = &f;
    std::string rec = mag_build(q_record_layout(), src);
    ASSERT_EQ(rec.size(), 500u);
    EXPECT_EQ(rec.substr(498), "\r\n");
    EXPECT_EQ(rec.substr(243, 10), "\xff\xfe STREET ");
    EXPECT_EQ(rec.substr(283, 10), "LON  DON  ");
    EXPECT_EQ(rec.find_first_of("\r\n"), 498u);
}

// Every byte but NUL, in every place of a long field: a to z upper case, control characters and
// DEL blanks, any other itself.
TEST(MagFormats, EveryCharacterOfAFieldAsTheRecordWritesIt) {
    const auto expected = [](unsigned char c) -> char {
        if (c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
        return c < 0x20 || c == 0x7F ? ' ' : char(c);
    };
    // (The text starts with a letter: one starting with an underscore is blank.)
    for (int first = 1; first + 39 <= 256; ++first) {
        Record1042S f = smith_form();
        f.recipient_street[0] = 'a';
        for (int i = 1; i < 40; ++i) f.recipient_street[i] = char(first + i - 1);
        f.recipient_street[40] = '\0';
        MagSource src;
        src.form = &f;
        const std::string rec = mag_build(q_record_layout(), src);
        ASSERT_EQ(rec[243], 'A');
        for (int i = 1; i < 40; ++i)
            ASSERT_EQ(rec[std::size_t(243 + i)], expected((unsigned char)(first + i - 1))) << "byte " << first + i - 1;
    }
}

// A slot read from a file may hold bytes after its NUL: they are not part of its text and never
// reach the record, whatever the field's format.
TEST(MagFormats, BytesAfterASlotsNulStayOutOfTheRecord) {
    Record1042S f = smith_form();
    std::memcpy(f.recipient_city, "AB\0CDEFGHIJ", 11);
    std::memcpy(f.payer_idn, "12\0" "3456789", 10);
    std::memcpy(f.state_tax_withheld, "5\0" "99", 4);
    MagSource src;
    src.form = &f;
    const std::string rec = mag_build(q_record_layout(), src);
    EXPECT_EQ(rec.substr(283, 25), "AB" + std::string(23, ' '));
    EXPECT_EQ(rec.substr(419, 9), "12       ");
    EXPECT_EQ(rec.substr(449, 10), "0000000005");
}

TEST(MagFormats, SplitDecision) {
    Record1042S f = smith_form();
    EXPECT_FALSE(q_needs_split(f));  // line 2 empty
    set(f.line2_tax_rate, "30");
    set(f.line2_income_code, "1");   // the value 1 is the value of "01"
    set(f.line2_country_code, "UK");
    EXPECT_FALSE(q_needs_split(f));
    set(f.line2_country_code, "Uk");
    EXPECT_TRUE(q_needs_split(f));   // the characters differ
    set(f.line2_country_code, "");
    set(f.line2_tax_rate, "15");
    EXPECT_TRUE(q_needs_split(f));
    set(f.line2_tax_rate, "__");
    set(f.line2_income_code, "02");
    EXPECT_TRUE(q_needs_split(f));
}

// The form count is painted for the first form, then no more than every 25 ms of the clock, and
// always for the last; each paint is shown on the terminal.
TEST(MagProgress, FormCountPaintedAtMostEvery25Ms) {
    Screen s;
    FilingProgress p = run_progress_window();
    p.payer_begun("ACME");
    const auto count_shown = [&](const char* n) {
        return s.text().find(std::string("Form 1042-S, form # ") + n) != std::string::npos;
    };
    const int presents = s.host.presents;
    p.form(1, 500);
    EXPECT_TRUE(count_shown("1   of 500"));
    EXPECT_EQ(s.host.presents, presents + 1);
    p.form(2, 500);
    s.host.clock_ms += 24;
    p.form(3, 500);
    EXPECT_TRUE(count_shown("1   of 500"));
    EXPECT_EQ(s.host.presents, presents + 1);
    s.host.clock_ms += 1;
    p.form(4, 500);
    EXPECT_TRUE(count_shown("4   of 500"));
    p.form(5, 500);
    p.form(500, 500);
    EXPECT_TRUE(count_shown("500 of 500"));
    EXPECT_EQ(s.host.presents, presents + 3);
    p.payer_done();
}

}  // namespace
