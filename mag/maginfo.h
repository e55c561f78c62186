// The filing information of magmedia: the record MagInfo, the content of a <name>.ad3 file, and
// the return the filer has open.
//
// Every field is a NUL-terminated text in a slot of its width plus one byte; an X box is marked when
// its first character is "X" or "x". A field never touched holds nothing or the underscores the form
// editor draws into empty fields; both count as blank. The record is read and written as one block,
// so the struct holds nothing but the slots, in file order.
#pragma once

#include <bit>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/files.h"

constexpr int kPayerSlots = 105;     // further payer files on page 4
constexpr int kPayerSlotsFiled = 104;  // the slots a filing run takes and Alt+L fills
constexpr int kPayerNameWidth = 8;

struct MagInfo {
    char payer_name_control[5];
    char tcc[6];  // Transmitter Control Code assigned by IRS
    char foreign_corp_x[2];
    char bureau_involved_x[2];
    char service_bureau_x[2];
    char transfer_agent_x[2];
    char other_transmitter_x[2];
    char tx_agent_name[41];      // agent or other transmitter ...
    char tx_agent_business[60];
    char reserved[21];           // never read or written by the program; zero in a new record
    char transmitter_name[41];
    char tx_agent_street[16];
    char tx_agent_city[15];
    char tx_agent_state[3];
    char tx_agent_zip[10];
    char tx_agent_idn[12];
    char payer_files[kPayerSlots][kPayerNameWidth + 1];  // base names of further payer files
    char cap_144m_x[2];  // diskette capacity
    char cap_12m_x[2];
    char cap_360k_x[2];
    char cap_hd_x[2];
    char contact_name[31];
    char phone_area[4];
    char phone_number[8];
    char return_name[31];  // return address for problem files
    char return_street[16];
    char return_city[15];
    char return_state[3];
    char return_zip[10];
    char bbs_file_name[13];
    char original_x[2];  // type of files
    char replacement_x[2];
    char correction_x[2];
    char test_x[2];
    char track18_x[2];  // cartridge filers
    char track36_x[2];
    char protocol3780_x[2];  // electronic filers
    char irp_bbs_x[2];
};

static_assert(std::endian::native == std::endian::little);
static_assert(std::is_trivially_copyable_v<MagInfo> && std::is_standard_layout_v<MagInfo>);
static_assert(sizeof(MagInfo) == 1340);
static_assert(offsetof(MagInfo, tcc) == 5);
static_assert(offsetof(MagInfo, foreign_corp_x) == 11);
static_assert(offsetof(MagInfo, service_bureau_x) == 15);
static_assert(offsetof(MagInfo, transfer_agent_x) == 17);
static_assert(offsetof(MagInfo, other_transmitter_x) == 19);
static_assert(offsetof(MagInfo, tx_agent_name) == 21);
static_assert(offsetof(MagInfo, tx_agent_business) == 62);
static_assert(offsetof(MagInfo, reserved) == 122);
static_assert(offsetof(MagInfo, transmitter_name) == 143);
static_assert(offsetof(MagInfo, tx_agent_street) == 184);
static_assert(offsetof(MagInfo, tx_agent_zip) == 218);
static_assert(offsetof(MagInfo, tx_agent_idn) == 228);
static_assert(offsetof(MagInfo, payer_files) == 240);
static_assert(offsetof(MagInfo, cap_144m_x) == 1185);
static_assert(offsetof(MagInfo, cap_hd_x) == 1191);
static_assert(offsetof(MagInfo, contact_name) == 1193);
static_assert(offsetof(MagInfo, phone_area) == 1224);
static_assert(offsetof(MagInfo, phone_number) == 1228);
static_assert(offsetof(MagInfo, return_name) == 1236);
static_assert(offsetof(MagInfo, return_zip) == 1301);
static_assert(offsetof(MagInfo, bbs_file_name) == 1311);
static_assert(offsetof(MagInfo, original_x) == 1324);
static_assert(offsetof(MagInfo, test_x) == 1330);
static_assert(offsetof(MagInfo, track18_x) == 1332);
static_assert(offsetof(MagInfo, track36_x) == 1334);
static_assert(offsetof(MagInfo, irp_bbs_x) == 1338);

// Reads up to the record's 1340 bytes from the file into info; a shorter file fills only the
// leading part and the rest keeps what it held, a longer one is read no further. False when the
// file cannot be opened or is not a regular file (a FIFO is never waited on).
bool load_maginfo(const std::string& path, MagInfo& info);
// Writes the 1340 bytes of info as the whole file. The old file stays intact unless the new one is
// completely written. False when the file cannot be written.
bool save_maginfo(const std::string& path, const MagInfo& info);

// The return magmedia has open: the filing information in memory and the current file.
struct MagReturn {
    MagInfo info{};
    std::string file_name;  // the base name from the command line, taken as it stands
    std::string info_path;  // <name>.ad3, as found in the directory
    ReturnLock lock;        // keeps other programs off the return while the filer has it
};

// The text of payer slot k (0-based): up to its NUL, never past the slot.
std::string payer_slot_text(const MagInfo& info, int k);
// The base name payer slot k names, for use in a file name: true with the name when the slot's
// text passes the base-name check (file_name_ok). A slot naming "../x" or "/etc/passwd" is refused
// as a payer file that cannot be loaded would be; a blank slot names nothing (false, name empty).
bool payer_slot_file(const MagInfo& info, int k, std::string& name);
// Two base names name the same payer files: they are compared as the file system finds data files,
// without case (and without the blanks at either end of a typed slot).
bool same_payer_file(std::string_view a, std::string_view b);
// Slot k repeats the current file or a slot before it (every slot when all_slots is set).
bool payer_slot_repeats(const MagInfo& info, int k, std::string_view current, bool all_slots);
