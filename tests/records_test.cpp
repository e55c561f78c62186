// The records as bytes: what a block write of each record puts where.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>
#include <string>

#include "tests/test_support.h"
#include "returns/checks.h"
#include "returns/records.h"

namespace {

// Copies a record's raw memory into a byte array and checks fixed offsets in it, because a block
// write puts out exactly these bytes: a member that is moved, resized or reordered shows up as a
// wrong offset. The helper at cuts n bytes from an offset and keeps zero bytes, so a terminator
// can be compared too. The last test checks that assigning a fresh PrepRecords leaves nothing of
// the old values.
template <class Record>
std::array<unsigned char, sizeof(Record)> bytes_of(const Record& r) {
    std::array<unsigned char, sizeof(Record)> b;
    std::memcpy(b.data(), &r, sizeof r);
    return b;
}

template <std::size_t N>
std::string at(const std::array<unsigned char, N>& b, std::size_t offset, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(b.data()) + offset, n);
}

TEST(Records, Form1042Layout) {
    Record1042 r{};
    r.form_count = 0x0102;
    set(r.liability[1][0], "    100.00");   // January, period ending on the 15th
    set(r.liability[3][11], "     50.00");  // December, last period
    set(r.month_total[11], "    150.00");
    set(r.line68_overpayment, "      1.00");
    const auto b = bytes_of(r);
    EXPECT_EQ(b[0], 0x02);  // little-endian count
    EXPECT_EQ(b[1], 0x01);
    EXPECT_EQ(at(b, 254 + 132, 11), std::string("    100.00", 11));
    // A row of liability is 12 cells of 11 bytes, 132 in all, so [3][11] starts at 254 + 396 + 121
    // = 771.
    EXPECT_EQ(at(b, 254 + 132 * 3 + 11 * 11, 10), "     50.00");
    EXPECT_EQ(at(b, 826 + 11 * 11, 10), "    150.00");
    EXPECT_EQ(at(b, 1046, 10), "      1.00");
    // The ten characters and terminator that start at 1046 end at 1056, so this byte lies past the
    // field and must be zero.
    EXPECT_EQ(b[1057], 0);
}

TEST(Records, Form1042SAndForm2758Layout) {
    Record1042S s{};
    set(s.line2_country_code, "UK");
    set(s.total_tax_withheld, "     30.00");
    const auto sb = bytes_of(s);
    EXPECT_EQ(at(sb, 100, 3), std::string("UK", 3));
    EXPECT_EQ(at(sb, 550, 11), std::string("     30.00", 11));

    Record2758 f{};
    set(f.reason[2], "late");
    set(f.line1_forms[kBox1042S], "X");
    set(f.line1_forms[kBox1042], "x");
    set(f.line1_forms[kBox8804], "X");
    const auto fb = bytes_of(f);
    EXPECT_EQ(at(fb, 301, 4), "late");
    EXPECT_EQ(fb[409], 'X');
    EXPECT_EQ(fb[447], 'x');
    EXPECT_EQ(fb[449], 'X');
}

TEST(Records, ResetEmptiesEveryRecord) {
    // A program starts a return by giving its records a fresh set: every byte of each is zero.
    PrepRecords rec;
    set(rec.r1042.agent_name, "ACME");
    rec.r1042.form_count = 3;
    set(rec.r1042s.recipient_idn, "234-56-7890");
    set(rec.r2758.item3_no_x, "X");
    rec = PrepRecords{};
    const std::vector<unsigned char> zero(sizeof rec, 0);
    EXPECT_EQ(std::memcmp(&rec, zero.data(), sizeof rec), 0);
}

}  // namespace
