// The filing-information record as bytes, and its file <name>.ad3.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mag/maginfo.h"
#include "test_support.h"

namespace {

// Every slot of a record, at the offset the file gives it: one table for the layout test.
struct SlotAt {
    // The file offset is written by hand in the table while the size comes from the declared
    // field. The accessor is a plain function pointer returning char*, so fields of different
    // array lengths fit in one table.
    std::size_t offset, size;
    char* (*slot)(MagInfo&);
};
#define SLOT(off, field) {off, sizeof(MagInfo::field), [](MagInfo& m) { return m.field; }}
const SlotAt kSlots[] = {
    SLOT(0, payer_name_control), SLOT(5, tcc), SLOT(11, foreign_corp_x), SLOT(13, bureau_involved_x),
    SLOT(15, service_bureau_x), SLOT(17, transfer_agent_x), SLOT(19, other_transmitter_x),
    SLOT(21, tx_agent_name), SLOT(62, tx_agent_business), SLOT(143, transmitter_name),
    SLOT(184, tx_agent_street), SLOT(200, tx_agent_city), SLOT(215, tx_agent_state), SLOT(218, tx_agent_zip),
    SLOT(228, tx_agent_idn), SLOT(1185, cap_144m_x), SLOT(1187, cap_12m_x), SLOT(1189, cap_360k_x),
    SLOT(1191, cap_hd_x), SLOT(1193, contact_name), SLOT(1224, phone_area), SLOT(1228, phone_number),
    SLOT(1236, return_name), SLOT(1267, return_street), SLOT(1283, return_city), SLOT(1298, return_state),
    SLOT(1301, return_zip), SLOT(1311, bbs_file_name), SLOT(1324, original_x), SLOT(1326, replacement_x),
    SLOT(1328, correction_x), SLOT(1330, test_x), SLOT(1332, track18_x), SLOT(1334, track36_x),
    SLOT(1336, protocol3780_x), SLOT(1338, irp_bbs_x),
};
#undef SLOT

TEST(MagInfo, EverySlotAtItsOffset) {
    // The 945 are the 105 payer slots of 9 bytes, which start at 240 and end just before 1185,
    // where the next field of the table begins.
    std::size_t covered = 21 + 945;  // the reserved bytes and the payer slots, checked below
    for (const SlotAt& s : kSlots) {
        MagInfo m{};
        // Only the slot is filled, in an otherwise zeroed record, so the scan below catches a
        // field that starts early, ends late or overlaps its neighbour.
        std::memset(s.slot(m), 'A', s.size);
        const auto* b = reinterpret_cast<const unsigned char*>(&m);
        for (std::size_t i = 0; i < sizeof m; ++i)
            ASSERT_EQ(b[i], i >= s.offset && i < s.offset + s.size ? 'A' : 0) << "slot at " << s.offset << ", byte " << i;
        covered += s.size;
    }
    // A field left out of the table, or padding put in by the compiler, makes the sum differ from
    // the record's size.
    EXPECT_EQ(covered, sizeof(MagInfo));
    MagInfo m{};
    std::strcpy(m.payer_files[104], "LAST");
    // Slot 104 starts at 240 + 936 = 1176. Five bytes are compared so that the closing NUL counts
    // too.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&m) + 240 + 9 * 104, "LAST", 5), 0);
}

TEST(MagInfo, FileRoundTripKeepsEveryByte) {
    TempDir dir;
    std::string bytes(1340, '\0');
    // Since 7 is odd, the pattern runs through all 256 byte values, zero among them (219 * 7 + 3 =
    // 1536), so a copy that stops at a NUL fails.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + 3);  // no NULs where expected
    dir.write("ACME.ad3", bytes);
    MagInfo m{};
    ASSERT_TRUE(load_maginfo("ACME.ad3", m));
    ASSERT_TRUE(save_maginfo("COPY.ad3", m));
    EXPECT_EQ(dir.read("COPY.ad3"), bytes);  // the reserved bytes included
}

TEST(MagInfo, ShortAndLongFilesAndMissingFile) {
    TempDir dir;
    MagInfo m{};
    std::memset(&m, 'z', sizeof m);
    EXPECT_FALSE(load_maginfo("NONE.ad3", m));
    EXPECT_EQ(m.tcc[0], 'z');
    dir.write("SHORT.ad3", "ABCD");
    // Success means the file could be read, not that it filled the record.
    ASSERT_TRUE(load_maginfo("SHORT.ad3", m));
    EXPECT_EQ(std::string(m.payer_name_control, 5), "ABCDz");  // only the leading part is replaced
    dir.write("LONG.ad3", std::string(5000, 'Q'));
    ASSERT_TRUE(load_maginfo("LONG.ad3", m));
    // Saving over the 5000-byte file must also shorten it: 1340 bytes remain, with no old tail
    // behind them.
    ASSERT_TRUE(save_maginfo("LONG.ad3", m));
    EXPECT_EQ(dir.read("LONG.ad3"), std::string(1340, 'Q'));
}

TEST(MagInfo, PayerSlotsNameOnlyBaseNames) {
    MagInfo m{};
    struct Case {
        const char* text;
        bool usable;
    } cases[] = {{"ACME", true}, {"", false}, {"________", false}, {"../x", false},
                 {"/etc/pa", false}, {"A B", false}, {"ok.H9", true}};
    for (const Case& c : cases) {
        // The texts must fit a slot of 9 bytes with their NUL; the eight underscores just do.
        std::strcpy(m.payer_files[3], c.text);
        std::string name;
        EXPECT_EQ(payer_slot_file(m, 3, name), c.usable) << c.text;
    }
    std::memset(m.payer_files[5], 'W', 9);  // no NUL: the text stops at the slot's end
    EXPECT_EQ(payer_slot_text(m, 5), "WWWWWWWWW");
}

}  // namespace
