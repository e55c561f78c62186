// magmedia run whole on the headless host: the four pages, filer_hook and its boxes, Alt+L, the
// filer menu and its TCC gate, leaving, emergency ends, and hostile .ad3 files.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mag/info_pages.h"
#include "mag/maginfo.h"
#include "mag/magmedia.h"
#include "tests/test_support.h"
#include "toolkit/msgbox.h"
#include "toolkit/toolkit.h"

namespace {

// Drives the whole program as a command line would, with the help files taken from the build
// directory. The host's script supplies the keys; when it runs out at a key wait, ScriptExhausted
// is thrown, which many tests use to stop in mid-run.
int run(HeadlessHost& host, const std::string& name = "ACME") {
    toolkit().help_dir_override = TALVO_HELP_BUILD_DIR;
    const char* args[] = {"magmedia", name.c_str()};
    return magmedia_main(host, 2, args);
}

std::string bytes_of(const MagInfo& m) { return std::string(reinterpret_cast<const char*>(&m), sizeof m); }

// A file of the wrong size fails the expectation, but the copy is still bounded by both sizes, so
// the test goes on without reading past the string.
MagInfo read_info(const TempDir& dir, const char* file = "ACME.ad3") {
    MagInfo m{};
    std::string bytes = dir.read(file);
    EXPECT_EQ(bytes.size(), sizeof m);
    std::memcpy(&m, bytes.data(), std::min(bytes.size(), sizeof m));
    return m;
}

// Searches the screens of the whole run, so a box that has since been closed is still found. It
// needs record_screens set before the run; for what is on the screen at the end, look at
// screens.back() instead.
bool shown(const HeadlessHost& host, const char* text) {
    for (const auto& s : host.screens)
        if (s.find(text) != std::string::npos) return true;
    return false;
}

// Tells the page by a text that stands on that page alone; 0 means none was recognised, for
// example when another screen covers the page.
int page_of(const std::string& screen) {
    if (screen.find("MAGNETIC MEDIA FILING PROCEDURE - 1042S") != std::string::npos) return 1;
    if (screen.find("Payer Name Control from 1099 package label") != std::string::npos) return 2;
    if (screen.find("2. Service Bureau") != std::string::npos) return 3;
    if (screen.find("LAST PAGE >> PGUP TO REVIEW") != std::string::npos) return 4;
    return 0;
}

// The array's length is deduced from the slot. The slot is cleared first and at most N - 1
// characters are copied, so a longer text is cut and the result keeps its NUL.
template <std::size_t N>
void set(char (&slot)[N], const char* text) {
    std::memset(slot, 0, N);
    std::memcpy(slot, text, std::min(std::strlen(text), N - 1));
}

TEST(FilerHook, Checks) {
    struct Case {
        const char* name;
        std::vector<std::pair<char* (*)(MagInfo&), const char*>> fields;  // set before the check
        char* (*edited)(MagInfo&);
        // In this table 2 accepts the field, 105 refuses a character other than X or x, 112
        // refuses two marks that exclude each other, 117 a missing TCC and 121 a return with no
        // type marked.
        int verdict;
    } cases[] = {
#define F(field) [](MagInfo& m) { return m.field; }
        {"y in a type box", {{F(original_x), "y"}}, F(original_x), 105},
        {"a blank in a type box", {{F(test_x), " "}}, F(test_x), 105},
        {"Original and Test: Test refused", {{F(original_x), "X"}, {F(test_x), "x"}}, F(test_x), 112},
        {"Original and Test: Original refused too", {{F(original_x), "X"}, {F(test_x), "x"}}, F(original_x), 112},
        {"an empty type box beside two marked ones passes",
         {{F(original_x), "X"}, {F(correction_x), "X"}},
         F(replacement_x),
         2},
        {"Test left empty with no type marked", {}, F(test_x), 121},
        {"Test left empty with Original marked", {{F(original_x), "X"}}, F(test_x), 2},
        {"another type box left empty", {}, F(replacement_x), 2},
        {"Test alone", {{F(test_x), "X"}}, F(test_x), 2},
        {"q in a transmitter box", {{F(service_bureau_x), "q"}}, F(service_bureau_x), 105},
        {"two kinds of transmitter", {{F(transfer_agent_x), "X"}, {F(other_transmitter_x), "X"}},
         F(other_transmitter_x), 112},
        {"an empty kind beside two marked ones passes",
         {{F(transfer_agent_x), "X"}, {F(other_transmitter_x), "X"}},
         F(service_bureau_x),
         2},
        {"1.44M and HD", {{F(cap_144m_x), "X"}, {F(cap_hd_x), "X"}}, F(cap_144m_x), 2},
        {"1.44M and 360K", {{F(cap_144m_x), "X"}, {F(cap_360k_x), "X"}}, F(cap_360k_x), 112},
        {"any two capacities refuse the third box", {{F(cap_144m_x), "X"}, {F(cap_360k_x), "X"}}, F(cap_12m_x), 112},
        {"z in a capacity box", {{F(cap_12m_x), "z"}}, F(cap_12m_x), 105},
        {"the HD box is not checked", {{F(cap_hd_x), "z"}}, F(cap_hd_x), 2},
        {"the foreign-corporation box is not checked", {{F(foreign_corp_x), "n"}}, F(foreign_corp_x), 2},
        {"cartridge boxes are not checked", {{F(track18_x), "n"}, {F(track36_x), "X"}}, F(track18_x), 2},
        {"no TCC", {}, F(tcc), 117},
        {"a TCC of underscores", {{F(tcc), "_____"}}, F(tcc), 117},
        {"a TCC", {{F(tcc), "12A34"}}, F(tcc), 2},
        {"another field", {{F(transmitter_name), "y"}}, F(transmitter_name), 2},
#undef F
    };
    for (const Case& c : cases) {
        // Each case starts from a new return, so marks made by one case cannot make another one
        // refuse.
        MagReturn mag;
        for (const auto& [slot, text] : c.fields) std::strcpy(slot(mag.info), text);
        EXPECT_EQ(filer_hook(mag, c.edited(mag.info)), c.verdict) << c.name;
    }
    // The hook has to know a field by its address. This buffer holds a y, which a type box would
    // refuse with 105, yet it passes because it lies outside the record.
    char outside[6] = "y";
    MagReturn mag;
    EXPECT_EQ(filer_hook(mag, outside), 2);
}

TEST(Magmedia, NewFileShowsEmptyPagesAndEscSavesItsRecord) {
    TempDir dir;
    HeadlessHost host;
    host.record_screens = true;
    host.type("\x1b");
    EXPECT_EQ(run(host), 0);
    EXPECT_NE(host.screens[0].find("FORM: MAGINF"), std::string::npos);
    EXPECT_NE(host.screens[0].find("FILE:         ACME"), std::string::npos);
    EXPECT_NE(host.screens[0].find("<Esc>Exit       Alt + (M)enu (C)alc (H)elp (L)ist"), std::string::npos);
    EXPECT_TRUE(host.screen_contains("...............SWITCHING"));
    const std::string saved = dir.read("ACME.ad3");
    ASSERT_EQ(saved.size(), 1340u);
    for (unsigned char b : saved) ASSERT_TRUE(b == 0 || b == '_');  // untouched: NUL or underscores
    EXPECT_EQ(saved.substr(122, 21), std::string(21, '\0'));           // the reserved bytes

    const char* no_name[] = {"magmedia"};
    HeadlessHost again;
    // The second host has no keys, so any wait would throw instead of returning 2.
    EXPECT_EQ(magmedia_main(again, 1, no_name), 2);  // no file to work on: refused, nothing shown
    EXPECT_EQ(again.key_waits, 0);
}

TEST(Magmedia, AReturnOpenInAnotherProgramIsRefused) {
    TempDir dir;
    // Stands in for the second program: it holds the return before magmedia starts, and magmedia's
    // own take must then fail.
    ReturnLock other;
    ASSERT_TRUE(other.take("ACME"));
    HeadlessHost host;
    host.record_screens = true;
    // The key that closes the box telling of the lock.
    host.type(" ");
    EXPECT_EQ(run(host), kExitReturnInUse);
    EXPECT_TRUE(shown(host, "ACME is open in another program"));
    // The refusal comes before anything is written, so no empty record is left beside a return
    // that someone else has open.
    EXPECT_FALSE(dir.exists("ACME.ad3"));
    // It holds the return while it runs (the other program cannot take it at the first key wait),
    // and not after, however the run ends.
    other.release();
    // A host that tries to take the return from within the run. At a key wait magmedia is
    // certainly still at work, so a successful take there would mean it does not hold the lock.
    struct Probe : HeadlessHost {
        ReturnLock* other = nullptr;
        bool taken_while_running = false;
        KeyRead read_key(KeyEvent& out, bool wait) override {
            // Only waiting reads are probed, before the read is passed on. The script is empty, so
            // the first such read throws after its probe.
            if (wait) taken_while_running = other->take("ACME");
            return HeadlessHost::read_key(out, wait);
        }
    } held;
    held.other = &other;
    // The run ends by an exception here, so the take that follows also proves that the lock is
    // given up when the stack unwinds, not only on a normal return.
    EXPECT_THROW(run(held), ScriptExhausted);
    EXPECT_FALSE(held.taken_while_running);
    EXPECT_TRUE(other.take("ACME"));
}

TEST(Magmedia, PageKeys) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> scans;
        int page;
        int row, col;  // where the cursor waits
    } cases[] = {
        {"PgDn on page 4 goes to page 1", {kScanPgDn, kScanPgDn, kScanPgDn, kScanPgDn}, 1, 8, 5},
        {"PgUp on page 1 stays there at its last field", {kScanPgUp}, 1, 23, 16},
        {"PgDn to page 3 shows the agent's IDN", {kScanPgDn, kScanPgDn}, 3, 3, 49},
        {"Up on page 2's first field is page 1's last", {kScanPgDn, kScanUp}, 1, 23, 16},
        {"Alt+L on page 2 only resumes editing", {kScanPgDn, kScanAltL}, 2, 3, 49},
        {"Down from the last payer slot wraps to page 1", {kScanPgDn, kScanPgDn, kScanPgDn, kScanPgUp, kScanPgDn}, 4, 8, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        HeadlessHost host;
        host.record_screens = true;
        for (auto k : c.scans) host.key(k);
        // The wait after the last key throws, and the screen and cursor of that wait are the last
        // ones recorded. They show where the keys have led.
        EXPECT_THROW(run(host), ScriptExhausted);
        EXPECT_EQ(page_of(host.screens.back()), c.page);
        EXPECT_EQ(host.cursors.back().row, c.row);
        EXPECT_EQ(host.cursors.back().col, c.col);
    }
}

TEST(Magmedia, PageFourHas105PayerSlotsAndPageThreeTheAgentIdn) {
    TempDir dir;
    MagInfo m{};
    // Each slot gets a text of its own, P0 to P104, so a slot drawn in the wrong place or twice
    // shows in the text of the row.
    for (int k = 0; k < kPayerSlots; ++k) set(m.payer_files[k], ("P" + std::to_string(k)).c_str());
    set(m.tx_agent_idn, "12-3456789");
    dir.write("ACME.ad3", bytes_of(m));
    HeadlessHost host;
    host.record_screens = true;
    host.key(kScanPgDn).key(kScanPgDn).key(kScanPgDn);
    EXPECT_THROW(run(host), ScriptExhausted);
    // One screen is kept for each key wait: index 0 is page 1 before any key, so index 2 is page 3
    // and index 3 is page 4.
    const std::string& page3 = host.screens[2];
    EXPECT_NE(page3.find("IDN (EIN/SSN)  12-3456789"), std::string::npos);
    // Slot k at column 3 + 10 (k mod 7), row 8 + k div 7, the field one column after its prompt.
    const std::string rows = host.screens[3];
    // row_text counts rows from 0, so row 8 of the page is 7 here. The 105 slots fill 15 rows of
    // seven; P98 is 14 * 7 and so opens the last one.
    EXPECT_NE(host.row_text(7).find("║  P0        P1  "), std::string::npos);
    EXPECT_NE(rows.find("P98       P99       P100      P101      P102      P103      P104"), std::string::npos);
}

TEST(Magmedia, BoxesOfTheFilerKeepTheCursorOnTheField) {
    struct Case {
        const char* name;
        const char* tcc;
        std::vector<std::uint8_t> scans;
        const char* typed;  // a character fills a one-character box, which ends its edit
        const char* box_text;
        int row, col;  // where the cursor waits after the box's key
    } cases[] = {
        {"y in Original", "12345", {}, "y", "Please enter  X (or x) only.", 8, 5},
        {"Original then Test", "12345", {}, "X\r\rX", "You marked TWO boxes", 8, 57},
        {"leaving Test empty with Enter", "12345", {kScanDown, kScanDown, kScanDown}, "\r",
         "You MUST mark one of the four types.", 8, 57},
        {"leaving the TCC empty", "", {kScanPgDn, kScanDown}, "\r", "     THIS NUMBER!", 4, 49},
        {"1.44M and 360K", "12345", {kScanPgDn, kScanDown, kScanDown}, "X\rX", "You marked TWO boxes", 6, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        MagInfo m{};
        set(m.tcc, c.tcc);
        dir.write("ACME.ad3", bytes_of(m));
        HeadlessHost host;
        host.record_screens = true;
        for (auto k : c.scans) host.key(k);
        // The space closes the box. In the second case X fills Original and moves on to
        // Replacement, two Enters pass Replacement and Correction, and the X in Test is the second
        // mark, so the cursor must wait at column 57 again.
        host.type(c.typed).type(" ");
        EXPECT_THROW(run(host), ScriptExhausted);
        // The box is looked for in all the screens, because by the last one its key has already
        // closed it.
        EXPECT_TRUE(shown(host, c.box_text));
        EXPECT_EQ(host.screens.back().find(c.box_text), std::string::npos);  // closed by its key
        EXPECT_EQ(host.cursors.back().row, c.row);
        EXPECT_EQ(host.cursors.back().col, c.col);
    }
}

TEST(Magmedia, NoTypeBoxReadsARawKeyAndHoldsOnlyWhenNotLeftUpwards) {
    TempDir dir;
    HeadlessHost host;
    host.record_screens = true;
    // Up from an empty Test box: the box, then the cursor goes on up to Correction.
    host.key(kScanDown).key(kScanDown).key(kScanDown).key(kScanUp).type("\x03");
    EXPECT_THROW(run(host), ScriptExhausted);  // Ctrl-C at the box is only its key
    EXPECT_TRUE(shown(host, "You MUST mark one of the four types."));
    EXPECT_EQ(host.cursors.back().row, 8);
    EXPECT_EQ(host.cursors.back().col, 39);
    // An emergency end would have saved the record, so the absence of the file shows that the box
    // used up the key.
    EXPECT_FALSE(dir.exists("ACME.ad3"));
}

TEST(Magmedia, UnderscoresAreDroppedOnlyFromAnAllUnderscoreField) {
    TempDir dir;
    // Original is marked so that Test can be left empty on the way. Otherwise its box would come
    // up and take one of the Enters, and the contact would never be reached.
    MagInfo m{};
    set(m.transmitter_name, "A_B");
    set(m.contact_name, "______");
    set(m.original_x, "X");
    dir.write("ACME.ad3", bytes_of(m));
    HeadlessHost host;
    // Over the four type boxes to the transmitter and the contact, then away.
    host.type("\r\r\r\r\r\r").type("\x1b");
    // Leaving a field is what cleans it, which is why both names are passed with Enter before Esc
    // saves. A_B keeps its underscore because it holds other characters too.
    EXPECT_EQ(run(host), 0);
    MagInfo saved = read_info(dir);
    EXPECT_STREQ(saved.transmitter_name, "A_B");
    EXPECT_STREQ(saved.contact_name, "");
}

TEST(Magmedia, AltLAddsTheChosenFileToTheFirstFreeSlot) {
    struct Case {
        const char* name;
        std::vector<std::string> taken;  // slots filled before
        const char* typed;               // in the list
        int slot;                        // where BETA lands; -1 nowhere
    } cases[] = {
        {"first empty slot", {"OTHER", "_"}, "B\r", 1},
        {"a slot of underscores is free", {"OTHER", "________"}, "B\r", 1},
        {"the current file is never added", {}, "A\r", -1},
        {"a file listed already is not added again", {"OTHER", "beta"}, "B\r", -1},
        {"Esc in the list adds nothing", {}, "\x1b", -1},
        {"slot 104 is never filled", std::vector<std::string>(104, "X"), "B\r", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The file on disk is in lower case while the program is started with ACME, so the case
        // that picks it also checks that the two names are compared without regard to case.
        dir.write("acme.H97", "");
        dir.write("BETA.H97", "");
        MagInfo m{};
        for (std::size_t k = 0; k < c.taken.size(); ++k) set(m.payer_files[k], c.taken[k].c_str());
        dir.write("ACME.ad3", bytes_of(m));
        HeadlessHost host;
        host.record_screens = true;
        // Three PgDn lead to page 4, where Alt+L opens the list. The typed letter moves to a file
        // and Enter takes it; the last Esc leaves the pages and so saves the record that is read
        // back.
        host.key(kScanPgDn).key(kScanPgDn).key(kScanPgDn).alt('l').type(c.typed).type("\x1b");
        EXPECT_EQ(run(host), 0);
        MagInfo saved = read_info(dir);
        // All slots are looked at, not only the expected one, so a name added twice or put in a
        // later slot fails as well. The comparison is exact: the beta already in a slot is not
        // mistaken for an added BETA.
        for (int k = 0; k < kPayerSlots; ++k) {
            std::string text = payer_slot_text(saved, k);
            if (k == c.slot) {
                EXPECT_EQ(text, "BETA");
            } else {
                EXPECT_NE(text, "BETA") << k;
            }
            // When nothing may be added, the current file must not turn up either, in the spelling
            // the list gives it.
            if (c.slot < 0) {
                EXPECT_NE(text, "acme") << k;
            }
        }
    }
}

// A slot typed on page 4 that repeats the current file or another slot, in any case, is refused
// with a box and emptied: no payer can be filed twice.
TEST(Magmedia, PageFourRefusesARepeatedPayer) {
    TempDir dir;
    HeadlessHost host;
    host.record_screens = true;
    host.key(kScanPgDn).key(kScanPgDn).key(kScanPgDn);
    // The first acme repeats the open file: the space closes the box and the emptied slot 0 takes
    // BETA. Beta in slot 1 then repeats slot 0, is refused the same way, and GAMMA goes into slot
    // 1.
    host.type("acme\r ").type("BETA\r").type("Beta\r ").type("GAMMA\r").type("\x1b");
    EXPECT_EQ(run(host), 0);
    int boxes = 0;
    // A box waits for one key and so leaves one screen; counting the screens that show it counts
    // the boxes.
    for (const auto& screen : host.screens)
        boxes += screen.find("This payer file is already to be filed.") != std::string::npos;
    EXPECT_EQ(boxes, 2);
    MagInfo saved = read_info(dir);
    EXPECT_EQ(payer_slot_text(saved, 0), "BETA");
    EXPECT_EQ(payer_slot_text(saved, 1), "GAMMA");
}

TEST(Magmedia, AltLWithNoFilesShowsNothing) {
    TempDir dir;
    HeadlessHost host;
    host.record_screens = true;
    // The directory holds no return, so Alt+L has nothing to list. The Esc must therefore reach
    // the pages and leave them; if a box came up, it would take that key and the run would end by
    // an exception.
    host.key(kScanPgDn).key(kScanPgDn).key(kScanPgDn).alt('l').type("\x1b");
    EXPECT_EQ(run(host), 0);
    EXPECT_FALSE(shown(host, "No Files Available"));
    MagInfo saved = read_info(dir);
    EXPECT_EQ(payer_slot_text(saved, 0), "");  // the slot the cursor was on, edited as empty
    // A slot nobody entered keeps the eight underscores of a new record; the one above was entered
    // and cleaned on leaving. Both count as free.
    EXPECT_EQ(payer_slot_text(saved, 1), "________");
}

TEST(Magmedia, HelpAndCalculatorResumeOnTheField) {
    TempDir dir;
    HeadlessHost host;
    host.record_screens = true;
    // Down moves to Replacement. The first Esc closes the help, Enter answers the calculator's
    // precision question and the second Esc closes the calculator, so the next wait is back on the
    // page.
    host.key(kScanDown).key(kScanAltH).type("\x1b").alt('c').type("\r\x1b");
    EXPECT_THROW(run(host), ScriptExhausted);
    EXPECT_TRUE(shown(host, "Mag Media Filing Help  <ESC> to Exit"));
    EXPECT_TRUE(shown(host, "Precision:"));
    EXPECT_EQ(page_of(host.screens.back()), 1);
    EXPECT_EQ(host.cursors.back().row, 8);  // the Replacement box
    EXPECT_EQ(host.cursors.back().col, 20);
}

TEST(Magmedia, FilerMenu) {
    struct Case {
        const char* name;
        const char* tcc;
        const char* keys;  // after Alt+M
        const char* screen_text;
        // Two is the entry at the start and the one after the menu. Without a TCC there are three:
        // the start, the return to the pages after the box, and the return after the filing run
        // was ended at its drive prompt.
        int page_calls;    // times the pages were entered (one click each)
    } cases[] = {
        // The menu drops the two keys typed ahead while the note's function ran ("..").
        {"the note line keeps the menu open", "12345", "\x1b[B\x1b[B\r..\x1b", "(only valid after processing)", 2},
        {"Esc in the menu", "12345", "\x1b", "Begin mag file process", 2},
        // The run asks for the drive first; Esc there ends it.
        {"Begin with a TCC runs the filing", "12345", "b\x1b", "Enter drive letter of disk to copy to:", 2},
        {"Begin without a TCC: the box, the pages, then the run", "", "b \x1b\x1b", "TCC NUMBER.  SEE F-4419.", 3},
        // The printer polls the keyboard for Esc: the x typed ahead goes to its ready check, the Esc
        // after it stops the print.
        {"Print transmittal", "12345", "px\x1b", "Print transmittal form(s)", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        MagInfo m{};
        set(m.tcc, c.tcc);
        dir.write("ACME.ad3", bytes_of(m));
        // The length is given because the bytes contain NULs; without it the string would be
        // empty.
        dir.write("wdprnt", std::string("\0\0\1\0\0\0\0\0", 8));  // an Epson printer: the transmittal prints at once
        HeadlessHost host;
        host.record_screens = true;
        host.alt('m');
        for (const char* k = c.keys; *k; ++k) {
            // The three characters of the sequence stand for one Down key: k moves on by two here
            // and by one in the loop. An Esc not followed by [B is typed as it is.
            if (k[0] == '\x1b' && k[1] == '[' && k[2] == 'B') host.key(kScanDown), k += 2;
            else host.type(std::string(1, *k));
        }
        // Leaves the pages after the menu's work is done, which ends the run and saves the record.
        host.type("\x1b");
        EXPECT_EQ(run(host), 0);
        EXPECT_TRUE(shown(host, c.screen_text));
        // Entering the pages sounds one click, so the tones count the entries even where two
        // visits look the same on the screen.
        EXPECT_EQ(int(host.tones.size()), c.page_calls);
        EXPECT_EQ(dir.read("ACME.ad3").size(), 1340u);
    }
}

TEST(Magmedia, EmergencyEndsSaveTheFieldBeingTyped) {
    for (bool terminate : {false, true}) {
        SCOPED_TRACE(terminate ? "hang-up" : "Ctrl-C/Break");
        TempDir dir;
        HeadlessHost host;
        // After the X the cursor is on Replacement, and three Enters pass Replacement, Correction
        // and Test. The transmitter's name gets no Enter: its text is still in the editor when the
        // end comes and must be saved from there.
        host.type("X\r\r\r").type("Acme Transmit");  // X fills its box and moves on
        if (terminate) host.terminate();
        else host.ctrl_c();
        // Nothing is scripted after the end, so a question or a key wait on the way out would
        // throw here.
        EXPECT_EQ(run(host), 0);
        MagInfo saved = read_info(dir);
        EXPECT_STREQ(saved.original_x, "X");
        EXPECT_STREQ(saved.transmitter_name, "Acme Transmit");
    }
}

TEST(Magmedia, HostileFilesOpenAndAreSavedAsTheirRecord) {
    MagInfo slots{};
    set(slots.payer_files[0], "../x");
    // Nine bytes fill the slot to its end, so reading it as a plain C string would run on into
    // slot 2.
    std::memcpy(slots.payer_files[1], "/etc/passwd", 9);  // no NUL
    std::memset(slots.tcc, 'T', sizeof slots.tcc);
    struct Case {
        const char* name;
        std::string bytes;
        std::string file_name = "ACME";
    } cases[] = {
        {"short", "AB"},
        {"long", std::string(5000, 'L')},
        {"no NUL anywhere", std::string(1340, 'W')},
        {"0xFF everywhere", std::string(1340, '\xFF')},
        {"payer slots naming paths", bytes_of(slots)},
        {"a file name of 200 characters", "", std::string(200, 'n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write(c.file_name + ".ad3", c.bytes);
        dir.write("OTHER.H97", "");
        HeadlessHost host;
        host.record_screens = true;
        // Every page shown, Alt+L on page 4, then away. Right closes the boxes the fields bring up
        // and changes nothing in a field.
        for (int p = 0; p < 4; ++p) host.key(kScanPgDn).key(kScanRight);
        // The four PgDn of the loop have come round to page 1, so three more reach page 4.
        host.key(kScanPgDn).key(kScanPgDn).key(kScanPgDn).alt('l').key(kScanRight).type("\r");
        host.key(kScanRight).type("\x1b").key(kScanRight).type("\x1b");
        EXPECT_EQ(run(host, c.file_name), 0);
        // Whatever length the file had, it is written back as one whole record of 1340 bytes.
        EXPECT_EQ(dir.read(c.file_name + ".ad3").size(), 1340u);
        EXPECT_TRUE(shown(host, "LAST PAGE >> PGUP TO REVIEW"));
    }
    // A FIFO under the file's name is not waited on: the pages start empty.
    TempDir dir;
    // Opening a FIFO for reading normally blocks until a writer comes. None does here, so a plain
    // open would hang the test.
    ASSERT_EQ(::mkfifo("ACME.ad3", 0644), 0);
    HeadlessHost host;
    host.type("\x1b");
    EXPECT_EQ(run(host), 0);
}

TEST(Magmedia, GoldenPages) {
    TempDir dir;
    HeadlessHost host;
    host.record_screens = true;
    host.key(kScanPgDn).key(kScanPgDn).key(kScanPgDn);
    EXPECT_THROW(run(host), ScriptExhausted);
    // Exactly one screen for each page: an extra wait, such as one for a box, would shift the
    // pages against their golden files.
    ASSERT_EQ(host.screens.size(), 4u);
    for (int page = 0; page < 4; ++page)
        expect_golden("maginfo_page" + std::to_string(page + 1) + ".txt", host.screens[std::size_t(page)]);
}

}  // namespace

namespace {

// A save that fails on leaving is told with the box of its cause, and the user stays on the pages
// (the script ends there) instead of seeing SWITCHING with the typed information gone.
TEST(Magmedia, FailedSaveOnLeavingIsToldAndKeepsThePages) {
    struct Case {
        const char* what;
        bool full;
        const char* box;
    };
    const Case cases[] = {{"disk full", true, "Insufficient disk space.  Data may be lost."},
                          {"no file can be made", false, "Disk error. Error opening file."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // A directory under the file's own name makes it impossible to open it for writing,
        // without any change to permissions.
        if (!c.full) std::filesystem::create_directory(dir.path / "ACME.ad3");
        HeadlessHost host;
        host.record_screens = true;
        // Esc tries to leave and the space closes the box. The next wait must then be on the
        // pages, where the script runs out.
        host.type("\x1b ");
        {
            // The optional lets one block serve both causes. The full disk lasts only to the end
            // of the block and is gone before the temporary directory is removed.
            std::optional<FullDisk> full;
            if (c.full) full.emplace(0);
            EXPECT_THROW(run(host), ScriptExhausted);
        }
        EXPECT_TRUE(shown(host, c.box));
        EXPECT_FALSE(host.screen_contains("...............SWITCHING"));
        EXPECT_EQ(page_of(host.screens.back()), 1) << "back on the pages";
    }
}

}  // namespace
