/*
 * Prints the transmittal of the context's last filing run: a Form 4804 page, then Form 4802 pages
 * when there are more than four payers. The fixed text, printer codes and data fields of each form
 * stand in constant tables of print items, whose fields name members of a small struct. The
 * printing functions fill that struct from the filing information and the run's totals, then hand
 * table and struct to print_layout. A zero result from a layout, block or rule stops the rest and
 * is passed up to print_transmittal. The run is only read here, so its summaries and totals have
 * to be complete before printing begins.
 */
#include "mag/transmittal.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string>

#include "returns/checks.h"
#include "mag/filing.h"
#include "mag/filing_run.h"
#include "mag/maginfo.h"
#include "toolkit/print_layout.h"
#include "toolkit/printer.h"

namespace {

// What the head of Form 4804 prints: the filing information and the run's totals.
struct Head4804 {
    // A whole copy, because print_layout takes one data struct per table, and this table mixes
    // filing information with the counts below.
    MagInfo info;
    char tax_year[5];
    char media[11];    // disk number
    char payees[11];   // Q records of the run, right-aligned in 10
};

// What the head of a Form 4802 page prints.
struct Head4802 {
    char tcc[6];
    char page[11];
    char pages[11];
};

// The two payers of a payer block, left and right.
struct PayerPair {
    // Both payers sit in one struct because each printed row crosses the two halves of the page.
    PayerSummary left, right;
};

using P = PrinterCodes;
// Each macro ties a field to its struct, so LEFT(name, 30) becomes PL_FIELD(PayerPair, left.name,
// 30). A table that uses one has to be printed with a pointer to that same struct.
#define F4804(member, width) PL_FIELD(Head4804, member, width)
#define LEFT(member, width) PL_FIELD(PayerPair, left.member, width)
#define RIGHT(member, width) PL_FIELD(PayerPair, right.member, width)

constexpr const char* kDoubleRule = " ==============================================================================";
constexpr const char* kSingleRule = " -------------------------------------||---------------------------------------";

// Form 4804, lines 1 to 27: the heading, items 1 to 9 and the introduction of item 10.
constexpr PrintItem kHead4804[] = {
    pl_send(&P::bold_on),
    pl_text(" Form 4804  TRANSMITTAL OF INFORMATION RETURNS  |IRS Use Only |OMB No 1545-0367"), pl_end(),
    pl_text("           REPORTED MAGNETICALLY/ELECTRONICALLY |             |Expires:"), pl_end(),
    pl_send(&P::bold_off),
    pl_text("                                                |             |04-30-97"), pl_end(),
    pl_text("                                                |             |"), pl_end(),
    pl_text("                                                |             |"), pl_end(),
    pl_text(kDoubleRule), pl_end(),
    pl_end(),
    pl_text(" 1. Type of files represented   2. Media transmitted    3. Transmitter control"), pl_end(),
    pl_text("    by this transmittal            for tax year            code assigned by IRS"), pl_end(),
    pl_text("    ["), F4804(info.original_x, 1), pl_text("]Original  ["), F4804(info.replacement_x, 1),
    pl_text("]Replacement          "), F4804(tax_year, 4), pl_text("                   "), F4804(info.tcc, 5), pl_end(),
    pl_text("    ["), F4804(info.correction_x, 1), pl_text("]Correction["), F4804(info.test_x, 1), pl_text("]Test"),
    pl_end(),
    pl_end(),
    pl_text(" 4. Name of transmitter "), F4804(info.transmitter_name, 50), pl_end(),
    pl_text(" 5. Name of person to contact regarding magnetic/electronic files"), pl_end(),
    pl_text("    "), F4804(info.contact_name, 30), pl_text("Phone: ("), F4804(info.phone_area, 3), pl_text(")"),
    F4804(info.phone_number, 7), pl_end(),
    pl_text(" 6. Name/address of person/company to whom problem files are to be returned:"), pl_end(),
    pl_text("    "), F4804(info.return_name, 30), pl_text(" "), F4804(info.return_street, 15), pl_text(" "),
    F4804(info.return_city, 14), pl_text(" "), F4804(info.return_state, 2), pl_text(" "), F4804(info.return_zip, 9),
    pl_end(),
    pl_text(" 7. Cartridge filers only    ["), F4804(info.track36_x, 1), pl_text("]36 track           ["),
    F4804(info.track18_x, 1), pl_text("]18 track"), pl_end(),
    pl_text(" 7a Electronic filers only   ["), F4804(info.protocol3780_x, 1), pl_text("]3780 Protocols     ["),
    F4804(info.irp_bbs_x, 1), pl_text("]IRP-BBS"), pl_end(),
    pl_text("    IRP-BBS filename "), F4804(info.bbs_file_name, 12), pl_text(" 8. Total no of media in shipment "),
    F4804(media, 10), pl_end(),
    pl_text(" 9. Combined total number of Payee records reported "), F4804(payees, 10), pl_end(),
    pl_text(kDoubleRule), pl_end(),
    pl_end(),
    pl_text(" 10 Please use this section to report information for up to four types of"), pl_end(),
    pl_text("    returns and/or payers.  If additional space is needed, please use Form 4802"), pl_end(),
    pl_end(),
    pl_text(kDoubleRule), pl_end(),
};

// Form 4804, lines 47 to 57: the affidavit.
constexpr PrintItem kTail4804[] = {
    pl_text(kDoubleRule), pl_end(),
    pl_end(),
    pl_end(),
    pl_send(&P::bold_on),
    pl_text("                                  Affidavit"), pl_end(),
    pl_send(&P::bold_off),
    pl_text(" Under penalties of perjury, I declare that I have examined this transmittal,"), pl_end(),
    pl_text(" including accompanying documents, and, to the best of my knowledge and belief,"), pl_end(),
    pl_text(" it is correct and complete."), pl_end(),
    pl_end(),
    pl_text(" Signature                                   Title                 Date"), pl_end(),
    pl_end(),
    pl_text(" __________________________________________  ____________________  ____________"), pl_end(),
};

// Form 4802: the heading up to the transmitter line.
constexpr PrintItem kHead4802[] = {
    pl_send(&P::bold_on),
    pl_text(" Form 4802          TRANSMITTAL OF INFORMATION RETURNS REPORTED"), pl_end(),
    pl_text("               MAGNETICALLY/ELECTRONICALLY (Continuation)"), pl_end(),
    pl_send(&P::bold_off),
    pl_end(), pl_end(), pl_end(), pl_end(), pl_end(),
    pl_text(kDoubleRule), pl_end(),
    pl_end(),
    pl_text(" Transmitter Control Code "), PL_FIELD(Head4802, tcc, 5),
    pl_text("                                Page "), PL_FIELD(Head4802, page, 3), pl_text("of "),
    PL_FIELD(Head4802, pages, 3), pl_end(),
    pl_end(),
    pl_text(kDoubleRule), pl_end(),
};

// A payer block: line 1, then its numbered heading (line 2), the names and addresses (lines 3 to
// 6), the IDN line with the type of return (line 7) and the counts (lines 8 and 9).
constexpr PrintItem kBlockTop[] = {pl_text("                                      ||"), pl_end()};

// Each half row before the bars is 38 columns wide, so that the bars line up with those of the
// rule. The first row has 1 + 30 + 7, the second 1 + 13 + 1 + 13 + 10, the third 1 + 2 + 1 + 9 +
// 25. A change to a field's width has to be taken out of the blanks beside it.
constexpr PrintItem kBlockAddress[] = {
    pl_text(" "), LEFT(name, 30), pl_text("       ||      "), RIGHT(name, 30), pl_end(),
    pl_text(" "), LEFT(street, 13), pl_text(" "), LEFT(city, 13), pl_text("          ||      "), RIGHT(street, 13),
    pl_text(" "), RIGHT(city, 13), pl_end(),
    pl_text(" "), LEFT(state, 2), pl_text(" "), LEFT(zip, 9), pl_text("                         ||      "),
    RIGHT(state, 2), pl_text(" "), RIGHT(zip, 9), pl_end(),
    pl_text(" Employer IDN      Type of return     ||      Employer IDN      Type of return"), pl_end(),
};

// The type of return is fixed text inside the row, so each kind of block gets its own copy of the
// line. The type has to be six characters long to keep the bars in place: 1 + 11 + 14 + 6 + 6 is
// 38. The array size is the exact number of items; more would not compile, and fewer would leave
// empty items at the end.
constexpr std::array<PrintItem, 13> idn_line(const char* left_type, const char* right_type) {
    return {pl_text(" "), LEFT(idn, 11), pl_text("              "), pl_code(&P::ul_on), pl_text(left_type),
            pl_code(&P::ul_off), pl_text("      ||      "), RIGHT(idn, 11), pl_text("              "),
            pl_code(&P::ul_on), pl_text(right_type), pl_code(&P::ul_off), pl_end()};
}

constexpr PrintItem kBlockCounts[] = {
    pl_text(" Total payee records    "), LEFT(payee_count, 10), pl_text("    ||      Total payee records    "),
    RIGHT(payee_count, 10), pl_end(),
    pl_text(" Transmitter's media no "), pl_text("__________"), pl_text("    ||      Transmitter's media no "),
    pl_text("__________"), pl_end(),
};

// The two headings of line 2 and the types of return of line 7 for each kind of block.
struct BlockKind {
    const char* heading;
    std::array<PrintItem, 13> idn;
};
// Both blocks of Form 4804 use this one kind, since their headings carry no numbers.
constexpr BlockKind kBlock4804 = {" Name and address of payer            ||      Name and address of payer",
                              idn_line("1042-S", "1042-S")};
// Indexed by the block's place on the page, from 0 at the top, so the order here has to follow the
// printed numbers.
constexpr BlockKind kBlocks4802[4] = {
    {" 1. Name and address of payer         ||      2. Name and address of payer", idn_line("1042-S", "1042-s")},
    {" 3. Name and address of payer         ||      4. Name and address of payer", idn_line("1042-s", "1042-s")},
    {" 5. Name and address of payer         ||      6. Name and address of payer", idn_line("1042-s", "1042-s")},
    {" 7. Name and address of payer         ||      8. Name and address of payer", idn_line("1042-S", "1042-S")},
};

#undef F4804
#undef LEFT
#undef RIGHT

// Summary i of the run; an entry never filled (or beyond the table) prints as blanks.
PayerSummary summary(const FilingRun& run, int i) {
    // All three limits count: file_payer keeps raising summary_count after the table is full, so
    // the count alone does not keep the index inside the array.
    if (i < 0 || i >= kMaxPayerSummaries || i >= run.summary_count) return PayerSummary{};
    return run.summaries[i];
}

// left is the index of the left payer, and the right one is the next. With five payers the first
// block of page 2 takes summaries 4 and 5, and 5 prints as blanks. The parts are joined with &&,
// so the first zero result skips the rest of the block.
int print_block(const FilingRun& run, const BlockKind& kind, int left) {
    PayerPair pair{summary(run, left), summary(run, left + 1)};
    const PrintItem heading[] = {pl_text(kind.heading), pl_end()};
    return print_layout(kBlockTop, &pair) && print_layout(heading, &pair) && print_layout(kBlockAddress, &pair) &&
           print_layout(kind.idn, &pair) && print_layout(kBlockCounts, &pair);
}

int print_rule(const char* rule) {
    const PrintItem line[] = {pl_text(rule), pl_end()};
    return print_layout(line);
}

// Writes the digits from the left and leaves the rest of the slot zero, so the text is always
// terminated. A number longer than N - 1 characters keeps only its leading ones.
template <std::size_t N>
void put_count(char (&slot)[N], long value) {
    std::memset(slot, 0, N);
    std::string text = std::to_string(value);
    text.copy(slot, N - 1);
}

int print_4804(const MagContext& ctx) {
    const FilingRun& run = ctx.last_run;
    Head4804 head{};
    head.info = ctx.mag.info;
    // Five bytes take the terminating zero along with the four digits.
    std::memcpy(head.tax_year, "1997", 5);
    put_count(head.media, run.disk_number);
    put_count(head.payees, run.total_q_count);
    // Works on the digits already in the slot, so it has to follow put_count.
    right_justify(head.payees);
    // The two blocks start at summaries 0 and 2 and so cover the first four payers, which is why
    // the continuation pages begin at summary 4.
    return print_layout(kHead4804, &head) && print_block(run, kBlock4804, 0) && print_rule(kSingleRule) &&
           print_block(run, kBlock4804, 2) && print_layout(kTail4804);
}

}  // namespace

// Four payers fit on the first page and eight on each further one, a started page counting as
// whole. So 4 payers give 1 page, 5 give 1 + 0 + 1 = 2, 12 give 1 + 1 + 0 = 2 and 13 give 1 + 1 +
// 1 = 3.
int transmittal_pages(int summary_count) {
    int extra = summary_count > 4 ? summary_count - 4 : 0;
    return 1 + extra / 8 + (extra % 8 ? 1 : 0);
}

int print_continuation(const MagContext& ctx, int page, int pages) {
    Head4802 head{};
    std::memcpy(head.tcc, ctx.mag.info.tcc, sizeof head.tcc);
    put_count(head.page, page);
    put_count(head.pages, pages);
    if (!print_layout(kHead4802, &head)) return 0;
    // The summary index of the page's first payer: page 2 starts at 4 and page 3 at 12. The four
    // blocks add 0, 2, 4 and 6, so page 2 covers summaries 4 to 11. The formula holds only for
    // pages from 2 on, as page 1 is Form 4804.
    int first = 8 * page - 12;
    for (int b = 0; b < 4; ++b) {
        if (!print_block(ctx.last_run, kBlocks4802[b], first + 2 * b)) return 0;
        // Single rules part the blocks, and the double rule closes the last one.
        if (!print_rule(b < 3 ? kSingleRule : kDoubleRule)) return 0;
    }
    const PrintItem ff[] = {pl_send(&P::ff)};
    print_layout(ff);
    return 1;
}

int print_transmittal(const MagContext& ctx) {
    // One whole job: it reaches the printer, the spooler or its file when the command ends.
    PrnJob job;
    int pages = transmittal_pages(ctx.last_run.summary_count);
    if (!prn_ready()) return 0;
    if (!print_4804(ctx)) return 0;
    const PrintItem ff[] = {pl_send(&P::ff)};
    print_layout(ff);
    int result = 1;
    // Page 1 is the Form 4804 already printed, so with four payers or fewer this loop does not run
    // and the result stays 1.
    for (int page = 2; page <= pages; ++page) {
        result = print_continuation(ctx, page, pages);
        if (!result) return 0;
    }
    return result;
}
