// talvo-batch on folders of returns: the check report line by line, the filing run against the
// screens' run, and the command line.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "batch/talvo_batch.h"
#include "mag/magmedia.h"
#include "text/format.h"
#include "tests/mag_fixture.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string read_stream(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    std::fclose(f);
    return s;
}

Outcome batch(std::vector<const char*> args) {
    args.insert(args.begin(), "talvo-batch");
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Outcome r;
    r.status = talvo_batch_main(int(args.size()), args.data(), out, err);
    r.out = read_stream(out);
    r.err = read_stream(err);
    return r;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// A form that passes every check and every rule of the entry screen.
Record1042S good_form() {
    Record1042S f = smith_form();
    set(f.recipient_idn, "234-56-7890");
    return f;
}

// A return of n good forms whose lines 62 and 63 agree with them.
Record1042 good_return(int n) {
    Record1042 r = acme_return(n);
    format_count_into(r.line62_count, n);
    AmountSum gross, tax;
    for (int i = 0; i < n; ++i) gross.add(good_form().line1_gross), tax.add(good_form().line1_tax_withheld);
    format_total_into(r.line63a_gross, sizeof r.line63a_gross, gross);
    format_total_into(r.line63b_tax, sizeof r.line63b_tax, tax);
    return r;
}

void write_info(const TempDir& dir, const std::string& name, const MagInfo& m) {
    dir.write(name + ".ad3", std::string(reinterpret_cast<const char*>(&m), sizeof m));
}

TEST(BatchCheck, CleanReturnsPass) {
    TempDir dir;
    write_info(dir, "ACME", valid_info());
    write_payer(dir, "ACME", good_return(2), {good_form(), good_form()});
    write_payer(dir, "BETA", good_return(1), {good_form()});
    const Outcome r = batch({"check"});
    EXPECT_EQ(r.out, "2 returns, 3 forms, 0 problems\n");
    EXPECT_EQ(r.status, 0);
}

}  // namespace
