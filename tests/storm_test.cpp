// Keystroke storms through prep1042 and magmedia from each of their screens: thousands of seeded
// random keys, after which every data file keeps its exact size and Esc still leaves the program.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "mag/maginfo.h"
#include "mag/magmedia.h"
#include "prep/prep1042.h"
#include "returns/records.h"
#include "toolkit/printer.h"
#include "prep/return_file.h"
#include "tests/storm.h"
#include "toolkit/msgbox.h"
#include "toolkit/toolkit.h"
#include "prep/prep_context.h"

namespace {

// TALVO_STORM_KEYS and TALVO_STORM_SEED make a longer or a different storm, e.g.
//   TALVO_STORM_KEYS=200000 TALVO_STORM_SEED=7 build/san/tests/talvo_tests --gtest_filter="*Storm*"
long env_number(const char* name, long fallback) {
    const char* v = std::getenv(name);
    // An unset or empty variable gives the fallback. atol turns text without a leading number into
    // 0, and for 0 keys run_storm starts no program.
    return v && *v ? std::atol(v) : fallback;
}
// Both settings are read once, during static initialisation, so the variables must be in the
// environment before the test program starts.
const long kKeysPerStorm = env_number("TALVO_STORM_KEYS", 5000);
const unsigned kFirstSeed = unsigned(env_number("TALVO_STORM_SEED", 1042));

// Every data file the two programs write, with its size.
const std::vector<SizeRule> kDataFiles = {
    {"*.H97", sizeof(Record1042)},
    {"*.J97", sizeof(Record1042S), true},
    {"*.X97", sizeof(Record4419)},
    {"*.K97", sizeof(Record2758)},
    {"*.ad3", sizeof(MagInfo)},
    {kPrinterConfigFile, sizeof(PrinterConfig)},
    {"mag3.tmp", 13},
    {"1042TAX*", 500, true},  // the magnetic-media file: records of 498 characters and CR LF
};

// STORM is the base name of the files that write_filing_files puts into the current directory.
int run_mag(HeadlessHost& host) {
    toolkit().help_dir_override = TALVO_HELP_BUILD_DIR;
    const char* args[] = {"magmedia", "STORM"};
    return magmedia_main(host, 2, args);
}

// An empty args starts prep1042 at its file-name prompt, while STORM names the return that
// write_return made.
int run_prep(HeadlessHost& host, std::vector<const char*> args) {
    toolkit().help_dir_override = TALVO_HELP_BUILD_DIR;
    args.insert(args.begin(), "prep1042");
    int status = prep1042_main(host, int(args.size()), args.data());
    return status;
}

// A return with an agent and three Forms 1042-S, and a printer on LPT1 (its file LPT1.PRN).
void write_return() {
    // The files go into the current directory, which run_storm has already made a fresh temporary
    // one. Each record is written as the raw bytes of its struct, so every file starts at a size
    // that kDataFiles accepts.
    PrinterConfig printer;
    printer.epson = 1;
    std::ofstream(kPrinterConfigFile, std::ios::binary).write(reinterpret_cast<const char*>(&printer), sizeof printer);
    Record1042 r{};
    // Must agree with the number of records written to STORM.J97 below: Adams, Baker and Clark.
    r.form_count = 3;
    std::strcpy(r.agent_name, "Storm Trading Co");
    std::strcpy(r.agent_idn, "12-3456789");
    // Amounts are right-aligned in ten characters, here three blanks and 1000.00.
    std::strcpy(r.liability[0][0], "   1000.00");
    std::ofstream("STORM.H97", std::ios::binary).write(reinterpret_cast<const char*>(&r), sizeof r);
    std::ofstream j97("STORM.J97", std::ios::binary);
    for (const char* last : {"Adams", "Baker", "Clark"}) {
        Record1042S s{};
        std::strcpy(s.line1_income_code, "01");
        std::strcpy(s.line1_gross, "    100.00");
        std::strcpy(s.recipient_last_name, last);
        j97.write(reinterpret_cast<const char*>(&s), sizeof s);
    }
}

// The keys that leave the program and their number of repeats stay at the defaults of StormTarget.
// With named false the program gets no argument, so the storm begins at the start-up prompt.
StormTarget prep_target(const char* name, std::function<void(HeadlessHost&)> to_screen, bool named = true) {
    StormTarget t;
    t.name = name;
    // named is captured by value because the function object outlives this call.
    t.run = [named](HeadlessHost& host) {
        return named ? run_prep(host, {"STORM"}) : run_prep(host, {});
    };
    t.files = write_return;
    t.to_screen = std::move(to_screen);
    t.sizes = kDataFiles;
    return t;
}

// LPT1 a file in a directory that does not exist: every ready check finds the printer in error.
StormTarget failing_printer(StormTarget t) {
    // The capture copies the earlier run before t.run is replaced, so the new function calls the
    // old one and not itself.
    t.run = [run = t.run](HeadlessHost& host) {
        // The destructor removes the variable even when run throws ScriptExhausted, so the failing
        // printer does not carry over into the targets that follow.
        struct Lpt1 {
            Lpt1() { setenv("TALVO_LPT1", "no-such-directory/lpt1", 1); }
            ~Lpt1() { unsetenv("TALVO_LPT1"); }
        } lpt1;
        return run(host);
    };
    return t;
}

// For magmedia also filing information that passes its checks and a drive A (./A).
void write_filing_files() {
    write_return();
    MagInfo info{};
    std::strcpy(info.original_x, "X");
    std::strcpy(info.tcc, "12ABC");
    std::strcpy(info.transmitter_name, "Storm Transmitter");
    std::ofstream("STORM.ad3", std::ios::binary).write(reinterpret_cast<const char*>(&info), sizeof info);
    std::filesystem::create_directory("A");
}

// Keeps the name, keys and size rules that prep_target fills in, and replaces what is run and the
// files it starts with.
StormTarget mag_target(const char* name, std::function<void(HeadlessHost&)> to_screen) {
    StormTarget t = prep_target(name, std::move(to_screen));
    t.run = run_mag;
    t.files = write_filing_files;
    return t;
}

// The position of a target is its test parameter and part of its seed, so inserting one in the
// middle gives every later target a different storm. Adding at the end leaves the existing storms
// as they are.
std::vector<StormTarget> storm_targets() {
    return {
        prep_target("control page 1", [](HeadlessHost&) {}),
        prep_target("control page 2", [](HeadlessHost& h) { h.key(kScanPgDn); }),
        prep_target("control page 3", [](HeadlessHost& h) { h.key(kScanPgDn).key(kScanPgDn); }),
        prep_target("Forms 1042-S screen", [](HeadlessHost& h) { h.alt('m').type("s"); }),
        prep_target("1042-S form menu", [](HeadlessHost& h) { h.alt('m').type("s").alt('m'); }),
        prep_target("main menu", [](HeadlessHost& h) { h.alt('m'); }),
        prep_target("printer menu", [](HeadlessHost& h) { h.alt('m').type("p"); }),
        prep_target("help menu", [](HeadlessHost& h) { h.alt('m').type("h"); }),
        prep_target("help viewer", [](HeadlessHost& h) { h.key(kScanAltH); }),
        prep_target("start-up prompt", [](HeadlessHost&) {}, false),
        prep_target("calculator", [](HeadlessHost& h) { h.alt('c'); }),
        prep_target("Form 4419", [](HeadlessHost& h) { h.alt('m').type("g"); }),
        prep_target("Form 2758", [](HeadlessHost& h) { h.alt('m').type("r"); }),
        prep_target("printer type", [](HeadlessHost& h) { h.alt('m').type("py"); }),
        prep_target("printing a return", [](HeadlessHost& h) { h.alt('m').type("pp"); }),
        failing_printer(prep_target("printing to a printer that fails", [](HeadlessHost& h) { h.alt('m').type("pt"); })),
        mag_target("magmedia page 1", [](HeadlessHost&) {}),
        mag_target("magmedia page 4", [](HeadlessHost& h) { h.key(kScanPgDn).key(kScanPgDn).key(kScanPgDn); }),
        mag_target("magmedia payer list", [](HeadlessHost& h) {
            // Three times PgDn leads from page 1 to page 4, where Alt-L opens the list.
            h.key(kScanPgDn).key(kScanPgDn).key(kScanPgDn).alt('l');
        }),
        mag_target("magmedia menu", [](HeadlessHost& h) { h.alt('m'); }),
        mag_target("a filing run", [](HeadlessHost& h) { h.alt('m').type("b").type("A\r"); }),
    };
}

// The parameter is an index into storm_targets(), which is built anew at each use.
class Storm : public testing::TestWithParam<std::size_t> {};

TEST_P(Storm, KeysFromTheScreen) {
    const StormTarget t = storm_targets()[GetParam()];
    // With the default first seed, target 0 gets 1043 and target 3 gets 1046. A failure reports
    // this sum, but TALVO_STORM_SEED takes the first seed: to repeat 1046 on target 3, set 1042.
    const unsigned seed = kFirstSeed + unsigned(GetParam()) + 1;
    StormReport r = run_storm(t, seed, kKeysPerStorm);
    for (const auto& f : r.faults) ADD_FAILURE() << t.name << " (seed " << seed << "): " << f;
    // run_storm counts up to exactly this number unless a fault makes it return early.
    EXPECT_GE(r.keys, kKeysPerStorm);
    std::printf("storm %-34s seed %u: %ld keys, %d starts\n", t.name, seed, r.keys, r.starts);
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, Storm, testing::Range<std::size_t>(0, storm_targets().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             std::string name = storm_targets()[info.param].name;
                             // GoogleTest takes letters, digits and underscores in a parameter
                             // name, and the names must still differ after the replacement.
                             // "1042-S form menu" becomes 1042_S_form_menu.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
