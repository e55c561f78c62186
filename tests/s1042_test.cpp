// The Forms 1042-S: slots of the .J97 file, deleting and searching records, the entry screen
// (paging, the form menu, leaving it) and the whole program around it, Ctrl-C/Break included.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "returns/checks.h"
#include "prep/prep1042.h"
#include "returns/records.h"
#include "prep/return_file.h"
#include "prep/s1042_screen.h"
#include "returns/current_return.h"
#include "tests/test_support.h"
#include "toolkit/form_status.h"
#include "toolkit/toolkit.h"
#include "prep/prep_context.h"

namespace {

// Drives the Forms 1042-S at three levels: the slot functions on an open .J97 file, the entry
// screen fed with a script of keys, and the whole program run from its command line. Env supplies
// directory, screen and context for the first two; the program tests use a directory and a host of
// their own and read the files left behind. Results are checked in the records in memory, in the
// bytes on disk and in the recorded screens, which view_of boils down to a form status and a last
// name.
constexpr std::size_t kSlot = sizeof(Record1042S);
constexpr int kStateNameIndex = 56;  // the last cursor stop of the page

// The field is zeroed before the copy because tests compare whole records byte by byte, and
// leftovers after a short text would show. At most N - 1 characters are taken, so the last byte
// stays a terminator: "UK" in a three-byte field gives U, K and zero, and a longer text is cut.
template <std::size_t N>
void put(char (&slot)[N], std::string_view text) {
    std::memset(slot, 0, N);
    std::memcpy(slot, text.data(), std::min(text.size(), N - 1));
}

template <class R>
std::string bytes_of(const R& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// Joins the records without separators, so record k starts at (k - 1) * kSlot, the offset slot_of
// uses to read it back.
std::string j97_of(const std::vector<Record1042S>& forms) {
    std::string out;
    for (const Record1042S& r : forms) out += bytes_of(r);
    return out;
}

// Record k of a .J97 file's bytes (1-based); an empty record when the file is too short.
Record1042S slot_of(const std::string& file, int k) {
    Record1042S r{};
    // k must be at least 1. Record 2 starts at kSlot and needs a file of 2 * kSlot bytes; a slot
    // held in part counts as absent.
    std::size_t at = std::size_t(k - 1) * kSlot;
    if (file.size() >= at + kSlot) std::memcpy(&r, file.data() + at, kSlot);
    return r;
}

Record1042S filled(char c) { return filled_record<Record1042S>(c); }

Record1042S named(const char* last) {
    Record1042S r{};
    put(r.recipient_last_name, last);
    return r;
}

std::string trim(std::string s) {
    // For a string of blanks find_first_not_of gives npos, which min turns into the length, so the
    // whole string goes. The next line then gets npos as well, and npos + 1 is 0, which erases
    // from the start of an empty string.
    s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The status of a 1042-S page, "Form # 2 of 3" or "FOUND 1 of 2": row 1 after the key help, with
// the frame drawn as blanks and runs of blanks shortened to one.
std::string status_of(const std::string& screen) {
    std::string row = screen.substr(0, screen.find('\n'));
    // Frame characters take several bytes in UTF-8, so they are replaced as strings and not char
    // by char. The loop ends because the blank put in holds no frame character.
    for (const char* frame : {"─", "╓", "╖"})
        for (std::size_t p; (p = row.find(frame)) != std::string::npos;) row.replace(p, std::strlen(frame), " ");
    std::string out;
    // A blank is kept only after a character that is not one. This drops leading blanks and
    // shortens runs, and it has to come before the search for the key help, whose text is written
    // with single blanks.
    for (char c : row)
        if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
    const std::string_view key_help = "last form.. ";
    std::size_t p = out.find(key_help);
    return trim(p == std::string::npos ? out : out.substr(p + key_help.size()));
}

// The recipient's last name as shown on line 7, placeholders left out.
std::string last_name_of(const std::string& screen) {
    std::size_t row = 0;
    // Steps over eleven line ends, so row is the start of the twelfth screen line.
    for (int r = 1; r < 12; ++r) row = screen.find('\n', row) + 1;
    std::string line = screen.substr(row, screen.find('\n', row) - row);
    std::size_t p = line.find("(first)  ");
    // The question mark tells a screen without the name line from a form whose name is empty,
    // which gives an empty string.
    if (p == std::string::npos) return "?";
    // The label found is nine characters long, and the name starts one column after it, hence 10;
    // 17 is the width taken for the name. Underscores are the placeholders of an unfilled field,
    // so an empty field comes out as an empty string once they are erased.
    std::string name = line.substr(p + 10, 17);
    std::erase(name, '_');
    return trim(name);
}

std::string view_of(const std::string& screen) { return status_of(screen) + " | " + last_name_of(screen); }

// Looks through the recorded screens and not just the last one, so a box that has since been
// closed is still found. It needs host.record_screens to be set before the keys are played.
bool shown(const HeadlessHost& host, std::string_view text) {
    return std::any_of(host.screens.begin(), host.screens.end(),
                       [&](const std::string& s) { return s.find(text) != std::string::npos; });
}

// One test's world: a fresh directory and screen, empty records, the return ACME with the given
// Forms 1042-S in ACME.J97. The .J97 file is closed at the end whatever the test did.
struct Env {
    // The order of these members matters: host refers into screen, so screen must come first. The
    // destructor's body runs before the members are destroyed, so the .J97 file is closed while
    // its directory still exists.
    TempDir dir;
    Screen screen;
    HeadlessHost& host = screen.host;
    PrepContext ctx;

    Env() {
        std::strcpy(ctx.current.file_name, "ACME");
        host.record_screens = true;
    }
    ~Env() { s1042_close(ctx); }

    void forms(const std::vector<Record1042S>& list) {
        dir.write("ACME.J97", j97_of(list));
        // The count follows the number of slots written. A test that wants the two to disagree
        // sets form_count after this call.
        ctx.rec.r1042.form_count = std::int16_t(list.size());
    }
    std::string j97() const { return dir.read("ACME.J97"); }
    // Runs the screen until it is left (true) or the key script runs out (false).
    bool run_screen() {
        try {
            s1042_screen(ctx, "ACME");
            // Only a script that has run out is caught; another exception passes on and fails the
            // test. False is an expected result as well: tests let the keys run out on purpose to
            // examine the screen and the context in the middle of editing.
            return true;
        } catch (const ScriptExhausted&) {
            return false;
        }
    }
};

// ---- The .J97 file ----

TEST(S1042File, RecordKLiesAtItsSlotByteForByte) {
    Env env;
    PrepContext& ctx = env.ctx;
    env.forms({filled('a'), filled('b'), filled('c')});
    ASSERT_TRUE(s1042_open(ctx, "ACME"));
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(s1042_read(ctx, k));
        EXPECT_EQ(bytes_of(ctx.rec.r1042s), bytes_of(filled(char('a' + k - 1))));
    }
    // The record in memory is replaced first, so the write shows that slot 2 takes its bytes from
    // there. Comparing the whole file also shows that slots 1 and 3 and the length are untouched.
    ctx.rec.r1042s = filled('x');
    EXPECT_TRUE(s1042_write(ctx, 2));
    EXPECT_EQ(env.j97(), j97_of({filled('a'), filled('x'), filled('c')}));
    // A slot the file does not hold reads as an empty record.
    EXPECT_FALSE(s1042_read(ctx, 4));
    // Memory held the x record until the failed read, so an empty record here means the read
    // cleared it and did not just leave it alone.
    EXPECT_EQ(bytes_of(ctx.rec.r1042s), bytes_of(Record1042S{}));
}

TEST(S1042File, ClearKeepsVoidCorrectedAgentStateAndZip) {
    Env env;
    PrepContext& ctx = env.ctx;
    // Fills the record so that a field the clear misses would show. Expected starts from zero and
    // gets back just the four kept fields: two with their own text, two still holding the fill
    // character.
    ctx.rec.r1042s = filled('q');
    put(ctx.rec.r1042s.void_x, "X");
    put(ctx.rec.r1042s.agent_zip, "10001");
    s1042_clear(ctx);
    Record1042S expected{};
    put(expected.void_x, "X");
    // The last byte stays zero, as filled leaves a terminator at the end of the field.
    std::memset(expected.corrected_x, 'q', sizeof expected.corrected_x - 1);
    std::memset(expected.agent_state, 'q', sizeof expected.agent_state - 1);
    put(expected.agent_zip, "10001");
    EXPECT_EQ(bytes_of(ctx.rec.r1042s), bytes_of(expected));
}

TEST(S1042File, DeleteMovesTheFollowingRecordsDownAndKeepsTheLength) {
    // In the last case the count is 2 over three slots a, b and c. Deleting 1 moves b into slot 1
    // and empties slot 2, the last one counted, while c in slot 3 lies beyond the count and stays:
    // "b0c".
    struct Case {
        const char* name;
        int slots, count, k;
        const char* after;  // the slots afterwards, by fill byte; '0' a zero-filled slot
        int count_after;
        bool none_left;
    } cases[] = {
        {"middle", 3, 3, 2, "ac0", 2, false},
        {"first", 3, 3, 1, "bc0", 2, false},
        {"last", 3, 3, 3, "ab0", 2, false},
        {"the only one", 1, 1, 1, "0", 0, true},
        {"slots beyond the count are left alone", 3, 2, 1, "b0c", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Env env;
    PrepContext& ctx = env.ctx;
        std::vector<Record1042S> list;
        for (int i = 0; i < c.slots; ++i) list.push_back(filled(char('a' + i)));
        env.forms(list);
        // Replaces the count set by forms, because a case may count fewer forms than it has slots.
        ctx.rec.r1042.form_count = std::int16_t(c.count);
        ASSERT_TRUE(s1042_open(ctx, "ACME"));
        // The result tells whether the return has no forms left, which is true only for the case
        // that goes from one form to none.
        EXPECT_EQ(s1042_delete(ctx, c.k), c.none_left);
        EXPECT_EQ(ctx.rec.r1042.form_count, c.count_after);
        std::vector<Record1042S> expected;
        for (const char* p = c.after; *p; ++p) expected.push_back(*p == '0' ? Record1042S{} : filled(*p));
        EXPECT_EQ(env.j97(), j97_of(expected));
    }
}

// Whole-file passes go in blocks of records: a delete near the start and the sums must come out
// the same across the blocks' boundaries as one record at a time.
TEST(S1042File, DeleteAndSummarizeAcrossManyBlocks) {
    Env env;
    PrepContext& ctx = env.ctx;
    std::vector<Record1042S> list;
    // The names carry their numbers, so a record that is lost, doubled or out of order where two
    // blocks meet changes the comparison of the file.
    for (int i = 1; i <= 300; ++i) {
        Record1042S r = named(("N" + std::to_string(i)).c_str());
        put(r.line1_gross, "      1.00");
        put(r.line1_tax_withheld, "      0.25");
        list.push_back(r);
    }
    env.forms(list);
    ASSERT_TRUE(s1042_open(ctx, "ACME"));
    EXPECT_FALSE(s1042_delete(ctx, 2));
    std::vector<Record1042S> expected = list;
    // Index 1 is record 2. N3 to N300 each move down one slot, and the empty record added next
    // stands for the freed slot 300, since the file keeps its length.
    expected.erase(expected.begin() + 1);
    expected.push_back(Record1042S{});
    EXPECT_EQ(env.j97(), j97_of(expected));
    EXPECT_STREQ(ctx.rec.r1042s.recipient_last_name, "N300");  // the last record moved
    form1042s_summarize(ctx);
    // The count is now 299, so the emptied slot is not summed: 299 * 1.00 = 299.00 and 299 * 0.25
    // = 74.75.
    EXPECT_STREQ(ctx.rec.r1042.line62_count, "       299");
    EXPECT_STREQ(ctx.rec.r1042.s1042_gross, "    299.00");
    EXPECT_STREQ(ctx.rec.r1042.s1042_tax, "     74.75");
}

TEST(S1042Screen, ACountNoReturnCanHoldIsReadAsTheFormsOnFile) {
    PrepContext ctx;
    // A stored count below 0 or above 9999 gives way to the number of whole forms on disk: -1 and
    // 10001 over three slots both load as 3. A count within the range and not above the slots
    // stays, even 0 over three slots. With no whole slot the result is 0.
    struct Case {
        std::int16_t stored;
        std::size_t slots;  // whole forms in the .J97 (a half slot follows)
        int count;
    } cases[] = {
        {-1, 3, 3}, {10001, 3, 3}, {32767, 0, 0}, {-32768, 2, 2}, {2, 3, 2}, {0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TempDir dir;
        Record1042 r{};
        r.form_count = c.stored;
        dir.write("ACME.H97", bytes_of(r));
        std::string j97;
        for (std::size_t i = 0; i < c.slots; ++i) j97 += bytes_of(named("SMITH"));
        // Half a slot at the end must not raise the number of whole forms.
        dir.write("ACME.J97", j97 + std::string(kSlot / 2, 'x'));
        ASSERT_TRUE(record1042_load(ctx, "ACME", false));
        EXPECT_EQ(ctx.rec.r1042.form_count, c.count);
    }
}

// ---- Searching ----

TEST(S1042Search, NameTest) {
    // Matching ignores case on both sides and finds the phrase at any position. "SMSMITH" is the
    // telling case: the third letter breaks the first attempt and also begins the real match at
    // index 2, so a search that went on after it would miss the name. An empty phrase matches a
    // name with text in it, but a name of blanks or placeholders matches nothing, not even a
    // placeholder.
    struct Case {
        std::string_view name, phrase;
        bool match;
    } cases[] = {
        {"JOHNSMITH", "SMITH", true},
        {"SMITHE", "SMITH", true},
        // After a false start the name is searched on: every holder of the phrase is found.
        {"SSMITH", "SMITH", true},
        {"SMSMITH", "SMITH", true},
        {"SMISMITH", "smith", true},
        {"SMITSMIT", "SMITH", false},
        {"SMITH", "smi", true},
        {"Smithers", "smi", true},
        {"SMYTHE", "smi", false},
        {"SMI", "SMITH", false},
        {"X", "", true},
        {"", "", false},
        {"", "S", false},
        {"_________________", "", false},
        {"_________________", "_", false},
        {"   ", "", false},
        // A phrase that ends before its buffer does: nothing after its end is compared.
        {"AXBC", std::string_view("ABC", 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + std::string(c.phrase));
        EXPECT_EQ(s1042_name_matches(c.name, c.phrase), c.match);
    }
}

TEST(S1042Search, KeepsTheFirst500MatchesAndLeavesTheRecordInMemory) {
    Env env;
    PrepContext& ctx = env.ctx;
    // Record 3 is the one name that does not match, so 509 of the 510 do. Matches hold record
    // numbers counted from 1: the third is 4, and the 500th is 501 because one record was passed
    // over. Records 502 to 510 match too but fall past the limit.
    std::vector<Record1042S> list(510, named("SMITH"));
    list[2] = named("JONES");
    env.forms(list);
    ASSERT_TRUE(s1042_open(ctx, "ACME"));
    // Searching reads other records, so a name found in no slot is put in memory to show that the
    // form on screen comes through unchanged.
    ctx.rec.r1042s = named("ON SCREEN");
    env.host.type("smi\r");
    EXPECT_TRUE(s1042_search(ctx));
    ASSERT_EQ(ctx.s1042.matches.size(), 500u);
    EXPECT_EQ(ctx.s1042.matches.front(), 1);
    EXPECT_EQ(ctx.s1042.matches[2], 4);
    EXPECT_EQ(ctx.s1042.matches.back(), 501);
    EXPECT_STREQ(ctx.rec.r1042s.recipient_last_name, "ON SCREEN");
    EXPECT_TRUE(shown(env.host, " Search phrase for recipient last name:"));
}

TEST(S1042Search, NothingFoundOrEsc) {
    // In the first script Enter starts the search and the blank closes the box that says nothing
    // was found. In the second Esc leaves the question half typed, and no box may appear. Both
    // return false, so the caller can't tell them apart by the result; the box makes the
    // difference.
    struct Case {
        const char* keys;
        bool box;
    } cases[] = {
        {"zzz\r ", true},
        {"sm\x1b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Env env;
    PrepContext& ctx = env.ctx;
        env.forms({named("SMITH"), named("JONES")});
        ASSERT_TRUE(s1042_open(ctx, "ACME"));
        env.host.type(c.keys);
        EXPECT_FALSE(s1042_search(ctx));
        EXPECT_EQ(shown(env.host, "Search phrase for recipient name not found."), c.box);
        EXPECT_EQ(env.host.keys_left(), 0u);
    }
}

// ---- The entry screen ----

TEST(S1042Screen, NewReturnCreatesTheFileAndLeavingWritesOneRecord) {
    Env env;
    PrepContext& ctx = env.ctx;
    Record1042& f = ctx.rec.r1042;
    put(f.agent_name, "ACME CORP"), put(f.agent_street, "1 MAIN ST"), put(f.agent_city, "NEW YORK");
    put(f.agent_idn, "12-3456789"), put(f.agent_state, "CA"), put(f.agent_zip, "90001");
    // Esc is the single key: there is no .J97 file and the count is 0, yet the screen starts form
    // 1 and writes it on the way out.
    env.host.type("\x1b");
    ASSERT_TRUE(env.run_screen());
    EXPECT_EQ(status_of(env.host.screens.at(0)), "Form # 1 of 1");
    ASSERT_EQ(env.j97().size(), kSlot);
    // The blank agent fields of the form took the agent of the return.
    const Record1042S r = slot_of(env.j97(), 1);
    EXPECT_STREQ(r.agent_name, "ACME CORP");
    EXPECT_STREQ(r.agent_street, "1 MAIN ST");
    EXPECT_STREQ(r.agent_city, "NEW YORK");
    EXPECT_STREQ(r.agent_idn, "12-3456789");
    EXPECT_STREQ(r.agent_state, "CA");
    EXPECT_STREQ(r.agent_zip, "90001");
    EXPECT_STREQ(r.record_number, "1");
    EXPECT_EQ(ctx.rec.r1042.form_count, 1);
    EXPECT_STREQ(ctx.rec.r1042.line62_count, "         1");
    // What the caller gets back: Form 1042 is the active form again, its label is restored, and
    // the .J97 file is closed by the screen itself, before Env's destructor could do it.
    EXPECT_FALSE(ctx.current.s1042_active);
    EXPECT_TRUE(ctx.current.form1042_active);
    EXPECT_STREQ(toolkit().ed.form_label, "1042  ");
    EXPECT_FALSE(s1042_is_open(ctx));
}

TEST(S1042Screen, AFileThatCannotBeOpenedIsToldAndEndsTheScreen) {
    struct Case {
        const char* name;
        // The function returns void because ASSERT_EQ, used in the FIFO case, returns without a
        // value on failure. The lambdas capture nothing, so they convert to a plain function
        // pointer.
        void (*make)(const std::filesystem::path&);
    } cases[] = {
        {"a directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
        // A FIFO would block the program on its open for ever.
        {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Env env;
    PrepContext& ctx = env.ctx;
        c.make(env.dir.path / "ACME.J97");
        ctx.rec.r1042.form_count = 2;
        // The blank closes the error box. No Esc follows, so a true result from run_screen means
        // the screen ended by itself.
        env.host.type(" ");
        ASSERT_TRUE(env.run_screen());
        EXPECT_TRUE(shown(env.host, "Disk error. Error opening file."));
        EXPECT_EQ(env.host.keys_left(), 0u);
        // A file that can't be opened must not change the count, or a later save of the return
        // would lose track of its forms.
        EXPECT_EQ(ctx.rec.r1042.form_count, 2);
        EXPECT_FALSE(ctx.current.s1042_active);
        EXPECT_TRUE(ctx.current.form1042_active);
        EXPECT_FALSE(s1042_is_open(ctx));
    }
}

TEST(S1042Screen, AFailedWriteIsToldAndEditingGoesOn) {
    Env env;
    PrepContext& ctx = env.ctx;
    env.dir.write("ACME.J97", "");
    ctx.rec.r1042.form_count = 2;
    env.host.key(kScanPgDn).type(" ").type("\x1b").type(" ");  // a box after the page key and after Esc
    {
        // The full disk covers just the run of the screen; the empty .J97 file was written before
        // it.
        FullDisk full;
        ASSERT_TRUE(env.run_screen());
    }
    EXPECT_EQ(env.host.keys_left(), 0u);
    auto boxes = std::count_if(env.host.screens.begin(), env.host.screens.end(), [](const std::string& s) {
        return s.find("Insufficient disk space.  Data may be lost.") != std::string::npos;
    });
    EXPECT_EQ(boxes, 2);
    // Index 2 comes after form 1 and its box: the page key still moved on to form 2 although form
    // 1 could not be written.
    EXPECT_EQ(status_of(env.host.screens.at(2)), "Form # 2 of 2");
}

TEST(S1042Screen, LeavingCountsAndSumsIntoLines62And63) {
    Env env;
    PrepContext& ctx = env.ctx;
    Record1042S a{}, b{}, c{};
    put(a.line1_income_code, "15"), put(a.line1_gross, "    100.00"), put(a.line1_tax_withheld, "     30.00");
    put(b.line1_income_code, "15"), put(b.line1_gross, "    200.00"), put(b.line1_tax_withheld, "     60.00");
    put(b.line2_income_code, "16"), put(b.line2_gross, "     50.00"), put(b.line2_tax_withheld, "     15.00");
    env.forms({a, b, c});
    put(ctx.rec.r1042.form1000_gross, "     25.00");
    put(ctx.rec.r1042.form1000_tax, "      5.00");
    env.host.type("\x1b");
    ASSERT_TRUE(env.run_screen());
    const Record1042& f = ctx.rec.r1042;
    EXPECT_STREQ(f.line62_count, "         3");
    EXPECT_STREQ(f.s1042_gross, "    350.00");
    EXPECT_STREQ(f.s1042_tax, "    105.00");
    EXPECT_STREQ(f.line63a_gross, "    375.00");
    EXPECT_STREQ(f.line63b_tax, "    110.00");
    // The return itself is saved by the main control, not by the screen.
    EXPECT_FALSE(env.dir.exists("ACME.H97"));
    // Leaving wrote the form on screen back with its lines computed.
    EXPECT_STREQ(slot_of(env.j97(), 1).line1_net_income, "    100.00");
    EXPECT_STREQ(slot_of(env.j97(), 1).total_gross, "    100.00");
}

TEST(S1042Screen, SameCodesOnBothLinesBlockEsc) {
    struct Case {
        const char* name;
        void (*change)(Record1042S&);
        bool blocked;
    } cases[] = {
        {"identical codes", [](Record1042S&) {}, true},
        {"exemption codes are not compared", [](Record1042S& r) { put(r.line2_exemption_code, "1"); }, true},
        {"line 2 rate differs", [](Record1042S& r) { put(r.line2_tax_rate, "15"); }, false},
        {"line 2 income code differs", [](Record1042S& r) { put(r.line2_income_code, "13"); }, false},
        {"country compared with case", [](Record1042S& r) { put(r.line2_country_code, "uk"); }, false},
        {"line 2 income code blank", [](Record1042S& r) { put(r.line2_income_code, "__"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Env env;
    PrepContext& ctx = env.ctx;
        Record1042S r{};
        put(r.line1_income_code, "12"), put(r.line1_gross, "    100.00"), put(r.line1_tax_rate, "30");
        put(r.line1_exemption_code, "0"), put(r.line1_country_code, "UK");
        put(r.line2_income_code, "12"), put(r.line2_gross, "     50.00"), put(r.line2_tax_rate, "30");
        put(r.line2_exemption_code, "0"), put(r.line2_country_code, "UK");
        c.change(r);
        env.forms({r});
        // Esc; when refused: a key for the box, then line 1's income code (editing resumes on it)
        // becomes 15, and Esc leaves.
        env.host.type("\x1b");
        if (c.blocked) env.host.type(" ").type("15").type("\x1b");
        ASSERT_TRUE(env.run_screen());
        EXPECT_EQ(env.host.keys_left(), 0u);
        EXPECT_EQ(shown(env.host, "All coded sections of both entries are the same."), c.blocked);
        if (c.blocked) {
            EXPECT_TRUE(shown(env.host, "The two entries should be combined into one entry."));
            EXPECT_TRUE(shown(env.host, "             << PRESS ANY KEY >>"));
        }
        EXPECT_STREQ(slot_of(env.j97(), 1).line1_income_code, c.blocked ? "15" : "12");
        EXPECT_FALSE(ctx.current.s1042_active);
    }
}

TEST(S1042Screen, AddCopiesTheAgentAndKeepsStateZipAndMarksOfTheFormShown) {
    Env env;
    PrepContext& ctx = env.ctx;
    Record1042& f = ctx.rec.r1042;
    put(f.agent_name, "ACME CORP"), put(f.agent_street, "1 MAIN ST"), put(f.agent_city, "NEW YORK");
    put(f.agent_idn, "12-3456789"), put(f.agent_state, "CA"), put(f.agent_zip, "90001");
    Record1042S first = named("SMITH");
    put(first.void_x, "X"), put(first.corrected_x, "X"), put(first.agent_name, "OLD AGENT");
    put(first.agent_state, "NY"), put(first.agent_zip, "10001"), put(first.line1_gross, "    100.00");
    put(first.line1_income_code, "15");
    env.forms({first, named("JONES"), named("BROWN")});
    env.host.alt('m').type("A");
    // The keys run out on the new form, so the checks below see it in memory while it is still
    // being edited.
    ASSERT_FALSE(env.run_screen());
    EXPECT_EQ(view_of(env.host.dump_text()), "Form # 4 of 4 | ");
    EXPECT_EQ(ctx.rec.r1042.form_count, 4);
    EXPECT_EQ(env.j97().size(), 3 * kSlot);  // the new form is written once it is left
    const Record1042S& r = ctx.rec.r1042s;
    EXPECT_STREQ(r.agent_name, "ACME CORP");
    EXPECT_STREQ(r.agent_street, "1 MAIN ST");
    EXPECT_STREQ(r.agent_city, "NEW YORK");
    EXPECT_STREQ(r.agent_idn, "12-3456789");
    // State and zip come from the form shown before, NY and 10001, and not from the return, which
    // has CA and 90001. Name, street, city and number come from the return, so OLD AGENT is not
    // carried over.
    EXPECT_STREQ(r.agent_state, "NY");
    EXPECT_STREQ(r.agent_zip, "10001");
    EXPECT_STREQ(r.void_x, "X");
    EXPECT_STREQ(r.corrected_x, "X");
    EXPECT_TRUE(is_blank(r.line1_gross));
    EXPECT_TRUE(is_blank(r.recipient_last_name));
    EXPECT_STREQ(r.record_number, "4");
    // The form shown before was written back first.
    EXPECT_STREQ(slot_of(env.j97(), 1).recipient_last_name, "SMITH");
    // The agent of the return goes into the new form but does not replace a name already on an
    // older one.
    EXPECT_STREQ(slot_of(env.j97(), 1).agent_name, "OLD AGENT");
}

TEST(S1042Screen, AddIsRefusedAt9999Forms) {
    Env env;
    PrepContext& ctx = env.ctx;
    env.forms({named("SMITH")});
    // Setting the count alone reaches the limit without building 9999 records; the file still
    // holds one slot. The last key closes the box that refuses the new form.
    ctx.rec.r1042.form_count = kMaxForms1042S;
    const std::string before = env.j97();
    env.host.alt('m').type("A").type(" ");
    ASSERT_FALSE(env.run_screen());
    EXPECT_TRUE(shown(env.host, "This file already holds 9999 forms 1042-S, the most"));
    EXPECT_EQ(ctx.rec.r1042.form_count, kMaxForms1042S);
    EXPECT_EQ(env.j97(), before);
    EXPECT_EQ(view_of(env.host.dump_text()), "Form # 1 of 9999 | SMITH");
}

TEST(S1042Screen, DeleteShowsTheRecordThatTookTheSlot) {
    struct Case {
        const char* name;
        // After one page down TWO is on screen; deleting it brings THREE into slot 2, and the
        // screen stays there. After two pages down THREE is deleted, slot 3 is beyond the new
        // count of 2, and the screen falls back to form 2.
        int pages_down;  // to reach the record deleted
        const char* after;
    } cases[] = {
        {"first", 0, "Form # 1 of 2 | TWO"},
        {"middle", 1, "Form # 2 of 2 | THREE"},
        {"last", 2, "Form # 2 of 2 | TWO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Env env;
    PrepContext& ctx = env.ctx;
        env.forms({named("ONE"), named("TWO"), named("THREE")});
        for (int i = 0; i < c.pages_down; ++i) env.host.key(kScanPgDn);
        env.host.alt('m').type("D");
        ASSERT_FALSE(env.run_screen());
        EXPECT_EQ(view_of(env.host.dump_text()), c.after);
        EXPECT_EQ(ctx.rec.r1042.form_count, 2);
        // The freed slot at the end is not cut off, so the length says nothing about how many
        // forms there are; form_count does.
        EXPECT_EQ(env.j97().size(), 3 * kSlot);
    }
}

TEST(S1042Screen, DeletingTheOnlyRecordRemovesTheFileAndLeaves) {
    Env env;
    PrepContext& ctx = env.ctx;
    Record1042S r = named("SMITH");
    put(r.line1_income_code, "15"), put(r.line1_gross, "    100.00");
    env.forms({r});
    env.host.alt('m').type("D");
    // There is no Esc in the script: with the last form gone the screen ends by itself.
    ASSERT_TRUE(env.run_screen());
    EXPECT_FALSE(env.dir.exists("ACME.J97"));
    EXPECT_EQ(ctx.rec.r1042.form_count, 0);
    EXPECT_STREQ(ctx.rec.r1042.line62_count, "         0");
    // The sums are worked out again after the delete, so the 100.00 of the deleted form is gone
    // from the return.
    EXPECT_STREQ(ctx.rec.r1042.s1042_gross, "      0.00");
    EXPECT_FALSE(ctx.current.s1042_active);
    EXPECT_TRUE(ctx.current.form1042_active);
    // Opening the screen again starts an empty form 1: the deleted form does not come back.
    env.host.type("\x1b");
    ASSERT_TRUE(env.run_screen());
    EXPECT_TRUE(is_blank(slot_of(env.j97(), 1).recipient_last_name));  // placeholders only
    EXPECT_TRUE(is_blank(slot_of(env.j97(), 1).line1_gross));
}

TEST(S1042Screen, PageKeysAtTheEndsWriteAndStay) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> pages;  // before typing 15 into line 1's income code
        std::uint8_t last;                // the page key after it
        int slot;                         // where the 15 is written
        const char* view;
        int field, cursor_row, cursor_col;  // where editing goes on (1-based row and column)
    } cases[] = {
        {"PgDn on the last", {kScanPgDn}, kScanPgDn, 2, "Form # 2 of 2 | TWO", kLine1IncomeCodeIndex, 7, 6},
        {"PgUp on the first", {}, kScanPgUp, 1, "Form # 1 of 2 | ONE", kStateNameIndex, 24, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Env env;
    PrepContext& ctx = env.ctx;
        env.forms({named("ONE"), named("TWO")});
        for (std::uint8_t k : c.pages) env.host.key(k);
        env.host.type("15").key(c.last);
        ASSERT_FALSE(env.run_screen());
        const std::string file = env.j97();
        EXPECT_STREQ(slot_of(file, c.slot).line1_income_code, "15");
        EXPECT_STREQ(slot_of(file, c.slot).recipient_last_name, c.slot == 1 ? "ONE" : "TWO");
        EXPECT_EQ(ctx.s1042.current, c.slot);
        EXPECT_EQ(view_of(env.host.dump_text()), c.view);
        EXPECT_EQ(toolkit().ed.cur_field, c.field);
        // The host counts rows and columns from 0, the table from 1.
        EXPECT_EQ(env.host.cursor_row + 1, c.cursor_row);
        EXPECT_EQ(env.host.cursor_col + 1, c.cursor_col);
    }
}

TEST(S1042Screen, SearchBrowsesTheMatchesAndWritesEachBackToItsOwnSlot) {
    Env env;
    PrepContext& ctx = env.ctx;
    env.forms({named("SMITH"), named("JONES"), named("Smithers")});
    env.host.alt('m').type("S").type("smi\r");
    // The matches are records 1 and 3. PgDn shows the second, 15 is typed into it, and PgDn at the
    // end of the matches stays there. PgUp and PgDn go back and forth once. Esc then ends the
    // browsing and returns to the form shown before the search, not to Form 1042, so the run ends
    // by running out of keys.
    env.host.key(kScanPgDn).type("15").key(kScanPgDn).key(kScanPgUp).key(kScanPgDn).type("\x1b");
    ASSERT_FALSE(env.run_screen());
    std::vector<std::string> views;
    for (const std::string& s : env.host.screens) {
        // Screens with the search question open are left out, and a view equal to the one before
        // is dropped, as typing gives several screens of the same form.
        if (s.find(" Search phrase for recipient last name:") != std::string::npos) continue;
        std::string v = view_of(s);
        if (views.empty() || views.back() != v) views.push_back(v);
    }
    const std::vector<std::string> expected = {
        "Form # 1 of 3 | SMITH", "FOUND 1 of 2 | SMITH", "FOUND 2 of 2 | Smithers",
        "FOUND 1 of 2 | SMITH",  "FOUND 2 of 2 | Smithers", "Form # 1 of 3 | SMITH",
    };
    EXPECT_EQ(views, expected);
    const std::string file = env.j97();
    // Match 2 is record 3, so the 15 must land in slot 3; writing by match number would have put
    // it into the slot of JONES.
    EXPECT_STREQ(slot_of(file, 3).line1_income_code, "15");
    EXPECT_STREQ(slot_of(file, 3).recipient_last_name, "Smithers");
    EXPECT_TRUE(is_blank(slot_of(file, 1).line1_income_code));
    EXPECT_STREQ(slot_of(file, 1).recipient_last_name, "SMITH");
    EXPECT_EQ(ctx.s1042.current, 1);
}

// ---- The whole program ----

int run_prep(HeadlessHost& host, const char* name) {
    const char* argv[] = {"prep1042", name};
    return prep1042_main(host, 2, argv);
}

struct LineEntry {
    const char *code, *gross, *rate, *exemption, *withheld, *country;
};

// Types one line of a Form 1042-S, starting on its income code: codes fill their fields and move
// on by themselves; the allowances and the computed net income are passed with Enter.
void type_line(HeadlessHost& host, const LineEntry& l) {
    // The first Enter ends the gross amount and the next two pass the fields up to the rate. Codes
    // must have the full width of their field: a shorter one would not move on, and the rest of
    // the line would be typed into the wrong fields.
    host.type(l.code).type(l.gross).type("\r").type("\r").type("\r").type(l.rate).type(l.exemption);
    host.type(l.withheld).type("\r").type(l.country);
}

Record1042 read_return(const TempDir& dir) {
    Record1042 r{};
    // A file of the wrong size is reported, and min keeps the copy within both buffers; what a
    // short file lacks stays zero.
    std::string bytes = dir.read("ACME.H97");
    EXPECT_EQ(bytes.size(), sizeof r);
    std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
    return r;
}

TEST(Prep1042Forms1042S, ThreeFormsTypedOneDeletedThenSaved) {
    PrepContext ctx;
    TempDir dir;
    HeadlessHost host;
    host.type(" ");  // "No file in current directory."
    host.alt('m').type("S");
    type_line(host, {"15", "100", "30", "0", "30", "UK"});
    host.alt('m').type("A");
    type_line(host, {"15", "200", "30", "0", "60", "UK"});
    type_line(host, {"16", "50", "30", "0", "15", "UK"});
    host.alt('m').type("A");
    type_line(host, {"15", "300", "30", "0", "90", "UK"});
    // PgUp writes the third form before it shows the second. The order matters, because the delete
    // moves the third form down from the file.
    host.key(kScanPgUp).alt('m').type("D");  // back to the second form and delete it
    // The first Esc leaves the Forms 1042-S; the second, with Y, ends the program.
    host.type("\x1b").type("\x1bY");
    EXPECT_EQ(run_prep(host, "ACME"), 0);
    EXPECT_EQ(host.keys_left(), 0u);

    Record1042 r = read_return(dir);
    EXPECT_EQ(r.form_count, 2);
    EXPECT_STREQ(r.line62_count, "         2");
    // The deleted form held 200 + 50 gross and 60 + 15 tax. What remains is 100 + 300 = 400 and 30
    // + 90 = 120.
    EXPECT_STREQ(r.s1042_gross, "    400.00");
    EXPECT_STREQ(r.s1042_tax, "    120.00");
    EXPECT_STREQ(r.line63a_gross, "    400.00");
    EXPECT_STREQ(r.line63b_tax, "    120.00");

    const std::string file = dir.read("ACME.J97");
    ASSERT_EQ(file.size(), 3 * kSlot);
    Record1042S first = slot_of(file, 1), second = slot_of(file, 2);
    EXPECT_STREQ(first.line1_income_code, "15");
    EXPECT_STREQ(first.line1_gross, "    100.00");
    EXPECT_STREQ(first.line1_tax_rate, "30");
    EXPECT_STREQ(first.line1_exemption_code, "0");
    EXPECT_STREQ(first.line1_tax_withheld, "     30.00");
    EXPECT_STREQ(first.line1_country_code, "UK");
    EXPECT_STREQ(second.line1_gross, "    300.00");  // the third form took the second slot
    EXPECT_EQ(bytes_of(slot_of(file, 3)), bytes_of(Record1042S{}));
}

TEST(Prep1042Forms1042S, ARecipientIdnTypedAfterABlankKeepsItsNumber) {
    PrepContext ctx;
    TempDir dir;
    HeadlessHost host;
    host.type(" ");  // "No file in current directory."
    host.alt('m').type("S");
    type_line(host, {"15", "100", "30", "0", "30", "UK"});
    for (int i = 0; i < 8 + 4; ++i) host.type("\r");  // line 2 left empty, over the totals of line 3
    // The blank and the ten characters make eleven keys. The stored number must begin with its 1
    // and still end in 9, so the blank may not take a place in the field.
    host.type("01").type(" 12-3456789");               // recipient code, then the IDN after a blank
    host.type("\x1b").type("\x1bY");
    EXPECT_EQ(run_prep(host, "ACME"), 0);
    EXPECT_EQ(host.keys_left(), 0u);
    const Record1042S form = slot_of(dir.read("ACME.J97"), 1);
    EXPECT_STREQ(form.recipient_code, "01");
    EXPECT_STREQ(form.recipient_idn, "12-3456789");
}

// Amounts of a million and more keep every cent on the forms, in their sums and in Form 1042.
TEST(Prep1042Forms1042S, LargeAmountsKeepEveryCent) {
    PrepContext ctx;
    TempDir dir;
    HeadlessHost host;
    host.type(" ");  // "No file in current directory."
    host.alt('m').type("S");
    type_line(host, {"15", "999999.99", "30", "0", "299999.99", "UK"});
    host.alt('m').type("A");
    // Typed with one decimal, the amount is stored with two, and 1234567.80 then fills the ten
    // characters of the field with no blank in front.
    type_line(host, {"15", "1234567.8", "30", "0", "370370.34", "UK"});
    host.type("\x1b").type("\x1bY");
    EXPECT_EQ(run_prep(host, "ACME"), 0);
    EXPECT_EQ(host.keys_left(), 0u);

    const std::string file = dir.read("ACME.J97");
    EXPECT_STREQ(slot_of(file, 1).line1_gross, " 999999.99");
    EXPECT_STREQ(slot_of(file, 1).total_gross, " 999999.99");
    EXPECT_STREQ(slot_of(file, 2).line1_gross, "1234567.80");
    EXPECT_STREQ(slot_of(file, 2).line1_net_income, "1234567.80");
    Record1042 r = read_return(dir);
    // Gross is 999999.99 + 1234567.80 = 2234567.79 and tax 299999.99 + 370370.34 = 670370.33; a
    // sum rounded to fewer digits would lose the cents.
    EXPECT_STREQ(r.s1042_gross, "2234567.79");
    EXPECT_STREQ(r.s1042_tax, " 670370.33");
    EXPECT_STREQ(r.line63a_gross, "2234567.79");
    EXPECT_STREQ(r.line63b_tax, " 670370.33");
}

TEST(Prep1042Forms1042S, EmergencyEndSavesTheFormBeingTyped) {
    PrepContext ctx;
    struct Case {
        const char* name;
        bool ctrl_c;         // else a hang-up or terminate (SIGHUP/SIGTERM)
        const char* gross;   // typed into line 1's gross income
        bool calculator = false;
    } cases[] = {
        {"Ctrl-C and a key", true, "100\r"},
        {"hang-up", false, "100\r"},
        // The amount still being typed is saved as leaving the field would have formatted it.
        {"Ctrl-C in the middle of an amount", true, "100"},
        {"hang-up in the middle of an amount", false, "100"},
        // The calculator open over the form (its question answered, an entry begun): the form
        // beneath is saved as it stands.
        {"Ctrl-C in the calculator", true, "100", true},
        {"hang-up in the calculator", false, "100", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ctx.rec = PrepRecords{};
        Record1042 existing{};
        put(existing.agent_name, "ACME CORP");
        // With a return on disk there is no message about a missing file, so the script starts
        // with the menu and not with a blank.
        dir.write("ACME.H97", bytes_of(existing));
        HeadlessHost host;
        host.record_screens = true;
        host.alt('m').type("S").type("15").type(c.gross);
        // Enter answers the calculator's question and 7 begins an entry. Neither may reach the
        // form beneath, whose gross is still checked as 100.00.
        if (c.calculator) host.alt('c').type("\r7");
        if (c.ctrl_c) {
            // Ctrl-C shows a box that waits for a key; a hang-up shows none, so a key given after
            // it would be left over and fail the check on keys_left.
            host.ctrl_c().type(" ");
        } else {
            host.terminate();
        }
        EXPECT_EQ(run_prep(host, "ACME"), 0);
        EXPECT_EQ(host.keys_left(), 0u);
        EXPECT_EQ(shown(host, "CTRL-C/BREAK"), c.ctrl_c);
        if (c.ctrl_c) {
            EXPECT_TRUE(shown(host, "You pressed an emergency escape sequence."));
        }

        const std::string file = dir.read("ACME.J97");
        ASSERT_EQ(file.size(), kSlot);
        EXPECT_STREQ(slot_of(file, 1).line1_income_code, "15");
        EXPECT_STREQ(slot_of(file, 1).line1_gross, "    100.00");
        Record1042 r = read_return(dir);
        EXPECT_EQ(r.form_count, 1);
        EXPECT_STREQ(r.line62_count, "         1");
        EXPECT_STREQ(r.s1042_gross, "    100.00");
        // The return is loaded before the forms are typed, so an emergency save must keep its
        // agent and not write an empty Form 1042 over it.
        EXPECT_STREQ(r.agent_name, "ACME CORP");
    }
}

TEST(Prep1042Forms1042S, AWrongCountNeverDeletesFormsThatWereNotShown) {
    PrepContext ctx;
    TempDir dir;
    Record1042 r{};
    // Loading turns -1 into 3, the whole forms in the .J97 file. The delete therefore moves TWO
    // and THREE down, and the count saved at the end is 2.
    r.form_count = -1;
    dir.write("ACME.H97", bytes_of(r));
    std::string j97 = bytes_of(named("ONE")) + bytes_of(named("TWO")) + bytes_of(named("THREE"));
    dir.write("ACME.J97", j97);
    HeadlessHost host;
    host.record_screens = true;
    host.alt('m').type("S");
    host.alt('m').type("D");  // delete form 1 of 3
    host.type("\x1b").type("\x1bY");
    EXPECT_EQ(run_prep(host, "ACME"), 0);
    EXPECT_TRUE(shown(host, "of"));
    const std::string file = dir.read("ACME.J97");
    ASSERT_EQ(file.size(), 3 * kSlot);
    EXPECT_STREQ(slot_of(file, 1).recipient_last_name, "TWO");
    EXPECT_STREQ(slot_of(file, 2).recipient_last_name, "THREE");
    EXPECT_EQ(read_return(dir).form_count, 2);
}

}  // namespace
