// talvo-csv: Forms 1042-S exported to and imported from spreadsheets, each row through the entry
// screen's checks, and Form 1042 recounted as the screen counts it.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "csv/codepage.h"
#include "csv/columns.h"
#include "csv/talvo_csv.h"
#include "returns/checks.h"
#include "platform/files.h"
#include "returns/compute.h"
#include "returns/records.h"
#include "prep/return_file.h"
#include "prep/s1042_screen.h"
#include "tests/test_support.h"
#include "prep/prep_context.h"

namespace {

// Runs the export and import command in-process on a return in a temporary directory and checks
// its status, its two output streams and the files it leaves. Small builders make records and CSV
// rows, Env writes them out as ACME.H97 and ACME.J97, and run captures what the command prints.
// The files are then cut back into records for comparison. A .J97 file is a plain sequence of
// slots of this size, which gives both the expected file length and the place of every form.
// Import tests mostly start from one good row and change a few columns, so that a refusal can be
// tied to a single cause.
constexpr std::size_t kSlot = sizeof(Record1042S);

// Takes the slot by reference so that its size N is deduced. Text longer than N - 1 bytes is cut
// without notice.
template <std::size_t N>
void put(char (&slot)[N], std::string_view text) {
    // Clearing the whole slot first removes the tail of a longer earlier text, which matters when
    // a copied form is changed.
    std::memset(slot, 0, N);
    // Copying at most N - 1 bytes leaves the last byte zero, so the slot always ends in a NUL.
    std::memcpy(slot, text.data(), std::min(text.size(), N - 1));
}

// The return ACME: its agent and a Form 1000 amount, so that line 63a shows the recount.
Record1042 acme() {
    // Value initialisation zeroes whatever is not set below, form_count included. Env sets the
    // count afterwards.
    Record1042 r{};
    put(r.agent_name, "Acme Trading Co");
    put(r.agent_street, "1 Main St");
    put(r.agent_city, "Springfield");
    put(r.agent_state, "IL");
    put(r.agent_zip, "62704");
    put(r.agent_idn, "36-1234567");
    put(r.form1000_gross, "    500.00");
    return r;
}

// The files hold the records as they lie in memory, so the raw bytes of a struct are also the
// expected content of the file.
std::string bytes_of(const Record1042& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }
std::string bytes_of(const Record1042S& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

// Forms are counted from 1: form k lies in bytes (k - 1) * kSlot up to k * kSlot. If the file is
// too short to hold all of form k, the result is a zeroed record, so a later text comparison fails
// instead of reading past the end.
Record1042S slot_of(const std::string& j97, int k) {
    Record1042S r{};
    if (j97.size() >= std::size_t(k) * kSlot) std::memcpy(&r, j97.data() + std::size_t(k - 1) * kSlot, kSlot);
    return r;
}

Record1042 h97_of(const std::string& bytes) {
    Record1042 r{};
    // Copies no more than the file holds; the rest of the record stays zero.
    std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
    return r;
}

// Two forms that fill every field, as typing them on the entry screen leaves them.
std::vector<Record1042S> full_forms() {
    Record1042S a{};
    put(a.void_x, "X");
    put(a.corrected_x, "x");
    put(a.line1_income_code, "15");
    put(a.line1_gross, "   1000.00");
    put(a.line1_tax_withheld, "    255.00");
    put(a.line1_allowances, "    150.00");
    put(a.line1_tax_rate, "30");
    put(a.line1_exemption_code, "0");
    put(a.line1_country_code, "UK");
    put(a.line2_income_code, "16");
    put(a.line2_gross, "    200.50");
    put(a.line2_tax_withheld, "      0.00");
    put(a.line2_allowances, "     20.25");
    put(a.line2_tax_rate, "00");
    put(a.line2_exemption_code, "4");
    put(a.line2_country_code, "fr");
    put(a.recipient_first_name, "Ren\x82");  // René in code page 437
    put(a.recipient_last_name, "O'Brien, \"Jr\"");
    put(a.awaiting_w8_x, "X");
    put(a.recipient_code, "01");
    put(a.recipient_idn, "234-56-7890");
    put(a.account_number, "A-00017");
    put(a.recipient_street, "10 Rue de la Paix; Bât. 2");
    a.recipient_street[19] = char(0x83);  // â
    put(a.recipient_city, "Paris");
    put(a.recipient_country, "France");
    put(a.recipient_province, "Ile-de-France");
    put(a.recipient_state, "PA");
    put(a.recipient_postal_code, "75002");
    put(a.agent_name, "Other Agent Inc");
    put(a.agent_street, "2 Side St");
    put(a.agent_city, "Chicago");
    put(a.agent_state, "IL");
    put(a.agent_zip, "60601");
    put(a.agent_idn, "36-7654321");
    put(a.payer_name, "Payer Ltd");
    put(a.payer_idn, "12-3456789");
    put(a.state_tax_withheld, "     12.00");
    put(a.payer_state_tax_no, "ST-99");
    put(a.state_name, "Illinois");
    // The import numbers the forms by their position, so these numbers must be 1 and 2 in order
    // for a re-imported form to equal its original.
    put(a.record_number, "1");
    // The computed fields are exported as well, so they have to agree with the typed ones before
    // the forms are written to disk.
    s1042_lines_recompute(a);
    Record1042S b = a;
    put(b.line1_income_code, "06");
    // Allowances belong to income code 15 only, and this form has just been given code 06, so they
    // must go.
    put(b.line1_allowances, "");
    put(b.recipient_last_name, "Smith");
    put(b.recipient_idn, "12-3456789");
    put(b.record_number, "2");
    s1042_lines_recompute(b);
    return {a, b};
}

// What one run of the command leaves behind: its exit status and the full text of both streams.
struct Outcome {
    int status;
    std::string out, err;
};

// talvo-csv with the given arguments, in the current directory.
Outcome run(std::vector<const char*> args) {
    // The first argument is the program's own name, as main would receive it, so callers list only
    // what follows it.
    args.insert(args.begin(), "talvo-csv");
    char *out_buf = nullptr, *err_buf = nullptr;
    std::size_t out_size = 0, err_size = 0;
    // open_memstream makes a stream that writes into a buffer it allocates and enlarges itself.
    // The pointer and the size are only valid after a flush or a close.
    std::FILE* out = open_memstream(&out_buf, &out_size);
    std::FILE* err = open_memstream(&err_buf, &err_size);
    Outcome r{talvo_csv_main(int(args.size()), args.data(), out, err), "", ""};
    // Both streams must be closed before their buffers are read, and the buffers belong to the
    // caller, who frees them once they are copied.
    std::fclose(out);
    std::fclose(err);
    r.out.assign(out_buf, out_size);
    r.err.assign(err_buf, err_size);
    std::free(out_buf);
    std::free(err_buf);
    return r;
}

// A fresh directory holding the return ACME with the given forms (no .J97 when there are none).
struct Env {
    TempDir dir;
    PrepContext ctx;
    // By default the return has no forms. An empty list writes no .J97 at all, which differs from
    // writing an empty one.
    explicit Env(const std::vector<Record1042S>& forms = {}) {
        Record1042 r = acme();
        // The count in the .H97 has to match the number of slots in the .J97, as the two files
        // describe the same return.
        r.form_count = std::int16_t(forms.size());
        dir.write("ACME.H97", bytes_of(r));
        if (!forms.empty()) {
            std::string j97;
            for (const Record1042S& f : forms) j97 += bytes_of(f);
            dir.write("ACME.J97", j97);
        }
    }
    // The destructor body runs before the members are destroyed, and dir is declared first and so
    // destroyed last. The forms are therefore closed while the directory object still exists.
    ~Env() { s1042_close(ctx); }
    // Reads the file again on every call, so a test sees the state on disk at that moment and not
    // a copy from before the import.
    Record1042 h97() const { return h97_of(dir.read("ACME.H97")); }
    std::string j97() const { return dir.read("ACME.J97"); }
};

// The meaningful bytes of a slot: its text up to the NUL.
std::vector<std::string> texts_of(const Record1042S& r) {
    std::vector<std::string> t;
    // Goes by the column table, so each field is found by its offset and any column added there is
    // compared too.
    for (const CsvColumn& c : csv_columns()) {
        const char* p = reinterpret_cast<const char*>(&r) + c.offset;
        // strnlen stops at the size of the field, so text that fills a slot without a NUL does not
        // run on into the next field.
        t.emplace_back(p, strnlen(p, c.size));
    }
    return t;
}

// Splits at line feeds and keeps any carriage return at the end of a line. "a\nb\n" gives two
// lines and no empty third one; a last line without a line feed still counts.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return lines;
}

// A good row of the columns below: one income line, a recipient with an SSN.
const char* const kHeader =
    "line1_income_code,line1_gross,line1_allowances,line1_tax_rate,line1_exemption_code,line1_tax_withheld,"
    "line1_country_code,line2_income_code,line2_gross,line2_tax_rate,line2_exemption_code,line2_country_code,"
    "void_x,recipient_code,recipient_idn,recipient_first_name,recipient_last_name,recipient_street,"
    "recipient_city,recipient_country\n";

std::map<std::string, std::string> good_row() {
    return {{"line1_income_code", "6"},   {"line1_gross", "1000"},        {"line1_tax_rate", "30"},
            {"line1_exemption_code", "0"}, {"line1_tax_withheld", "300"},  {"line1_country_code", "UK"},
            {"recipient_code", "1"},       {"recipient_idn", "234-56-7890"}, {"recipient_first_name", "John"},
            {"recipient_last_name", "Smith"}, {"recipient_street", "10 High St"}, {"recipient_city", "London"},
            {"recipient_country", "United Kingdom"}};
}

// Follows the order of the header, not that of the map. Values go in exactly as given, so a test
// that needs quotes must supply them, and a key that is not in the header is dropped silently.
std::string row_of(const std::map<std::string, std::string>& values) {
    std::string row;
    std::string_view header = kHeader;
    // Without this the last name would be "recipient_country" plus a line feed and would never
    // match its value.
    header.remove_suffix(1);
    // For the last name the search finds no comma, and min turns that into the header's length.
    // The next start is then length + 1, which ends the loop.
    for (std::size_t at = 0; at <= header.size();) {
        std::size_t comma = std::min(header.find(',', at), header.size());
        const std::string name(header.substr(at, comma - at));
        // A comma goes before every field but the first, also when the field is empty, so the
        // number of columns stays the same.
        if (at > 0) row += ',';
        if (auto it = values.find(name); it != values.end()) row += it->second;
        at = comma + 1;
    }
    return row + "\n";
}

// ---- Text ----

TEST(CsvText, Utf8BecomesCodePage437OrIsRefused) {
    // A null cp437 marks text that must be refused, and only then is the fault compared. Accepted
    // rows can leave the fault out because it has a default.
    struct Case {
        const char* utf8;
        const char* cp437;   // null: refused
        const char* fault = "";
    } cases[] = {
        {"Smith", "Smith"},
        {"Ren\xC3\xA9 M\xC3\xBCller", "Ren\x82 M\x81ller"},
        {"\xE2\x96\x91\xCE\xB1", "\xB0\xE0"},  // a shade block and alpha
        {"Zh\xE4\xB8\xAD", nullptr, "character U+4E2D is not in code page 437"},
        {"\xE2\x98\xBA", nullptr, "character U+263A is a control character"},  // the glyph of 01h
        {"a\tb", nullptr, "character U+0009 is a control character"},
        {"a\nb", nullptr, "a line break cannot be stored in a field"},
        {"\xFF", nullptr, "byte 0xFF is not UTF-8 text"},
        {"\xC0\xAF", nullptr, "byte 0xC0 is not UTF-8 text"},      // an overlong slash
        {"\xED\xA0\x80", nullptr, "byte 0xED is not UTF-8 text"},  // a surrogate
        {"ab\xC3", nullptr, "byte 0xC3 is not UTF-8 text"},        // cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string out, fault;
        const bool ok = utf8_to_cp437(c.utf8, out, fault);
        EXPECT_EQ(ok, c.cp437 != nullptr);
        if (c.cp437) {
            EXPECT_EQ(out, c.cp437);
            // Accepted text must also convert back to the very same UTF-8, or an export followed
            // by an import would change the field.
            EXPECT_EQ(cp437_to_utf8(out), c.utf8);
        } else {
            EXPECT_EQ(fault, c.fault);
        }
    }
}

// ---- Export and import ----

TEST(CsvRoundTrip, ExportThenImportGivesTheSameMeaningfulBytes) {
    const std::vector<Record1042S> forms = full_forms();
    Env env(forms);
    Outcome ex = run({"export", "ACME", "out.csv"});
    ASSERT_EQ(ex.status, kCsvOk) << ex.err;
    const std::string csv = env.dir.read("out.csv");
    // 43 characters are enough to fix the order of the first columns, and the search for "\r\n"
    // shows that the header line ends that way.
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")).substr(0, 43), "void_x,corrected_x,line1_income_code,line1_");
    // Amounts plain, codes as stored, quotes doubled, UTF-8 outside.
    EXPECT_NE(csv.find(",15,1000.00,255.00,150.00,30,0,UK,850.00,"), std::string::npos) << csv;
    // The name contains a comma and quotes, so the whole field is quoted and each inner quote is
    // written twice.
    EXPECT_NE(csv.find("Ren\xC3\xA9,\"O'Brien, \"\"Jr\"\"\",X,01,"), std::string::npos) << csv;

    // Without --replace the two rows would be added to the two forms already there.
    Outcome im = run({"import", "ACME", "out.csv", "--replace"});
    ASSERT_EQ(im.status, kCsvOk) << im.err;
    EXPECT_EQ(im.out, "imported 2 forms; ACME now holds 2\n");
    const std::string j97 = env.j97();
    ASSERT_EQ(j97.size(), 2 * kSlot);
    // Only the text of each field is compared. Bytes after the NUL may differ, because the CSV
    // cannot carry them.
    for (int k = 1; k <= 2; ++k) EXPECT_EQ(texts_of(slot_of(j97, k)), texts_of(forms[std::size_t(k - 1)])) << k;
    // Exporting again gives the same file.
    ASSERT_EQ(run({"export", "ACME", "again.csv"}).status, kCsvOk);
    EXPECT_EQ(env.dir.read("again.csv"), csv);
}

TEST(CsvRoundTrip, TextsThatLookLikeFormulasStayText) {
    std::vector<Record1042S> forms = full_forms();
    Record1042S& a = forms[0];
    put(a.recipient_last_name, "=1+2");
    put(a.recipient_first_name, "@SUM(A1)");
    put(a.recipient_street, "+cmd|x");
    put(a.recipient_city, "-2+3 MAIN");
    // This value starts with an apostrophe of its own in front of a formula sign. The export has
    // to add another one, or the import would strip the original and return "=already".
    put(a.recipient_province, "'=already");
    put(a.recipient_country, "'plain");
    Env env(forms);
    ASSERT_EQ(run({"export", "ACME", "out.csv"}).status, kCsvOk);
    const std::string csv = env.dir.read("out.csv");
    EXPECT_NE(csv.find(",'@SUM(A1),'=1+2,X,"), std::string::npos) << csv;
    // An apostrophe is put before a leading +, -, = or @. "'plain" keeps its single apostrophe
    // because no formula sign follows, and the import leaves it alone as well.
    EXPECT_NE(csv.find(",'+cmd|x,'-2+3 MAIN,'plain,''=already,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",15,1000.00,255.00,150.00,30,0,UK,850.00,"), std::string::npos) << csv;  // amounts plain
    Outcome im = run({"import", "ACME", "out.csv", "--replace"});
    ASSERT_EQ(im.status, kCsvOk) << im.err;
    const std::string j97 = env.j97();
    // The stored forms must not show any of the added apostrophes.
    for (int k = 1; k <= 2; ++k) EXPECT_EQ(texts_of(slot_of(j97, k)), texts_of(forms[std::size_t(k - 1)])) << k;
}

TEST(CsvExport, BlankFieldsAreEmptyAndStandardOutputIsTheDefault) {
    Record1042S r{};
    put(r.recipient_last_name, "_________________");  // a field the cursor never reached
    put(r.line1_gross, "   1234.50");
    put(r.recipient_first_name, "   ");
    Env env({r});
    // With no file name given, the export goes to standard output.
    Outcome ex = run({"export", "ACME", "--separator", ";"});
    ASSERT_EQ(ex.status, kCsvOk) << ex.err;
    const std::vector<std::string> lines = lines_of(ex.out);
    ASSERT_EQ(lines.size(), 2u);
    // Underscores and blanks both export as nothing, so line1_gross in the fourth column is the
    // only value. The net income stays empty too because this record was never recomputed. The
    // carriage return remains since the lines are split at the line feed only.
    EXPECT_EQ(lines[1], ";;;1234.50" + std::string(42, ';') + "\r");
    EXPECT_EQ(run({"export", "NOSUCH"}).status, kCsvRefused);
}

// ---- The checks ----

TEST(CsvImport, EachCheckOfTheScreenRefusesItsRow) {
    struct Case {
        // Keyed by column name, so a case states only how it departs from the good row.
        std::map<std::string, std::string> change;  // over the good row; "" empties a column
        // Null means that the row must be accepted. The two gross amounts that are refused fail at
        // different points: 1000000.005 already has eleven characters as typed, while 99999999 has
        // eight and only becomes too long once it is written with two decimals.
        const char* fault;                          // "COLUMN: message" on line 2
    } cases[] = {
        {{{"line1_income_code", "29"}}, "line1_income_code: Invalid Code Entered"},
        {{{"line1_income_code", ""}},
         "line1_income_code: There MUST be a code entered to reference the gross amount listed."},
        {{{"line1_allowances", "10"}}, "line1_allowances: Allowance amounts valid for income code 15 only."},
        {{{"line1_tax_rate", "3"}}, "line1_tax_rate: Invalid Code Entered"},
        {{{"line1_tax_rate", ""}, {"line1_exemption_code", "1"}},
         "line1_tax_rate: There MUST be a code entered to reference the gross amount listed."},
        {{{"line1_exemption_code", "1"}},
         "line1_exemption_code: The tax rate listed is greater than 0. Your exemption code should be 0 here."},
        {{{"line1_tax_rate", "0"}}, "line1_exemption_code: Invalid Code Entered"},
        {{{"line1_exemption_code", "7"}}, "line1_exemption_code: Invalid Code Entered"},
        {{{"line1_exemption_code", "A"}}, "line1_exemption_code: Invalid Code Entered"},  // not read as 0
        {{{"line1_income_code", "6a"}}, "line1_income_code: Invalid Code Entered"},
        {{{"line1_country_code", "US"}}, "line1_country_code: Invalid Code Entered"},
        {{{"recipient_code", "12"}}, "recipient_code: Invalid Code Entered"},
        {{{"recipient_code", ""}},
         "recipient_code: There MUST be a code entered to reference the gross amount listed."},
        {{{"recipient_idn", "123-45-6789"}},
         "recipient_idn: Your entry does not fit the category of a social security number or other idn."},
        {{{"recipient_idn", "00-1234567"}},
         "recipient_idn: Your entry does not fit the category of a social security number or other idn."},
        {{{"recipient_last_name", ""}},
         "recipient_last_name: There MUST be an entry at this field to reference the gross amount listed."},
        {{{"recipient_country", "  "}},
         "recipient_country: There MUST be an entry at this field to reference the gross amount listed."},
        {{{"line1_gross", "\"1,000.00\""}}, "line1_gross: Not a valid number."},
        {{{"line1_tax_withheld", "30%"}}, "line1_tax_withheld: Not a valid number."},
        {{{"line1_gross", "99999999"}}, "line1_gross: amount too large for its field"},
        {{{"line1_gross", "1000000.005"}}, "line1_gross: too long for its field: at most 10 characters"},
        {{{"void_x", "Y"}}, "void_x: Please enter  X (or x) only."},
        {{{"recipient_first_name", "Maximilianopolous"}}, nullptr},  // 17 characters fit
        {{{"recipient_first_name", "Maximilianopoulos2"}},
         "recipient_first_name: too long for its field: at most 17 characters"},
        {{{"line1_exemption_code", "00"}}, "line1_exemption_code: too long for its field: at most 1 character"},
        {{{"recipient_city", "\xE5\x8C\x97\xE4\xBA\xAC"}}, "recipient_city: character U+5317 is not in code page 437"},
        {{{"line2_income_code", "06"}, {"line2_gross", "5"}, {"line2_tax_rate", "30"}, {"line2_exemption_code", "0"},
          {"line2_country_code", "UK"}},
         "line2_income_code: All coded sections of both entries are the same. The two entries should be combined "
         "into one entry."},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> values = good_row();
        // Overwrites the good value or adds a column that the good row leaves empty.
        for (const auto& [k, v] : c.change) values[k] = v;
        const std::string row = row_of(values);
        SCOPED_TRACE(row);
        Env env;
        env.dir.write("in.csv", std::string(kHeader) + row);
        Outcome im = run({"import", "ACME", "in.csv"});
        if (!c.fault) {
            EXPECT_EQ(im.status, kCsvOk) << im.err;
            continue;
        }
        EXPECT_EQ(im.status, kCsvRefused);
        EXPECT_EQ(lines_of(im.err),
                  (std::vector<std::string>{std::string("in.csv:2: ") + c.fault, "talvo-csv: 1 row refused; nothing imported"}));
        EXPECT_FALSE(env.dir.exists("ACME.J97"));
        // A refused import must leave the .H97 identical to the last byte, not just with the same
        // count.
        EXPECT_EQ(bytes_of(env.h97()), bytes_of([] { Record1042 r = acme(); return r; }()));
    }
}

TEST(CsvImport, TheRowBecomesWhatTheScreenMakesOfIt) {
    Env env;
    std::map<std::string, std::string> values = good_row();
    // The blanks around the code must be dropped, and it has to be 15 for the allowance of 150 to
    // be allowed.
    values["line1_income_code"] = " 15 ";
    values["line1_allowances"] = "150";
    values["line1_tax_rate"] = "5";
    values["line1_exemption_code"] = "0";
    values["line1_gross"] = "1234567.8";  // every cent of a large amount
    values["void_x"] = "x";
    env.dir.write("in.csv", std::string(kHeader) + row_of(values));
    Outcome im = run({"import", "ACME", "in.csv"});
    ASSERT_EQ(im.status, kCsvOk) << im.err;
    const Record1042S r = slot_of(env.j97(), 1);
    EXPECT_EQ(slot_text(r.line1_income_code), "15");
    // One-digit codes are stored with two digits: 5 becomes 05, and recipient code 1 becomes 01.
    EXPECT_EQ(slot_text(r.line1_tax_rate), "05");
    EXPECT_EQ(slot_text(r.recipient_code), "01");
    EXPECT_EQ(slot_text(r.line1_gross), "1234567.80");
    // 1234567.80 less 150.00. The computed fields are filled in by the import, as the file has no
    // columns for them.
    EXPECT_EQ(slot_text(r.line1_net_income), "1234417.80");
    EXPECT_EQ(slot_text(r.total_tax_withheld), "    300.00");
    EXPECT_EQ(slot_text(r.void_x), "x");
    EXPECT_EQ(slot_text(r.record_number), "1");
    // Empty agent fields take the return's agent, all six of them.
    EXPECT_EQ(slot_text(r.agent_name), "Acme Trading Co");
    EXPECT_EQ(slot_text(r.agent_street), "1 Main St");
    EXPECT_EQ(slot_text(r.agent_city), "Springfield");
    EXPECT_EQ(slot_text(r.agent_state), "IL");
    EXPECT_EQ(slot_text(r.agent_zip), "62704");
    EXPECT_EQ(slot_text(r.agent_idn), "36-1234567");
}

TEST(CsvImport, HeaderFaultsNameTheColumn) {
    struct Case {
        const char* csv;
        // The whole error output, line by line. A fault in the header or in the quoting stops the
        // file, while a value under an unnamed column only refuses its row, which is why the
        // closing lines differ.
        std::vector<std::string> err;
    } cases[] = {
        {"line1_gross,recipient_shoe_size\n1,2\n",
         {"in.csv:1: recipient_shoe_size: no such field in a Form 1042-S", "talvo-csv: nothing imported"}},
        {"line1_gross,LINE1_GROSS\n", {"in.csv:1: LINE1_GROSS: column given twice", "talvo-csv: nothing imported"}},
        // A header written with another separator is one unknown column: the separator is named.
        {"recipient_last_name;line1_gross;line1_tax_rate\nSmith;1;30\n",
         {"in.csv:1: the header seems to use \";\" as its separator: give --separator ';'", "talvo-csv: nothing imported"}},
        {"recipient_last_name\tline1_gross\n",
         {"in.csv:1: the header seems to use a tab as its separator: give --separator tab", "talvo-csv: nothing imported"}},
        {"", {"in.csv: the file is empty: a header row naming the columns must come first"}},
        {"recipient_last_name\n\"Smith\n", {"in.csv:2: not valid CSV: a quote out of place, or a quoted field never closed",
                                            "talvo-csv: nothing imported"}},
        {"recipient_last_name\nSm\"ith\n", {"in.csv:2: not valid CSV: a quote out of place, or a quoted field never closed",
                                            "talvo-csv: nothing imported"}},
        {"recipient_last_name,\nSmith,extra\n",
         {"in.csv:2: column 2: a value in a column without a name", "talvo-csv: 1 row refused; nothing imported"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        Env env;
        env.dir.write("in.csv", c.csv);
        Outcome im = run({"import", "ACME", "in.csv"});
        EXPECT_EQ(im.status, kCsvRefused);
        // The exact list also shows that nothing further is reported after a fault that stops the
        // file.
        EXPECT_EQ(lines_of(im.err), c.err);
        EXPECT_FALSE(env.dir.exists("ACME.J97"));
    }
}

TEST(CsvImport, QuotedCommasQuotesAndLineBreaks) {
    Env env;
    std::map<std::string, std::string> a = good_row(), b = good_row(), c = good_row();
    // The C++ escapes hide the CSV text: the cell is "Smith, ""Jr""", which stands for Smith,
    // "Jr".
    a["recipient_last_name"] = "\"Smith, \"\"Jr\"\"\"";
    b["recipient_street"] = "\"10 High St\nFlat 2\"";  // spans lines 3 and 4
    c["line1_income_code"] = "99";                        // on line 5
    env.dir.write("in.csv", std::string(kHeader) + row_of(a) + row_of(b) + row_of(c));
    Outcome im = run({"import", "ACME", "in.csv", "--skip-bad"});
    // Skipped rows have a status of their own, so a caller can tell a partial import from a
    // complete one.
    EXPECT_EQ(im.status, kCsvSkipped);
    EXPECT_EQ(lines_of(im.err), (std::vector<std::string>{
                                    "in.csv:3: recipient_street: a line break cannot be stored in a field",
                                    "in.csv:5: line1_income_code: Invalid Code Entered",
                                    "talvo-csv: skipped 2 rows (lines 3, 5)",
                                }));
    EXPECT_EQ(im.out, "imported 1 form; ACME now holds 1\n");
    EXPECT_EQ(slot_text(slot_of(env.j97(), 1).recipient_last_name), "Smith, \"Jr\"");
}

TEST(CsvImport, SpreadsheetFileWithMarkCrlfAndSemicolons) {
    Env env;
    // Starts with the UTF-8 byte order mark, which must not become part of the first column name,
    // and spells Line1_Gross in mixed case. The literal is split after \x9F because the following
    // "e" would otherwise be read as another hex digit.
    env.dir.write("in.csv",
                  "\xEF\xBB\xBFrecipient_last_name;Line1_Gross;line1_income_code;line1_tax_rate;line1_exemption_code;"
                  "line1_country_code;recipient_code;recipient_idn;recipient_street;recipient_city;recipient_country\r\n"
                  "M\xC3\xBCller;1234.5;6;30;0;GM;1;234-56-7890;\"Hauptstra\xC3\x9F" "e 1; Hof\";Berlin;Germany\r\n"
                  ";;;;;;;;;;\r\n"
                  "\r\n");
    Outcome im = run({"import", "ACME", "in.csv", "--separator", ";"});
    ASSERT_EQ(im.status, kCsvOk) << im.err;
    // The row made only of separators and the empty line after it count neither as forms nor as
    // faults.
    EXPECT_EQ(im.out, "imported 1 form; ACME now holds 1\n");
    const Record1042S r = slot_of(env.j97(), 1);
    EXPECT_EQ(slot_text(r.recipient_last_name), "M\x81ller");
    // The amount is brought to two decimals and right-aligned to ten characters: 1234.5 becomes
    // three blanks and 1234.50.
    EXPECT_EQ(slot_text(r.line1_gross), "   1234.50");
    // The semicolon inside the quotes is text and does not end the field.
    EXPECT_EQ(slot_text(r.recipient_street), "Hauptstra\xE1" "e 1; Hof");
    EXPECT_EQ(slot_text(r.recipient_first_name), "");  // a column the file lacks is empty
}

TEST(CsvImport, AllOrNothingUnlessSkipBad) {
    const std::vector<Record1042S> kept = {full_forms()[0]};
    std::map<std::string, std::string> bad = good_row();
    bad["line1_country_code"] = "XX";
    const std::string csv = std::string(kHeader) + row_of(good_row()) + row_of(bad) + row_of(good_row());
    {
        // Each block makes a new Env, so the three runs start from the same single form.
        Env env(kept);
        const std::string h97 = env.dir.read("ACME.H97"), j97 = env.j97();
        env.dir.write("in.csv", csv);
        Outcome im = run({"import", "ACME", "in.csv"});
        EXPECT_EQ(im.status, kCsvRefused);
        EXPECT_EQ(im.out, "");
        EXPECT_EQ(env.dir.read("ACME.H97"), h97);
        EXPECT_EQ(env.j97(), j97);
    }
    {
        Env env(kept);
        env.dir.write("in.csv", csv);
        Outcome im = run({"import", "ACME", "in.csv", "--skip-bad"});
        EXPECT_EQ(im.status, kCsvSkipped);
        // One form kept and two added make three; the skipped row leaves no gap in the numbering.
        EXPECT_EQ(im.out, "imported 2 forms; ACME now holds 3\n");
        EXPECT_EQ(lines_of(im.err).back(), "talvo-csv: skipped 1 row (line 3)");
        const std::string j97 = env.j97();
        ASSERT_EQ(j97.size(), 3 * kSlot);
        EXPECT_EQ(texts_of(slot_of(j97, 1)), texts_of(kept[0]));
        EXPECT_EQ(slot_text(slot_of(j97, 3).record_number), "3");
        // The count in the .H97 covers the form that was there before as well as the new ones.
        EXPECT_EQ(slot_text(env.h97().line62_count), "         3");
    }
    {
        Env env(kept);
        env.dir.write("in.csv", csv);
        Outcome im = run({"import", "ACME", "in.csv", "--skip-bad", "--replace"});
        // With both options the good rows replace the old form, so two are left instead of three.
        EXPECT_EQ(im.out, "imported 2 forms; ACME now holds 2\n");
        EXPECT_EQ(env.j97().size(), 2 * kSlot);
    }
}

TEST(CsvImport, AFileWithoutRowsChangesNothing) {
    std::map<std::string, std::string> bad = good_row();
    bad["line1_country_code"] = "XX";
    struct Case {
        std::string csv;
        // --replace is the telling case: carried out with no rows, it would delete every form of
        // the return.
        std::vector<const char*> options;
    } cases[] = {
        {kHeader, {"--replace"}},
        {std::string(kHeader) + ",,,\n\n", {"--replace"}},
        {kHeader, {}},
        {std::string(kHeader) + row_of(bad), {"--replace", "--skip-bad"}},
    };
    for (const Case& c : cases) {
        // The check for an empty list comes first, since options[0] does not exist in the third
        // case.
        SCOPED_TRACE(c.csv + (c.options.empty() ? "" : c.options[0]));
        Env env(full_forms());
        const std::string h97 = env.dir.read("ACME.H97"), j97 = env.j97();
        env.dir.write("in.csv", c.csv);
        std::vector<const char*> args = {"import", "ACME", "in.csv"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Outcome im = run(args);
        EXPECT_EQ(im.status, kCsvRefused);
        EXPECT_EQ(im.out, "");
        // Only the last line is compared, because the case with a bad row reports that row's fault
        // before it.
        EXPECT_EQ(lines_of(im.err).back(), "in.csv: no rows to import; nothing imported");
        EXPECT_EQ(env.dir.read("ACME.H97"), h97);
        EXPECT_EQ(env.j97(), j97);
    }
}

TEST(CsvImport, AReturnOpenInAnotherProgramIsRefused) {
    Env env(full_forms());
    const std::string h97 = env.dir.read("ACME.H97"), j97 = env.j97();
    env.dir.write("in.csv", std::string(kHeader) + row_of(good_row()));
    ReturnLock other;
    // This lock plays the part of the other program. It has to be held before the import starts.
    ASSERT_TRUE(other.take("ACME"));
    Outcome im = run({"import", "ACME", "in.csv", "--replace"});
    EXPECT_EQ(im.status, kCsvRefused);
    EXPECT_EQ(im.err, "talvo-csv: ACME is open in another program; nothing imported\n");
    EXPECT_EQ(env.dir.read("ACME.H97"), h97);
    EXPECT_EQ(env.j97(), j97);
    other.release();
    // The same command succeeds once the lock is released, so the lock was the only reason for the
    // refusal.
    EXPECT_EQ(run({"import", "ACME", "in.csv", "--replace"}).status, kCsvOk);
}

TEST(CsvImport, NoMoreThan9999Forms) {
    Env env;
    Record1042 r = acme();
    r.form_count = 9998;
    env.dir.write("ACME.H97", bytes_of(r));
    // 9998 zeroed slots, to agree with the form_count written just above.
    env.dir.write("ACME.J97", std::string(9998 * kSlot, '\0'));
    const std::string h97 = env.dir.read("ACME.H97");
    env.dir.write("two.csv", std::string(kHeader) + row_of(good_row()) + row_of(good_row()));
    // 9998 + 2 is over the limit. Even with --skip-bad the import does not take the one row that
    // would still fit, as the option covers faulty rows only.
    Outcome im = run({"import", "ACME", "two.csv", "--skip-bad"});
    EXPECT_EQ(im.status, kCsvRefused);
    EXPECT_EQ(im.err, "two.csv: ACME would hold more than 9999 forms 1042-S, the most one return can hold; "
                      "nothing imported\n");
    EXPECT_EQ(env.dir.read("ACME.H97"), h97);
    EXPECT_EQ(env.j97().size(), 9998 * kSlot);

    env.dir.write("one.csv", std::string(kHeader) + row_of(good_row()));
    // Exactly 9999 forms are allowed, so the limit itself is not refused.
    im = run({"import", "ACME", "one.csv"});
    EXPECT_EQ(im.status, kCsvOk) << im.err;
    EXPECT_EQ(im.out, "imported 1 form; ACME now holds 9999\n");
    EXPECT_EQ(env.h97().form_count, 9999);
    EXPECT_EQ(slot_text(slot_of(env.j97(), 9999).record_number), "9999");
}

TEST(CsvImport, AReturnWithoutFormsAndNoReturnAtAll) {
    {
        Env env;  // ACME.H97 only
        env.dir.write("in.csv", std::string(kHeader) + row_of(good_row()));
        Outcome im = run({"import", "acme", "in.csv"});  // found without regard to case
        EXPECT_EQ(im.status, kCsvOk) << im.err;
        EXPECT_EQ(env.dir.read("acme.J97").size(), kSlot);  // a new file: the name as typed
        EXPECT_EQ(env.h97().form_count, 1);
        // The existing ACME.H97 is updated in place; a second file under the typed spelling would
        // split the return in two.
        EXPECT_FALSE(env.dir.exists("acme.H97"));
    }
    {
        TempDir dir;
        dir.write("in.csv", std::string(kHeader) + row_of(good_row()));
        Outcome im = run({"import", "NEWCO", "in.csv"});
        // An import does not create a return, and after the refusal neither of its files exists.
        EXPECT_EQ(im.status, kCsvRefused);
        EXPECT_EQ(im.err, "talvo-csv: NEWCO: no such return here (NEWCO.H97 is missing); create it in prep1042 first\n");
        EXPECT_FALSE(dir.exists("NEWCO.J97"));
        EXPECT_FALSE(dir.exists("NEWCO.H97"));
    }
}

// A .J97 written but no .H97 to count it would leave forms the return does not know of: the old
// .J97 comes back.
TEST(CsvImport, AFailedFormCountSaveTakesTheFormsBack) {
    // Runs once without a .J97 and once with an empty one, as undoing the import must restore the
    // absence of the file as well as its content.
    for (const bool had_j97 : {false, true}) {
        SCOPED_TRACE(had_j97);
        Env env;
        if (had_j97) env.dir.write("ACME.J97", "");
        const std::string h97 = env.dir.read("ACME.H97");
        env.dir.write("in.csv", std::string(kHeader) + row_of(good_row()));
        Outcome im;
        {
            // The inner block ends the limit before the checks read the files.
            FullDisk full(1000);  // room for the one form's .J97, not for the .H97
            im = run({"import", "ACME", "in.csv"});
        }
        EXPECT_EQ(im.status, kCsvRefused);
        EXPECT_NE(im.err.find("ACME.H97: cannot write it: "), std::string::npos) << im.err;
        EXPECT_EQ(env.dir.read("ACME.H97"), h97);
        // An absent file and an empty one can both read as "", so whether the file exists is
        // checked separately.
        EXPECT_EQ(env.dir.exists("ACME.J97"), had_j97);
        EXPECT_EQ(env.j97(), "");
    }
}

// The .H97 after an import holds what leaving the entry screen on the same forms counts.
TEST(CsvImport, Form1042IsCountedAsTheScreenCountsIt) {
    Env env(full_forms());
    PrepContext& ctx = env.ctx;
    std::map<std::string, std::string> second = good_row();
    // Small cents beside larger amounts show up any rounding in the totals.
    second["line1_gross"] = "0.10";
    second["line1_tax_withheld"] = "0.03";
    env.dir.write("in.csv", std::string(kHeader) + row_of(good_row()) + row_of(second));
    ASSERT_EQ(run({"import", "ACME", "in.csv"}).status, kCsvOk);
    const Record1042 imported = env.h97();
    EXPECT_EQ(imported.form_count, 4);
    EXPECT_EQ(slot_text(imported.line62_count), "         4");
    EXPECT_EQ(slot_text(imported.s1042_gross), "   3401.10");
    EXPECT_EQ(slot_text(imported.line63a_gross), "   3901.10");
    EXPECT_EQ(slot_text(imported.s1042_tax), "    810.03");

    Screen screen;
    // Cleared so that the load has to bring everything in from the files the import wrote.
    ctx.rec = PrepRecords{};
    ASSERT_TRUE(record1042_load(ctx, "ACME", false));
    screen.host.type("\x1b");  // leave the screen at once
    s1042_screen(ctx, "ACME");
    // Compares the whole record byte by byte, so the import and the screen must agree on every
    // field and on the padding as well.
    EXPECT_EQ(bytes_of(ctx.rec.r1042), bytes_of(imported));
}

TEST(CsvCommandLine, WrongUseIsRefusedWithUsage) {
    Env env;
    env.dir.write("in.csv", kHeader);
    std::string tsv = std::string(kHeader) + row_of(good_row());
    // Replacing every comma works only because no value in the good row contains one.
    std::replace(tsv.begin(), tsv.end(), ',', '\t');
    env.dir.write("in.tsv", tsv);
    // A named pipe exists and can be opened by name but is not a regular file; the import must
    // refuse it and not block on it.
    ASSERT_EQ(mkfifo("fifo.csv", 0600), 0);  // read, it would wait for a writer for ever
    struct Case {
        std::vector<const char*> args;
        int status;
    } cases[] = {
        {{}, kCsvUsage},
        {{"import", "ACME"}, kCsvUsage},
        {{"export", "ACME", "a.csv", "b.csv"}, kCsvUsage},
        {{"export", "ACME", "--replace"}, kCsvUsage},
        {{"import", "ACME", "in.csv", "--separator"}, kCsvUsage},
        {{"import", "ACME", "in.csv", "--separator", ";;"}, kCsvUsage},
        {{"import", "ACME", "in.csv", "--separator", "\""}, kCsvUsage},
        {{"import", "ACME", "in.csv", "--bogus"}, kCsvUsage},
        {{"import", "../ACME", "in.csv"}, kCsvUsage},
        {{"import", "ACME", "missing.csv"}, kCsvRefused},
        {{"import", "ACME", "fifo.csv"}, kCsvRefused},
        {{"export", "ACME", "-"}, kCsvOk},
        {{"import", "ACME", "in.tsv", "--separator=tab"}, kCsvOk},
        {{"--help"}, kCsvOk},
    };
    // All cases share one directory and run in order, so what one of them writes is there for the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == kCsvUsage) {
            EXPECT_NE(r.err.find("talvo-csv --help"), std::string::npos) << r.err;
        }
    }
    // One slot in total also proves that none of the refused commands added a form.
    EXPECT_EQ(env.j97().size(), kSlot);  // the one row of in.tsv
    // "-" stands for standard output and must not become a file of that name.
    EXPECT_FALSE(env.dir.exists("-"));
}

}  // namespace
