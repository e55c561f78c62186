// Pop-up menus, message boxes, the help viewer and the directory picker on the headless host.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "prep/prep1042.h"
#include "returns/current_return.h"
#include "tests/test_support.h"
#include "toolkit/help.h"
#include "toolkit/menu.h"
#include "toolkit/msgbox.h"
#include "toolkit/picker.h"
#include "toolkit/toolkit.h"
#include "prep/prep_context.h"

namespace {

// Written by sub_checks_parent while the parent menu is still open, because a menu action takes no
// arguments and its int result is the menu's own answer. Other tests run the same action and leave
// a value here, so a test that reads it must clear it first.
bool g_parent_capital_dim = false;

// Returns 100 or 101 for a chosen item and 0 for Esc. The parent menu acts on that value: a
// non-zero one closes it and becomes its own result, while 0 leaves it open. The entry with the
// empty label ends the table.
int sub_plain() {
    static const MenuItem items[] = {{" Alpha ", nullptr, 100}, {" Beta  ", nullptr, 101}, {"", nullptr, 0}};
    return menu_popup(items, 31, 8, 0x07, 0x70);
}

// The sample has to be taken before sub_plain runs, since that call returns only when the sub-menu
// is finished. The cell position holds only for kMain opened at 1, 1 with this label on its first
// row, and 0x07 is the normal text attribute the tests pass to menu_popup, so equality means the
// capital is no longer highlighted.
int sub_checks_parent() {
    // The parent menu's hot keys are not bright while a sub-menu is open above it.
    g_parent_capital_dim = cell_attr(screen_cell(4, 2)) == 0x07;  // the X of " eXit"
    return sub_plain();
}

// An entry with a function gets its result from that function, so the 0 beside " Printer    " is
// never a choice of its own. Hot keys come from the capital in each label (X, P, C); " -convert
// " has none and is reached by its sign. The order matters to the tests: Up from the first entry
// must land on 67.
const MenuItem kMain[] = {
    {" eXit       ", nullptr, 1},
    {" Printer    ", sub_checks_parent, 0},
    {" Close menu ", nullptr, 5},
    {" -convert   ", nullptr, 67},
    {"", nullptr, 0},
};

// Each script must be used up exactly. Keys left over would mean the menu closed too early, so
// keys_left is checked as well as the result.
TEST(Menu, KeysChooseItems) {
    struct Case {
        const char* name;
        std::vector<KeyEvent> keys;
        int result;
    } cases[] = {
        {"hot key lower case", {{'x', 0}}, 1},
        {"hot key upper case", {{'X', 0}}, 1},
        {"Up on the first wraps to the last", {{0, kScanUp}, {13, 0}}, 67},
        {"Down past the last wraps to the first", {{0, kScanUp}, {0, kScanDown}, {13, 0}}, 1},
        {"a sign picks the item holding it", {{'-', 0}}, 67},
        {"Esc returns 0", {{27, 0}}, 0},
        {"a key matching nothing is ignored", {{'Q', 0}, {'c', 0}}, 5},
        {"a plain item of a sub-menu travels up", {{'P', 0}, {'B', 0}}, 101},
        // The script's keys are all typed ahead, so the two after the sub-menu's Esc are dropped;
        // Enter then reopens the sub-menu: the parent's selection is unchanged.
        {"Esc in a sub-menu keeps the parent open", {{'P', 0}, {27, 0}, {' ', 0}, {' ', 0}, {13, 0}, {'A', 0}}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        // An event with a character is typed as that character; one whose character is 0 is sent
        // by its scan code, as with {0, kScanUp}.
        for (auto k : c.keys) k.ch ? (void)s.host.type(std::string(1, char(k.ch))) : (void)s.host.key(k.scan);
        EXPECT_EQ(menu_popup(kMain, 1, 1, 0x07, 0x70), c.result);
        EXPECT_EQ(s.host.keys_left(), 0u);
        EXPECT_EQ(toolkit().video.count, 0);  // every menu window closed
    }
}

TEST(Menu, HotKeysBrightWhileWaitingDimUnderASubMenu) {
    Screen s;
    s.host.record_screens = true;
    // P opens the sub-menu and Esc closes it with 0. The two spaces are there to be dropped, so
    // that the last Esc reaches the parent and closes it with 0; without them that Esc would
    // itself be dropped.
    s.host.type("P").type("\x1b").type("  ").type("\x1b");
    g_parent_capital_dim = false;
    EXPECT_EQ(menu_popup(kMain, 1, 1, 0x07, 0x70), 0);
    EXPECT_TRUE(g_parent_capital_dim);
    EXPECT_FALSE(toolkit().video.highlight_caps);
}

TEST(Menu, TypeAheadAfterASubMenuReturnsZeroIsDropped) {
    Screen s;
    // Esc leaves the sub-menu with 0; the key waiting then (X) and the next one (X) are dropped.
    s.host.type("P").type("\x1b").type("X").type("X").type("c");
    // A result of 5 shows that both X keys were dropped: had either reached the parent, its hot
    // key would have returned 1 before the c was read.
    EXPECT_EQ(menu_popup(kMain, 1, 1, 0x07, 0x70), 5);
}

// Builds a help file in memory: width and height as 16-bit numbers, low byte first, then the text
// of the pages with no separators or line ends. For w = 4 and h = 2 the header is 04 00 02 00, and
// each page after it takes 4 * 2 = 8 characters.
std::string help_file(int w, int h, const std::string& pages) {
    std::string out;
    out += char(w & 0xFF), out += char(w >> 8), out += char(h & 0xFF), out += char(h >> 8);
    return out + pages;
}

TEST(Help, PagesClampAtBothEnds) {
    TempDir dir;
    // 24 characters at 8 a page make three pages, beginning with AAAA, CCCC and EEEE.
    dir.write("test.hlp", help_file(4, 2, "AAAABBBBCCCCDDDDEEEEFFFF"));
    Screen s;
    s.host.record_screens = true;
    s.host.key(kScanPgUp).key(kScanPgDn).key(kScanPgDn).key(kScanPgDn).type("\x1b");
    std::strcpy(toolkit().help.file_name, "test.hlp");
    std::strcpy(toolkit().help.title, "T");
    toolkit().help.start_page = 1;
    help_show();
    ASSERT_EQ(s.host.screens.size(), 5u);
    // One screen is recorded for each key waited for, showing the page before that key acts. PgUp
    // on page 1 stays there, two PgDn reach pages 2 and 3, the third PgDn stays on 3, and Esc
    // closes.
    const char* expected[] = {"AAAA", "AAAA", "CCCC", "EEEE", "EEEE"};
    for (int i = 0; i < 5; ++i) EXPECT_NE(s.host.screens[std::size_t(i)].find(expected[i]), std::string::npos) << i;
    EXPECT_EQ(toolkit().video.count, 0);
}

TEST(Help, PartialPageIsNeverShownAndStartPageIsClamped) {
    TempDir dir;
    dir.write("half.hlp", help_file(4, 2, "AAAABBBBCCCCDDDDEEEE"));  // two and a half pages
    Screen s;
    s.host.record_screens = true;
    s.host.key(kScanPgDn).type("\x1b");
    std::strcpy(toolkit().help.file_name, "half.hlp");
    // 20 characters hold two whole pages of 8, and the last 4 do not count as a page. Start page 9
    // therefore becomes 2, and PgDn has nowhere further to go, so both screens show CCCC.
    toolkit().help.start_page = 9;
    help_show();
    ASSERT_EQ(s.host.screens.size(), 2u);
    EXPECT_NE(s.host.screens[0].find("CCCC"), std::string::npos);
    EXPECT_NE(s.host.screens[1].find("CCCC"), std::string::npos);
}

// No key is scripted, so the help viewer has to return without waiting for one.
TEST(Help, StartPageZeroShowsNothing) {
    Screen s;
    toolkit().help.start_page = 0;
    help_show();
    EXPECT_EQ(s.host.key_waits, 0);
}

TEST(Help, MissingOrDamagedFileGivesTheWarningBox) {
    struct Case {
        const char* file;
        // An empty string means that no file is created at all, not that an empty one is; "<fifo>"
        // asks for a FIFO. Other values are the file's contents. The damaged cases are a zero
        // width, a width of 79 even though its page is complete, and 3 characters where one page
        // needs 8.
        std::string bytes;
        const char* text;
    } cases[] = {
        {"calc.hlp", "", "The help file calc.hlp is not found"},
        {"zero.hlp", help_file(0, 5, "xxxx"), "The help file zero.hlp is damaged"},
        {"wide.hlp", help_file(79, 1, std::string(79, 'x')), "The help file wide.hlp is damaged"},
        {"short.hlp", help_file(4, 2, "AAA"), "The help file short.hlp is damaged"},
        // A FIFO is not read (it would block for ever): it is a help file that is not there.
        {"fifo.hlp", "<fifo>", "The help file fifo.hlp is not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        // The FIFO is made under a relative name, so the TempDir must already exist and be the
        // current directory.
        if (c.bytes == "<fifo>") ASSERT_EQ(mkfifo(c.file, 0644), 0);
        else if (!c.bytes.empty()) dir.write(c.file, c.bytes);
        Screen s;
        s.host.record_screens = true;
        s.host.type(" ");
        const char* saved = toolkit().help_dir_override;
        // Points the fallback directory at nothing, so that a real calc.hlp from the build cannot
        // be found in place of the missing one. The setting is global to the toolkit and is put
        // back after the call.
        toolkit().help_dir_override = "/nonexistent";
        std::strcpy(toolkit().help.file_name, c.file);
        toolkit().help.start_page = 1;
        help_show();
        toolkit().help_dir_override = saved;
        ASSERT_EQ(s.host.screens.size(), 1u);
        EXPECT_NE(s.host.screens[0].find(c.text), std::string::npos);
        EXPECT_NE(s.host.screens[0].find("┌ Warning: "), std::string::npos);
        EXPECT_NE(s.host.screens[0].find("Press any key to continue."), std::string::npos);
        // Centred 40 by 5: interior from column 20, row 10, so its frame's corner is at 19, 9.
        std::string screen = s.host.screens[0];
        // Eight steps past a newline lead to the start of the ninth line, which is row 9 counting
        // from 1. The 18 spaces before the corner put it in column 19. The length is taken with
        // strlen because the corner character is more than one byte long in UTF-8.
        std::size_t line8 = 0;
        for (int n = 0; n < 8; ++n) line8 = screen.find('\n', line8) + 1;
        EXPECT_EQ(screen.substr(line8, 18 + std::strlen("┌ Warning: ")), std::string(18, ' ') + "┌ Warning: ");
    }
}

TEST(Help, TextColourFollowsTheVideoMode) {
    for (int mode : {3, 7}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        dir.write("calc.hlp", help_file(4, 1, "ABCD"));
        Screen s(mode);
        s.host.type("\x1b");
        // help_calc fills in the file name, title and text colour itself, so the test sets none of
        // them. The file has a single 4 by 1 page, and Esc closes it.
        help_calc(1);
        EXPECT_EQ(toolkit().help.text_attr, mode == 3 ? 0x07 : 0x70);
        EXPECT_STREQ(toolkit().help.title, "Calculator Help  <ESC> to Exit");
    }
}

// Opens the window that pick_list paints its entries in, so it must be created after the Screen
// and before the pick. Its inside starts at row 2, which is why the tests look for the first
// visible entry in s.row(2). There is no destructor, so the window is still open for that check
// after the pick returns.
struct ListWindow {
    explicit ListWindow(int rows) { win_open(35, 2, 12, rows, kFrameSingle, "", 0x07, 0x07); }
};

// Entry i is named F(100 + i), so 1 gives F101 and 25 gives F125. Three digits keep the names the
// same length, and no name can be found inside another.
std::vector<std::string> names(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back("F" + std::to_string(100 + i) + ".H97   ");
    return out;
}

// The array holds pointers into the caller's strings, which must outlive the call, and ends with a
// null pointer as pick_list expects. The result is the entry's index counted from 0.
int pick(Screen&, const std::vector<std::string>& entries) {
    std::vector<const char*> list;
    for (const auto& e : entries) list.push_back(e.c_str());
    list.push_back(nullptr);
    return pick_list(list.data());
}

TEST(Picker, MovesScrollsAndPages) {
    // The window shows 20 rows; chosen counts from 0 and top_row_entry from 1. Six Downs and PgDn
    // move the top to index 20 and would select 20 + 6 = 26, which is cut to 24, the last of 25.
    // With two Downs, 20 + 2 = 22 fits. PgUp from index 24 with the top at 20 keeps the offset of
    // 4 and gives index 4 on the first page.
    struct Case {
        const char* name;
        int entries;
        std::vector<std::uint8_t> scans;  // then Enter
        int chosen;
        int top_row_entry;  // entry number (1-based) shown on the first row at the end
    } cases[] = {
        {"Down on the last of three does nothing", 3, {kScanDown, kScanDown, kScanDown}, 2, 1},
        {"Up on the first does nothing", 3, {kScanUp}, 0, 1},
        {"Down on row 20 scrolls by one", 25, std::vector<std::uint8_t>(20, kScanDown), 20, 2},
        {"PgDn keeps the offset, clamped to the last", 25,
         {kScanDown, kScanDown, kScanDown, kScanDown, kScanDown, kScanDown, kScanPgDn}, 24, 21},
        {"PgDn keeps the offset when it fits", 25, {kScanDown, kScanDown, kScanPgDn}, 22, 21},
        {"PgUp on the first page does nothing", 25, {kScanDown, kScanPgUp}, 1, 1},
        {"PgUp from entry 25 goes back to the top", 25, {kScanPgDn, kScanDown, kScanDown, kScanDown, kScanDown, kScanPgUp},
         4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        ListWindow w(20);
        for (auto k : c.scans) s.host.key(k);
        s.host.type("\r");
        EXPECT_EQ(pick(s, names(c.entries)), c.chosen);
        EXPECT_NE(s.row(2).find("F" + std::to_string(100 + c.top_row_entry)), std::string::npos) << s.row(2);
    }
}

// The choice alone: where each key leaves the highlight and the window, and what it asks to paint.
TEST(Picker, ModelKeyTable) {
    const char* const list[] = {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO", nullptr};
    using P = PickShow;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> scans;  // scan codes; a letter as itself
        int selected, top;
        P show;
        bool done;
    } cases[] = {
        {"Down inside the window moves", {kScanDown}, 1, 0, P::Move, false},
        {"Down past the last row scrolls", {kScanDown, kScanDown, kScanDown}, 3, 1, P::ScrollUp, false},
        {"Up past the first row scrolls back", {kScanDown, kScanDown, kScanDown, kScanUp, kScanUp, kScanUp}, 0, 0,
         P::ScrollDown, false},
        {"Up on the first does nothing", {kScanUp}, 0, 0, P::Nothing, false},
        {"PgDn shows the next window", {kScanPgDn}, 3, 3, P::Redraw, false},
        {"a letter in view moves", {'c'}, 2, 0, P::Move, false},
        {"a letter out of view redraws", {'e'}, 4, 4, P::Redraw, false},
        {"Enter ends", {kScanDown, kKeyEnter}, 1, 0, P::Nothing, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Three rows are visible out of five entries. Three Downs select index 3 and move the top
        // to 1; the next two Ups stay inside the window, and the third reaches index 0 and scrolls
        // back.
        PickListModel m(list, 3, 12);
        PickOutcome out;
        for (std::uint8_t k : c.scans) {
            // Enter and lower-case letters go in as characters, and other codes as scan codes with
            // character 0. A scan code added to the table must not fall in the range a to z, or it
            // would be sent as a letter. Only the outcome of the last key is kept, so show and
            // done describe that key alone.
            bool ch = k == kKeyEnter || (k >= 'a' && k <= 'z');
            out = m.apply(ch ? k : 0, ch ? 0 : k);
        }
        EXPECT_EQ(m.selected(), c.selected);
        EXPECT_EQ(m.top(), c.top);
        EXPECT_EQ(int(out.show), int(c.show));
        EXPECT_EQ(out.done, c.done);
    }
}

TEST(Picker, TypeAheadPrefixes) {
    // The order is unsorted and the case mixed on purpose of the search: matches are found by
    // position, ignoring case. Typing acE goes to index 1 on a, stays there on ac, and moves to 3
    // on ace, since acme no longer fits.
    const std::vector<std::string> list = {"BETA.H97    ", "acme.H97    ", "ABLE.H97    ", "ACE.H97     "};
    struct Case {
        const char* typed;
        int chosen;
    } cases[] = {
        {"a", 1},    // first name beginning with A or a
        {"ab", 2},   // first beginning with AB
        {"acE", 3},  // AC then ACE
        {"acz", 1},  // z matches nothing: prefix emptied, selection kept
        {"aczb", 0}, // ...so the next letter starts a new prefix
        {"q", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Screen s;
        ListWindow w(20);
        s.host.type(c.typed).type("\r");
        EXPECT_EQ(pick(s, list), c.chosen);
    }
}

TEST(Picker, FilePickGivesTheBaseName) {
    TempDir dir;
    dir.write("ACME.H97", "x");
    dir.write("notes.txt", "x");
    Screen s;
    ListWindow w(20);
    // Room for eight characters, a dot, a three-character extension and the closing zero.
    char out[13] = "old";
    s.host.type("\r");
    EXPECT_EQ(file_pick("*.h97", out), 0);
    EXPECT_STREQ(out, "ACME");
    // Esc also returns 0, and only the emptied name tells it from a choice. When no file matches,
    // the result is 1, the name is left as it was and no key is read: the script is already used
    // up by then.
    s.host.type("\x1b");
    EXPECT_EQ(file_pick("*.H97", out), 0);
    EXPECT_STREQ(out, "");
    std::strcpy(out, "kept");
    EXPECT_EQ(file_pick("*.J97", out), 1);
    EXPECT_STREQ(out, "kept");
    EXPECT_EQ(file_count("*.H97"), 1);
}

TEST(Picker, StartupPromptListsTheDirectoryAndOpensTheChoice) {
    PrepContext ctx;
    TempDir dir;
    for (const char* n : {"ALPHA.H97", "BRAVO.H97", "CHARLIE.H97"}) dir.write(n, std::string(1058, '\0'));
    HeadlessHost host;
    host.record_screens = true;
    // The first Enter answers the wait that comes before the list, so the list is on the second
    // recorded screen. Then b moves to BRAVO.H97 and Enter opens it.
    host.type("\r").type("b").type("\r");
    const char* argv[] = {"prep1042"};
    // The program goes on waiting for keys after opening the file, and the exception thrown when
    // the script runs out is how the test gets back from it. ctx is declared outside the call, so
    // the file it opened can still be examined.
    EXPECT_THROW(prep1042_main(ctx, host, 1, argv), ScriptExhausted);
    ASSERT_GE(host.screens.size(), 2u);
    for (const char* n : {"ALPHA.H97", "BRAVO.H97", "CHARLIE.H97"})
        EXPECT_NE(host.screens[1].find(n), std::string::npos) << n;
    EXPECT_STREQ(ctx.current.file_name, "BRAVO");
}

TEST(MsgBox, StandardBoxesShowTheirTextAndRing) {
    struct Case {
        void (*box)();
        const char* text;
        int bells;
    } cases[] = {
        {box_no_file, "      No file in current directory.       ", 0},
        {box_disk_space, "Insufficient disk space.  Data may be lost.", 1},
        {box_disk_error, "Disk error. Error opening file.", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Screen s;
        s.host.record_screens = true;
        s.host.type(" ");
        c.box();
        // The screen is recorded while the box waits for its key, so the text can be checked even
        // though the window is closed by the time the box function returns.
        ASSERT_EQ(s.host.screens.size(), 1u);
        EXPECT_NE(s.host.screens[0].find(c.text), std::string::npos);
        EXPECT_EQ(s.host.bells, c.bells);
        EXPECT_EQ(toolkit().video.count, 0);
        EXPECT_EQ(s.host.cursor_start, 6);  // shown again after the key
    }
}

// This message is written on screen rows 1 and 2, with the name printed as given, extension
// included, and then takes one key.
TEST(MsgBox, FileMissingPrintsOnTheConsole) {
    Screen s;
    s.host.type(" ");
    msg_file_missing("ACME.H96");
    EXPECT_NE(s.row(1).find("   File ACME.H96 not in current directory"), std::string::npos);
    EXPECT_NE(s.row(2).find("   ................Press any key to continue"), std::string::npos);
}

}  // namespace

namespace {

TEST(Help, EveryBuiltHelpFileOpensFromItsEntryPoint) {
    struct Case {
        void (*entry)(int);
        const char* title;
    } cases[] = {
        {help_f1042, "General Help Form 1042   <ESC> to Exit"},
        {help_f1042s, "General Help Form 1042-S   <ESC> to Exit"},
        {help_program, "General Program Help  <ESC> to Exit"},
        {help_infomag, "Magnetic Media Filing Help  <ESC> to Exit"},
        {help_infoelf, "Electronic Filing Help  <ESC> to Exit"},
        {help_calc, "Calculator Help  <ESC> to Exit"},
        {help_f2758, "Extension Request   <ESC> to Exit"},
        {help_f4419, "Application 4419 Help  <ESC> to Exit"},
        {help_mag1042, "Mag Media Filing Help  <ESC> to Exit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;  // nothing in the current directory: the build's help directory is used
        Screen s;
        s.host.record_screens = true;
        // Two keys give two screens, page 1 and then page 2, so each help file listed must have at
        // least two pages. A missing or damaged file would show the warning box, which the last
        // check rules out.
        s.host.key(kScanPgDn).type("\x1b");
        const char* saved = toolkit().help_dir_override;
        toolkit().help_dir_override = TALVO_HELP_BUILD_DIR;
        c.entry(1);
        toolkit().help_dir_override = saved;
        ASSERT_EQ(s.host.screens.size(), 2u);
        EXPECT_NE(s.host.screens[0].find(c.title), std::string::npos);
        EXPECT_NE(s.host.screens[0].find("Page 1 of"), std::string::npos);
        EXPECT_NE(s.host.screens[1].find("Page 2 of"), std::string::npos);
        EXPECT_EQ(s.host.screens[0].find("Warning"), std::string::npos);
    }
}

}  // namespace
