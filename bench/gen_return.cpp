// Writes a return for the figures: <name>.H97 with its Form 1042, <name>.J97 with a given number
// of Forms 1042-S, each with its own recipient (last name NAME00001, NAME00002, ...) and amounts,
// and <name>.ad3 with the filing information a filing run needs (an original file to a hard disk).
//
//   talvo_gen_return NAME COUNT
//
// The totals of Form 1042 are left for the program to compute, as they are after a conversion.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mag/maginfo.h"
#include "returns/records.h"

namespace {

template <std::size_t N>
void put(char (&slot)[N], const char* fmt, auto... args) {
    std::snprintf(slot, N, fmt, args...);
}

bool write_file(const std::string& path, const void* data, std::size_t size, std::FILE*& f) {
    if (!f) f = std::fopen(path.c_str(), "wb");
    return f && std::fwrite(data, 1, size, f) == size;
}

}  // namespace

int main(int argc, char** argv) {
    int count = argc == 3 ? std::atoi(argv[2]) : -1;
    if (argc != 3 || std::strlen(argv[1]) > 8 || count < 0 || count > kMaxForms1042S) {
        std::fprintf(stderr, "usage: talvo_gen_return NAME COUNT   (NAME up to 8 characters, COUNT 0 to %d)\n",
                     kMaxForms1042S);
        return 2;
    }
    const std::string name = argv[1];

    Record1042 f{};
    f.form_count = std::int16_t(count);
    put(f.agent_name, "%s", "BENCH WITHHOLDING AGENT INC");
    put(f.agent_street, "%s", "100 MAIN STREET");
    put(f.agent_city, "%s", "SPRINGFIELD");
    put(f.agent_state, "%s", "IL");
    put(f.agent_zip, "%s", "62701");
    put(f.agent_idn, "%s", "36-1234567");
    std::FILE* h97 = nullptr;
    bool ok = write_file(name + ".H97", &f, sizeof f, h97);
    if (h97) std::fclose(h97);

    MagInfo m{};
    put(m.original_x, "%s", "X");
    put(m.cap_hd_x, "%s", "X");
    put(m.tcc, "%s", "12ABC");
    put(m.transmitter_name, "%s", "BENCH WITHHOLDING AGENT INC");
    put(m.contact_name, "%s", "JANE ROE");
    put(m.phone_area, "%s", "617");
    put(m.phone_number, "%s", "5551234");
    std::FILE* ad3 = nullptr;
    ok = ok && write_file(name + ".ad3", &m, sizeof m, ad3);
    if (ad3) std::fclose(ad3);

    std::FILE* j97 = nullptr;
    if (ok && count == 0) ok = (j97 = std::fopen((name + ".J97").c_str(), "wb")) != nullptr;
    for (int i = 1; ok && i <= count; ++i) {
        Record1042S r{};
        // Amounts small enough that the totals of 9,999 forms still fit their 10-character fields.
        double gross = 100.0 + (i * 37) % 900 + (i % 100) / 100.0;
        put(r.record_number, "%d", i);
        put(r.line1_income_code, "%02d", 1 + i % 15);
        put(r.line1_gross, "%10.2f", gross);
        put(r.line1_tax_rate, "%s", "30");
        put(r.line1_exemption_code, "%s", "0");
        put(r.line1_country_code, "%s", "FR");
        put(r.line1_tax_withheld, "%10.2f", gross * 0.30);
        put(r.recipient_code, "%s", "01");
        put(r.recipient_idn, "%03d-%02d-%04d", 100 + i % 500, 10 + i % 90, i);
        put(r.recipient_first_name, "FIRST%d", i % 1000);
        put(r.recipient_last_name, "NAME%05d", i);
        put(r.recipient_street, "%d RUE DE LA PAIX", 1 + i % 200);
        put(r.recipient_city, "%s", "PARIS");
        put(r.recipient_postal_code, "%05d", 75000 + i % 20);
        put(r.recipient_country, "%s", "FRANCE");
        std::memcpy(r.agent_name, f.agent_name, sizeof r.agent_name);
        std::memcpy(r.agent_street, f.agent_street, sizeof r.agent_street);
        std::memcpy(r.agent_city, f.agent_city, sizeof r.agent_city);
        std::memcpy(r.agent_state, f.agent_state, sizeof r.agent_state);
        std::memcpy(r.agent_zip, f.agent_zip, sizeof r.agent_zip);
        std::memcpy(r.agent_idn, f.agent_idn, sizeof r.agent_idn);
        ok = write_file(name + ".J97", &r, sizeof r, j97);
    }
    if (j97 && std::fclose(j97) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "talvo_gen_return: cannot write %s.H97 / %s.J97\n", name.c_str(), name.c_str());
        return 1;
    }
    return 0;
}
