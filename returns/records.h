// The records of a return as they lie in memory and in their files, byte for byte.
//
// Every field but Record1042::form_count is a NUL-terminated text in a slot of its screen width
// plus one byte. Amounts are right-aligned "%7.2f" texts, dates six digits MMDDYY, codes two
// digits, X boxes "X", "x" or nothing; a text starting with "_" is blank. A record is read and
// written as one block, so the structs hold nothing but the slots, in file order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Form 1042, the content of a .H97 file.
struct Record1042 {
    std::int16_t form_count;  // Forms 1042-S in the .J97 file (little-endian in the file)
    char line62a_magnetic[11];
    char line62b_paper[11];
    char agent_name[36];
    char agent_street[36];
    char agent_city[21];
    char agent_idn[12];
    char agent_zip[10];
    char agent_state[3];
    char final_income_date[9];
    char future_liability_x[2];
    char rule90_x[2];
    char credit_x[2];
    char refund_x[2];
    char self_employed_x[2];
    char preparer_firm[35];
    char preparer_address[35];
    char preparer_zip[6];
    char preparer_zip4[5];
    char preparer_ssn[12];
    // liability[p - 1][m - 1]: deposit period p (ending on the 7th, 15th, 22nd, last day) of
    // month m (1 = January).
    char liability[4][12][11];
    char form1000_gross[11];
    char form1000_tax[11];
    char line64_deposits[11];
    char line65_credit[11];
    char month_total[12][11];  // computed
    char line61_total[11];     // computed from here on
    char line62_count[11];
    char s1042_gross[11];
    char s1042_tax[11];
    char line63a_gross[11];
    char line63b_tax[11];
    char line66_payments[11];
    char line67_balance_due[11];   // empty when 0
    char line68_overpayment[11];   // empty when 0
    char padding[1];
};

// The most Forms 1042-S one return holds.
constexpr int kMaxForms1042S = 9999;

// One Form 1042-S, the unit of a .J97 file.
struct Record1042S {
    char void_x[2];
    char corrected_x[2];
    char line1_income_code[3];
    char line1_gross[11];
    char line1_tax_withheld[11];
    char line1_allowances[11];
    char line1_tax_rate[3];
    char line1_exemption_code[2];
    char line1_country_code[3];
    char line1_net_income[11];  // computed
    char line2_income_code[3];
    char line2_gross[11];
    char line2_tax_withheld[11];
    char line2_allowances[11];
    char line2_tax_rate[3];
    char line2_exemption_code[2];
    char line2_country_code[3];
    char line2_net_income[11];  // computed
    char recipient_first_name[18];
    char recipient_last_name[18];
    char awaiting_w8_x[2];
    char recipient_code[3];
    char recipient_idn[12];
    char account_number[12];
    char recipient_street[41];
    char recipient_city[26];
    char recipient_country[21];
    char recipient_province[16];
    char recipient_state[3];
    char recipient_postal_code[10];
    char agent_name[36];
    char agent_street[36];
    char agent_city[21];
    char agent_state[3];
    char agent_zip[10];
    char agent_idn[12];
    char payer_name[34];
    char payer_idn[12];
    char state_tax_withheld[11];
    char payer_state_tax_no[12];
    char state_name[23];
    char record_number[11];
    char total_gross[11];  // line 3, computed
    char total_allowances[11];
    char total_net_income[11];
    char total_tax_withheld[11];
};

// The item 1 boxes of Form 2758, in the order of Record2758::line1_forms.
enum Form2758Box {
    kBox1042S,
    kBox706GSD,
    kBox990TTrust401a,
    kBox706GST,
    kBox990TOtherTrust,
    kBox8831,
    kBox990,
    kBox1120ND,
    kBox990BL,
    kBox8612,
    kBox990PF,
    kBox1041Estate,
    kBox4720,
    kBox8613,
    kBox5227,
    kBox1041A,
    kBox3520A,
    kBox8725,
    kBox6069,
    kBox1042,
    kBox8804,
    kForm2758BoxCount
};

// Form 2758, the content of a .K97 file.
struct Record2758 {
    char name[34];
    char employer_idn[12];
    char street[34];
    char city_state_zip[34];
    char extension_date[13];  // item 1, month and day
    char extension_year[3];   // item 1, after "19"
    char calendar_year[3];    // item 2a, after "19"
    char tax_year_begin[9];
    char tax_year_end[9];
    char reason[3][75];  // item 4
    char line5a_tax[11];
    char line5b_credits[11];
    char line5c_balance[11];
    char line1_forms[kForm2758BoxCount][2];
    char no_us_office_x[2];
    char initial_return_x[2];  // item 2b
    char final_return_x[2];
    char change_period_x[2];
    char item3_yes_x[2];
    char item3_no_x[2];
};

// Form 4419, the content of a .X97 file.
struct Record4419 {
    char transmitter_name[41];
    char transmitter_street[41];
    char transmitter_city[25];
    char transmitter_state[3];
    char transmitter_zip[6];
    char transmitter_zip4[5];
    char contact_name[24];
    char contact_title[24];
    char phone_area[4];
    char phone_number[8];
    char ein[12];
    char tax_year[5];
    char responsible_name[33];
    char responsible_title[31];
    char hardware_5in[16];  // item 9, 5 1/4" diskette
    char hardware_3in[16];  // item 9, 3 1/2" diskette
    char software_5in[26];
    char software_3in[26];
    char item5_yes_x[2];
    char item5_no_x[2];
    char item6_yes_x[2];
    char item6_no_x[2];
    char form1042s_x[2];  // item 7
    char form1098_x[2];   // Forms 1098, 1099 series, 5498, W-2G
    char form8027_x[2];
    char formw4_x[2];
    char tape9_x[2];  // item 8
    char bpi1600_x[2];
    char bpi6250_x[2];
    char reserved1_x[2];  // on no page
    char track18_x[2];
    char reserved2_x[2];  // on no page
    char track36_x[2];
    char form8596_x[2];  // item 7
    char ascii_x[2];     // item 9
    char ebcdic_x[2];
    char irp_bbs_x[2];  // item 10
    char protocols3780_x[2];
    char cartridge_x[2];  // item 8
};

static_assert(std::endian::native == std::endian::little,
              "form_count is stored little-endian and the records are written as they lie");

static_assert(std::is_trivially_copyable_v<Record1042> && std::is_standard_layout_v<Record1042>);
static_assert(sizeof(Record1042) == 1058);
static_assert(offsetof(Record1042, line62a_magnetic) == 2);
static_assert(offsetof(Record1042, agent_name) == 24);
static_assert(offsetof(Record1042, agent_idn) == 117);
static_assert(offsetof(Record1042, final_income_date) == 142);
static_assert(offsetof(Record1042, credit_x) == 155);
static_assert(offsetof(Record1042, preparer_ssn) == 242);
static_assert(offsetof(Record1042, liability) == 254);
static_assert(offsetof(Record1042, form1000_gross) == 782);
static_assert(offsetof(Record1042, line65_credit) == 815);
static_assert(offsetof(Record1042, month_total) == 826);
static_assert(offsetof(Record1042, line61_total) == 958);
static_assert(offsetof(Record1042, line62_count) == 969);
static_assert(offsetof(Record1042, s1042_gross) == 980);
static_assert(offsetof(Record1042, line63a_gross) == 1002);
static_assert(offsetof(Record1042, line66_payments) == 1024);
static_assert(offsetof(Record1042, line68_overpayment) == 1046);
static_assert(offsetof(Record1042, padding) == 1057);

static_assert(std::is_trivially_copyable_v<Record1042S> && std::is_standard_layout_v<Record1042S>);
static_assert(sizeof(Record1042S) == 561);
static_assert(offsetof(Record1042S, line1_income_code) == 4);
static_assert(offsetof(Record1042S, line1_gross) == 7);
static_assert(offsetof(Record1042S, line1_tax_rate) == 40);
static_assert(offsetof(Record1042S, line1_country_code) == 45);
static_assert(offsetof(Record1042S, line1_net_income) == 48);
static_assert(offsetof(Record1042S, line2_income_code) == 59);
static_assert(offsetof(Record1042S, line2_country_code) == 100);
static_assert(offsetof(Record1042S, line2_net_income) == 103);
static_assert(offsetof(Record1042S, recipient_first_name) == 114);
static_assert(offsetof(Record1042S, recipient_last_name) == 132);
static_assert(offsetof(Record1042S, recipient_code) == 152);
static_assert(offsetof(Record1042S, recipient_idn) == 155);
static_assert(offsetof(Record1042S, recipient_street) == 179);
static_assert(offsetof(Record1042S, recipient_country) == 246);
static_assert(offsetof(Record1042S, recipient_postal_code) == 286);
static_assert(offsetof(Record1042S, agent_name) == 296);
static_assert(offsetof(Record1042S, agent_idn) == 402);
static_assert(offsetof(Record1042S, payer_name) == 414);
static_assert(offsetof(Record1042S, state_tax_withheld) == 460);
static_assert(offsetof(Record1042S, state_name) == 483);
static_assert(offsetof(Record1042S, record_number) == 506);
static_assert(offsetof(Record1042S, total_gross) == 517);
static_assert(offsetof(Record1042S, total_tax_withheld) == 550);

static_assert(std::is_trivially_copyable_v<Record2758> && std::is_standard_layout_v<Record2758>);
static_assert(sizeof(Record2758) == 463);
static_assert(offsetof(Record2758, employer_idn) == 34);
static_assert(offsetof(Record2758, city_state_zip) == 80);
static_assert(offsetof(Record2758, extension_date) == 114);
static_assert(offsetof(Record2758, tax_year_begin) == 133);
static_assert(offsetof(Record2758, tax_year_end) == 142);
static_assert(offsetof(Record2758, reason) == 151);
static_assert(offsetof(Record2758, line5a_tax) == 376);
static_assert(offsetof(Record2758, line5c_balance) == 398);
static_assert(offsetof(Record2758, line1_forms) == 409);
static_assert(offsetof(Record2758, line1_forms) + 2 * kBox8804 == 449);
static_assert(offsetof(Record2758, no_us_office_x) == 451);
static_assert(offsetof(Record2758, initial_return_x) == 453);
static_assert(offsetof(Record2758, change_period_x) == 457);
static_assert(offsetof(Record2758, item3_no_x) == 461);

static_assert(std::is_trivially_copyable_v<Record4419> && std::is_standard_layout_v<Record4419>);
static_assert(sizeof(Record4419) == 388);
static_assert(offsetof(Record4419, transmitter_street) == 41);
static_assert(offsetof(Record4419, transmitter_state) == 107);
static_assert(offsetof(Record4419, transmitter_zip4) == 116);
static_assert(offsetof(Record4419, contact_name) == 121);
static_assert(offsetof(Record4419, phone_area) == 169);
static_assert(offsetof(Record4419, ein) == 181);
static_assert(offsetof(Record4419, tax_year) == 193);
static_assert(offsetof(Record4419, responsible_name) == 198);
static_assert(offsetof(Record4419, responsible_title) == 231);
static_assert(offsetof(Record4419, hardware_5in) == 262);
static_assert(offsetof(Record4419, software_5in) == 294);
static_assert(offsetof(Record4419, software_3in) == 320);
static_assert(offsetof(Record4419, item5_yes_x) == 346);
static_assert(offsetof(Record4419, item6_yes_x) == 350);
static_assert(offsetof(Record4419, form1042s_x) == 354);
static_assert(offsetof(Record4419, tape9_x) == 362);
static_assert(offsetof(Record4419, reserved1_x) == 368);
static_assert(offsetof(Record4419, track18_x) == 370);
static_assert(offsetof(Record4419, reserved2_x) == 372);
static_assert(offsetof(Record4419, track36_x) == 374);
static_assert(offsetof(Record4419, form8596_x) == 376);
static_assert(offsetof(Record4419, ascii_x) == 378);
static_assert(offsetof(Record4419, irp_bbs_x) == 382);
static_assert(offsetof(Record4419, cartridge_x) == 386);


// The text slots of a record, as runs of `count` slots of `size` bytes from `offset`, covering
// every byte of the record but Record1042::form_count.
struct SlotRun {
    std::size_t offset, size, count;
};
struct SlotTable {
    const SlotRun* runs;
    std::size_t count;
};
extern const SlotTable kSlots1042, kSlots1042S, kSlots2758;

// Ends every text slot of a record with a NUL. A record read from a file may lack them (a damaged
// or foreign file); its texts then stop at the slot's end on every screen and in every file
// written, as they do in a record the programs wrote.
void terminate_slots(void* record, const SlotTable& slots);
inline void terminate_slots(Record1042& r) { terminate_slots(&r, kSlots1042); }
inline void terminate_slots(Record1042S& r) { terminate_slots(&r, kSlots1042S); }
inline void terminate_slots(Record2758& r) { terminate_slots(&r, kSlots2758); }

// The records of prep1042 in memory: the return, the Form 1042-S on screen, Forms 2758 and 4419.
// Each program keeps its own set in its context.
struct PrepRecords {
    Record1042 r1042;
    Record1042S r1042s;
    Record2758 r2758;
    Record4419 r4419;
};
