// The checks before each record, as tables of broken records and the message each gives, and the
// two report boxes.

#include <gtest/gtest.h>

#include <functional>

#include "mag/validate.h"
#include "tests/mag_fixture.h"

namespace {

// Runs records through the check functions and compares the returned text with an expected
// message. The table tests build the base record anew for each row, apply the row's edit to that
// copy and ask the check for its verdict, where nullptr means passed. The first row of each table
// changes nothing and proves that the base itself passes, so a message in a later row comes from
// its edit. The last test draws the two boxes on a recording host and searches the captured
// screen.
struct FormCase {
    const char* what;
    std::function<void(Record1042S&)> breaks;
    const char* message;  // nullptr: passes
};

// Code fields can be refused in three grades: empty is MISSING, half filled is INCOMPLETE, full
// but unlisted is INCORRECT, as with the income codes "", "1" and "29". An underscore counts as an
// unfilled position, so "1_" is as incomplete as "1". The rate "5" and the exemption code "7" are
// INCORRECT at once, with no grade between.
TEST(Validate, RecipientChecksInOrder) {
    // The row that empties both recipient code and country expects the recipient code to be named,
    // so moving the country check ahead of it would fail here. The address rows show that a street
    // needs a city or a province: an empty city passes once the province is Ontario.
    const FormCase cases[] = {
        {"valid", [](Record1042S&) {}, nullptr},
        {"no last name", [](Record1042S& f) { set(f.recipient_last_name, "____"); }, "MISSING RECIPIENT NAME"},
        {"city, no street", [](Record1042S& f) { set(f.recipient_street, ""); }, "MISSING/INCOMPLETE RECIPIENT ADDRESS"},
        {"street, no city or province", [](Record1042S& f) { set(f.recipient_city, "  "); },
         "MISSING/INCOMPLETE RECIPIENT ADDRESS"},
        {"street and province, no city",
         [](Record1042S& f) {
             set(f.recipient_city, "");
             set(f.recipient_province, "Ontario");
         },
         nullptr},
        {"no income code", [](Record1042S& f) { set(f.line1_income_code, ""); }, "MISSING INCOME CODE"},
        {"income code 1", [](Record1042S& f) { set(f.line1_income_code, "1"); }, "INCOMPLETE INCOME CODE"},
        {"no recipient code", [](Record1042S& f) { set(f.recipient_code, ""); }, "MISSING RECIPIENT CODE"},
        {"recipient code 1", [](Record1042S& f) { set(f.recipient_code, "1"); }, "INCOMPLETE RECIPIENT CODE"},
        {"no country code", [](Record1042S& f) { set(f.line1_country_code, "__"); }, "MISSING COUNTRY CODE"},
        {"country code U", [](Record1042S& f) { set(f.line1_country_code, "U"); }, "INCOMPLETE COUNTRY CODE"},
        {"no country", [](Record1042S& f) { set(f.recipient_country, ""); }, "MISSING COUNTRY NAME"},
        {"agent IDN of 8 digits", [](Record1042S& f) { set(f.agent_idn, "12-345678"); },
         "MISSING/INCORRECT AGENT IDN LISTED"},
        {"recipient IDN 12-3456789", [](Record1042S& f) { set(f.recipient_idn, "12-3456789"); }, nullptr},
        {"recipient IDN 12-34567", [](Record1042S& f) { set(f.recipient_idn, "12-34567"); }, "INCOMPLETE RECIPIENT IDN"},
        {"no exemption code", [](Record1042S& f) { set(f.line1_exemption_code, ""); }, "MISSING EXEMPTION CODE"},
        {"no rate", [](Record1042S& f) { set(f.line1_tax_rate, ""); }, "MISSING RATE CODE"},
        {"line 2 alone",
         [](Record1042S& f) {
             std::swap(f.line1_income_code, f.line2_income_code);
             std::swap(f.line1_tax_rate, f.line2_tax_rate);
             std::swap(f.line1_exemption_code, f.line2_exemption_code);
             std::swap(f.line1_country_code, f.line2_country_code);
         },
         nullptr},
        {"a short code on line 2 is refused as well",
         [](Record1042S& f) {
             set(f.line2_income_code, "7");
             set(f.line2_country_code, "X");
         },
         "INCOMPLETE INCOME CODE"},
        {"untouched line 2, income code 1",
         [](Record1042S& f) {
             set(f.line1_income_code, "1");
             set(f.line2_income_code, "__");
         },
         "INCOMPLETE INCOME CODE"},
        {"untouched line 2, country U",
         [](Record1042S& f) {
             set(f.line1_country_code, "U");
             set(f.line2_country_code, "__");
         },
         "INCOMPLETE COUNTRY CODE"},
        {"income code 1 and a placeholder", [](Record1042S& f) { set(f.line1_income_code, "1_"); },
         "INCOMPLETE INCOME CODE"},
        {"recipient code 1 and a placeholder", [](Record1042S& f) { set(f.recipient_code, "1_"); },
         "INCOMPLETE RECIPIENT CODE"},
        {"income code 29", [](Record1042S& f) { set(f.line1_income_code, "29"); }, "INCORRECT INCOME CODE"},
        {"income code 1A", [](Record1042S& f) { set(f.line1_income_code, "1A"); }, "INCORRECT INCOME CODE"},
        {"recipient code 12", [](Record1042S& f) { set(f.recipient_code, "12"); }, "INCORRECT RECIPIENT CODE"},
        {"country ZZ", [](Record1042S& f) { set(f.line1_country_code, "ZZ"); }, "INCORRECT COUNTRY CODE"},
        {"country uk", [](Record1042S& f) { set(f.line1_country_code, "uk"); }, nullptr},
        {"exemption code 7", [](Record1042S& f) { set(f.line1_exemption_code, "7"); }, "INCORRECT EXEMPTION CODE"},
        {"exemption code x", [](Record1042S& f) { set(f.line1_exemption_code, "x"); }, "INCORRECT EXEMPTION CODE"},
        {"rate 33", [](Record1042S& f) { set(f.line1_tax_rate, "33"); }, "INCORRECT RATE CODE"},
        {"rate 5 written short", [](Record1042S& f) { set(f.line1_tax_rate, "5"); }, "INCORRECT RATE CODE"},
        {"line 2 rate 33", [](Record1042S& f) { set(f.line2_tax_rate, "33"); }, "INCORRECT RATE CODE"},
        {"the first failure wins",
         [](Record1042S& f) {
             set(f.recipient_code, "");
             set(f.recipient_country, "");
         },
         "MISSING RECIPIENT CODE"},
    };
    for (const FormCase& c : cases) {
        Record1042S f = smith_form();
        c.breaks(f);
        const char* got = recipient_problem(f);
        // EXPECT_STREQ accepts null pointers: two nulls are equal and a null never equals a
        // string, so one comparison serves passing and failing rows. EXPECT_EQ would compare the
        // addresses instead of the text.
        EXPECT_STREQ(got, c.message) << c.what;
    }
}

// The split check has its own wording: a missing rate gives MISSING TAX RATE here, where
// recipient_problem says MISSING RATE CODE. The rows take one value away from either line, since
// both are filled.
TEST(Validate, SplitChecks) {
    const FormCase cases[] = {
        {"both lines whole", [](Record1042S&) {}, nullptr},
        {"line 2 without rate", [](Record1042S& f) { set(f.line2_tax_rate, ""); }, "MISSING TAX RATE"},
        {"line 2 without income code", [](Record1042S& f) { set(f.line2_income_code, "_"); }, "MISSING INCOME CODE"},
        {"line 1 without country code", [](Record1042S& f) { set(f.line1_country_code, ""); }, "MISSING COUNTRY CODE"},
    };
    for (const FormCase& c : cases) {
        Record1042S f = smith_form();
        set(f.line2_income_code, "02");
        set(f.line2_tax_rate, "15");
        set(f.line2_country_code, "FR");
        c.breaks(f);
        EXPECT_STREQ(split_problem(f), c.message) << c.what;
    }
}

TEST(Validate, TransmitterChecksInOrder) {
    struct Case {
        const char* what;
        // The three inputs of the check are passed by reference, so one signature lets a row spoil
        // the type mark, the transmitter or the control code.
        std::function<void(Transmitter&, bool&, std::string&)> breaks;
        const char* message;
    };
    // The IDN of the base has nine digits; "12-34567890" has ten and is refused for its length.
    // The control code needs five characters: "12AB" fails, while "ABCDE" passes without any
    // digit.
    const Case cases[] = {
        {"valid", [](Transmitter&, bool&, std::string&) {}, nullptr},
        {"no type box", [](Transmitter&, bool& typed, std::string&) { typed = false; },
         "You MUST mark one of the four types (Original, Correction,etc)."},
        {"no name", [](Transmitter& t, bool&, std::string&) { t.name = "___"; }, "MISSING TRANSMITTER NAME"},
        {"no IDN", [](Transmitter& t, bool&, std::string&) { t.idn = ""; }, "MISSING TRANSMITTER IDN"},
        {"IDN of 10 digits", [](Transmitter& t, bool&, std::string&) { t.idn = "12-34567890"; },
         "TRANSMITTER IDN, IMPROPER LENGTH"},
        {"no street", [](Transmitter& t, bool&, std::string&) { t.street = " "; }, "MISSING TRANSMITTER STREET"},
        {"no city", [](Transmitter& t, bool&, std::string&) { t.city = ""; }, "MISSING TRANSMITTER CITY"},
        {"no state", [](Transmitter& t, bool&, std::string&) { t.state = ""; }, "MISSING TRANSMITTER STATE"},
        {"no ZIP", [](Transmitter& t, bool&, std::string&) { t.zip = ""; }, "MISSING TRANSMITTER ZIP"},
        {"no TCC", [](Transmitter&, bool&, std::string& tcc) { tcc = "_____"; }, "TRANSMITTER CONTROL CODE MISSING"},
        {"TCC of 4", [](Transmitter&, bool&, std::string& tcc) { tcc = "12AB"; },
         "INCORRECT LENGTH TRANSMITTER CONTROL CODE"},
        {"TCC of 5 letters", [](Transmitter&, bool&, std::string& tcc) { tcc = "ABCDE"; }, nullptr},
    };
    for (const Case& c : cases) {
        // The values are positional: IDN, name, street, city, state, ZIP. Reordering the fields of
        // the struct would shift them without any change here.
        Transmitter t{"12-3456789", "Acme", "1 Main St", "Boston", "MA", "02110"};
        bool typed = true;
        std::string tcc = "12ABC";
        c.breaks(t, typed, tcc);
        EXPECT_STREQ(transmitter_problem(typed, t, tcc), c.message) << c.what;
    }
}

// An empty agent IDN and a short one get different messages here, whereas recipient_problem
// answers a short one with the combined MISSING/INCORRECT text. Street and city share a message,
// so each has its own row.
TEST(Validate, AgentChecksInOrder) {
    struct Case {
        const char* what;
        std::function<void(Record1042&)> breaks;
        const char* message;
    };
    const Case cases[] = {
        {"valid", [](Record1042&) {}, nullptr},
        {"no name", [](Record1042& r) { set(r.agent_name, ""); }, "MISSING NAME AGENT"},
        {"no street", [](Record1042& r) { set(r.agent_street, "_"); }, "MISSING OR INCOMPLETE AGENT ADDRESS"},
        {"no city", [](Record1042& r) { set(r.agent_city, ""); }, "MISSING OR INCOMPLETE AGENT ADDRESS"},
        {"no IDN", [](Record1042& r) { set(r.agent_idn, ""); }, "MISSING AGENT IDN"},
        {"IDN of 7 digits", [](Record1042& r) { set(r.agent_idn, "12-34567"); }, "INCORRECT AGENT IDN"},
    };
    for (const Case& c : cases) {
        Record1042 r = acme_return(1);
        c.breaks(r);
        EXPECT_STREQ(agent_problem(r), c.message) << c.what;
    }
}

TEST(Validate, ReportBoxes) {
    {
        Screen s;
        s.host.record_screens = true;
        // The key is queued before the box is drawn, because the box asks for a key and nothing
        // could type it while the call is running.
        s.host.type(" ");
        box_missing("MISSING TRANSMITTER ZIP");
        const std::string& shown = s.host.screens.at(0);
        // The first and last position of the text must differ, so it stands on the screen at least
        // twice. If it were absent, both searches would return npos, and the comparison would fail
        // as well.
        EXPECT_NE(shown.find("MISSING TRANSMITTER ZIP"), shown.rfind("MISSING TRANSMITTER ZIP"))
            << "title and line";
        EXPECT_NE(shown.find("│ Information identified below is not present:"), std::string::npos);
        EXPECT_NE(shown.find("│  MISSING TRANSMITTER ZIP"), std::string::npos);
        EXPECT_NE(shown.find("with empty disks when you restart the mag filing process."), std::string::npos);
        EXPECT_NE(shown.find("<< PRESS ANY KEY TO CONTINUE>>"), std::string::npos);
        EXPECT_EQ(s.host.bells, 1);
    }
    {
        Screen s;
        s.host.record_screens = true;
        s.host.type(" ");
        box_missing_at(7, "MISSING COUNTRY NAME");
        const std::string& shown = s.host.screens.at(0);
        EXPECT_NE(shown.find("1042"), std::string::npos);
        // The record number is set into the sentence. The blanks after the 7 belong to the
        // expected text, so a change in its padding shows up here.
        EXPECT_NE(shown.find("│ Information at recordnumber 7   in the form identified above is"), std::string::npos);
        EXPECT_NE(shown.find("│ not present.  The absent information is MISSING COUNTRY NAME"), std::string::npos);
    }
}

}  // namespace
