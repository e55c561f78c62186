/*
 * Builds matching inputs and expected outputs for tests of a filing run. The return and form
 * builders give the records that write_payer stores as a payer's files, and the Rec builders spell
 * out, position by position, what the run should write for them. The two sides share their names,
 * numbers and amounts, so a change to one needs the same change in the other. MagRun ties a
 * temporary directory, a screen and a filing context together, and its constructor prepares all
 * three before a run.
 */
#include "tests/mag_fixture.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "mag/filing.h"
#include "mag/filing_run.h"

// The totals are fixed whatever the count: 2469.12 and 740.74 are twice the gross and tax of
// smith_form. Fields not set here stay zero.
Record1042 acme_return(int forms) {
    Record1042 r{};
    r.form_count = std::int16_t(forms);
    set(r.agent_name, "Acme Trading Co");
    set(r.agent_street, "1 Main St");
    set(r.agent_city, "Boston");
    set(r.agent_state, "MA");
    set(r.agent_zip, "02110");
    set(r.agent_idn, "12-3456789");
    set(r.line63a_gross, "   2469.12");
    set(r.line63b_tax, "    740.74");
    return r;
}

Record1042S smith_form() {
    Record1042S f{};
    set(f.line1_income_code, "01");
    set(f.line1_gross, "   1234.56");
    set(f.line1_tax_withheld, "    370.37");
    set(f.line1_tax_rate, "30");
    set(f.line1_exemption_code, "0");
    set(f.line1_country_code, "UK");
    set(f.line1_net_income, "   1234.56");
    set(f.recipient_first_name, "John");
    set(f.recipient_last_name, "Smith");
    set(f.recipient_code, "01");
    set(f.account_number, "A-100");
    set(f.recipient_street, "12 High St");
    set(f.recipient_city, "London");
    set(f.recipient_country, "United Kingdom");
    set(f.recipient_postal_code, "SW1");
    set(f.agent_name, "Acme Trading Co");
    set(f.agent_street, "1 Main St");
    set(f.agent_city, "Boston");
    set(f.agent_state, "MA");
    set(f.agent_zip, "02110");
    set(f.agent_idn, "12-3456789");
    set(f.payer_name, "Acme Trading Co");
    set(f.payer_idn, "12-3456789");
    set(f.total_gross, "   1234.56");
    set(f.total_tax_withheld, "    370.37");
    set(f.total_allowances, "      0.00");
    set(f.total_net_income, "   1234.56");
    return f;
}

// Copies the struct's memory as it stands, including the bytes after each text's terminator.
std::string bytes_of(const Record1042& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

// The forms follow one another with no header or separator; an empty list gives an empty string.
std::string bytes_of(const std::vector<Record1042S>& forms) {
    std::string out;
    for (const Record1042S& f : forms) out.append(reinterpret_cast<const char*>(&f), sizeof f);
    return out;
}

// The form count inside r is not taken from forms, so the caller must make them agree, as
// acme_return(2) with two forms does.
void write_payer(const TempDir& dir, const std::string& name, const Record1042& r,
                 const std::vector<Record1042S>& forms) {
    dir.write(name + ".H97", bytes_of(r));
    dir.write(name + ".J97", bytes_of(forms));
}

MagInfo valid_info() {
    MagInfo m{};
    set(m.original_x, "X");
    set(m.tcc, "12ABC");
    set(m.transmitter_name, "Acme Trading Co");
    return m;
}

// Positions count from 1. The value overwrites just its own length, so a shorter one leaves the
// old tail in place, and one running past the end would lengthen the record.
Rec& Rec::at(int pos, std::string_view value) {
    s.replace(std::size_t(pos - 1), value.size(), value);
    return *this;
}

// Cuts or pads the value to len first, so nothing of an earlier, longer value remains.
Rec& Rec::field(int pos, int len, std::string_view value) {
    std::string v(value.substr(0, std::size_t(len)));
    v.resize(std::size_t(len), ' ');
    return at(pos, v);
}

Rec acme_t(std::string_view name) {
    return Rec()
        .at(1, "T97")
        .at(4, "1")
        .at(6, "123456789")
        .field(15, 40, name)
        .at(55, "1 MAIN ST")
        .at(95, "BOSTON")
        .at(115, "MA")
        .at(117, "02110")
        .at(126, "12ABC");
}

// Amounts are in cents without a point: 1234.56 becomes 00000123456 in 11 places.
Rec smith_q() {
    return Rec()
        .at(1, "Q123456789")
        .at(11, "ACME TRADING CO")
        .at(46, "1 MAIN ST")
        .at(81, "BOSTON")
        .at(101, "MA")
        .at(103, "02110")
        .at(122, "A-100")
        .at(137, "UK")
        .at(139, "SMITH,JOHN")
        .at(244, "12 HIGH ST")
        .at(284, "LONDON")
        .at(324, "SW1")
        .at(335, "UNITED KINGDOM")
        .at(355, "0101")
        .at(359, "00000123456")
        .at(370, "0030")
        .at(374, "00000037037")
        .at(385, "ACME TRADING CO")
        .at(420, "123456789")
        .at(430, "0000000000")
        .at(450, "0000000000");
}

Rec acme_w(int q_count, std::string_view name) {
    // Eight digits and the terminator: a count of 2 gives "00000002".
    char count[9];
    std::snprintf(count, sizeof count, "%08d", q_count);
    return Rec()
        .at(1, "W97123456789")
        .field(13, 35, name)
        .at(48, "1 MAIN ST")
        .at(83, "BOSTON")
        .at(103, "MA")
        .at(105, "02110")
        .at(114, count)
        .at(122, "0000000246912")
        .at(135, "0000000074074");
}

// The y record is always added last, so callers list only the ones before it.
std::string mag_file(const std::vector<Rec>& records, std::string_view y) {
    std::string out;
    for (const Rec& r : records) out += r.line();
    return out + Rec().at(1, y).line();
}

// The length is given because the text begins with a NUL, at which the string would otherwise end.
void write_epson_config(const TempDir& dir) { dir.write("wdprnt", std::string("\0\0\1\0\0\0\0\0", 8)); }

int run_filing_with_keys(Screen& s, MagContext& ctx, const std::string& current, const std::string& keys) {
    // Queued before the run starts, since run_filing reads the keys itself.
    s.host.type(keys);
    return run_filing(ctx, current);
}

MagRun::MagRun() {
    ctx.mag.info = valid_info();
    std::filesystem::create_directory(dir.path / "A");
    write_epson_config(dir);
    // Turned on before any run, as shown() searches the recorded screens.
    screen.host.record_screens = true;
}

int MagRun::run(const std::string& current) { return run_filing_with_keys(screen, ctx, current); }

// Looks through every recorded screen, so a message that has since been closed is still found.
bool MagRun::shown(std::string_view text) const {
    for (const auto& s : screen.host.screens)
        if (s.find(text) != std::string::npos) return true;
    return false;
}
