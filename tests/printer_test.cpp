// The printer driver and the host printer ports: "wdprnt", the control strings, field and centre
// formatting, the status boxes over real destinations, pause and abort, pipes and the PDF hook.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/printer_port.h"
#include "tests/test_support.h"
#include "toolkit/print_layout.h"
#include "toolkit/printer.h"
#include "toolkit/toolkit.h"

namespace {

std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += char(c);
    return s;
}

// Each test prints into its own directory, to LPT1.PRN unless it sets a destination.
struct PrinterTest : ::testing::Test {
    TempDir dir;
    Screen screen;
    PrinterTest() {
        unsetenv("TALVO_LPT1");
        unsetenv("TALVO_LPT2");
    }
    ~PrinterTest() override {
        printer_port_close_all();
        printer_port_set_pdf_sink(nullptr);
        unsetenv("TALVO_LPT1");
        unsetenv("TALVO_LPT2");
    }
    void config(const std::string& b) { dir.write("wdprnt", b); }
    // What the printer has received, once the gathered bytes are given to it (as before a wait).
    std::string printed(const char* file = "LPT1.PRN") const {
        printer_port_flush_all();
        return dir.read(file);
    }
};

TEST_F(PrinterTest, ControlStringsOfTheThreeTypes) {
    struct Case {
        PrinterLanguage type;
        const char *ul_on, *ul_off, *cond_on, *cond_lpi8, *bold_on, *ital_on, *sub_on, *script_off;
    } cases[] = {
        {PrinterLanguage::Ibm, "\x1b-1", "\x1b-0", "\x0f", "\x0f\x1b" "0", "\x1b" "E", "", "\x1bS1", "\x1bT"},
        {PrinterLanguage::Epson, "\x1b-1", "\x1b-0", "\x0f", "\x0f\x1b" "0", "\x1b" "E", "\x1b" "4", "\x1bS1", "\x1bT"},
        {PrinterLanguage::Hp, "\x1b&d3D", "\x1b&d@", "\x1b&k2S", "\x1b&k2S\x1b&l8D", "\x1b(s3B", "\x1b(s1S", "\x1b&l12D",
         "\x1b&l6D"},
    };
    for (const Case& c : cases) {
        const PrinterCodes& p = prn_codes_for(c.type);
        EXPECT_EQ(p.ul_on, c.ul_on) << int(c.type);
        EXPECT_EQ(p.ul_off, c.ul_off) << int(c.type);
        EXPECT_EQ(p.cond_on, c.cond_on) << int(c.type);
        EXPECT_EQ(p.cond_lpi8, c.cond_lpi8) << int(c.type);
        EXPECT_EQ(p.bold_on, c.bold_on) << int(c.type);
        EXPECT_EQ(p.ital_on, c.ital_on) << int(c.type);
        EXPECT_EQ(p.sub_on, c.sub_on) << int(c.type);
        EXPECT_EQ(p.script_off, c.script_off) << int(c.type);
        EXPECT_EQ(p.crlf, "\r\n");
        EXPECT_EQ(p.ff, "\f");
        EXPECT_EQ(p.cr, "\r");
    }
    EXPECT_EQ(prn_codes_for(PrinterLanguage::Ibm).lq_on, "\x1bI3");
    EXPECT_EQ(prn_codes_for(PrinterLanguage::Epson).lq_off, "\x1bx0");
    EXPECT_EQ(prn_codes_for(PrinterLanguage::Hp).lq_on, "");
    EXPECT_EQ(prn_codes_for(PrinterLanguage::Hp).norm_lpi6, "\x1b&k0S\x1b&l6D");
}

TEST_F(PrinterTest, HpFontsAreLoadedOnlyForTheLaserJet) {
    config(bytes({1, 0, 0, 0, 0, 0, 0, 0}));
    prn_load_config();
    EXPECT_EQ(toolkit().prn.hp_fonts[1], "");  // IBM: the table is left as it was
    config(bytes({0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(prn_load_config(), PrinterLanguage::Hp);
    EXPECT_EQ(toolkit().prn.hp_fonts[1], "\x1b(0U\x1b(s1P\x1b(s12V\x1b(s0S\x1b(s0B\x1b(s4T");
    EXPECT_EQ(toolkit().prn.hp_fonts[0], "\x1b(1U\x1b(s1P\x1b(s14V\x1b(s0S\x1b(s3B\x1b(s4T");
    EXPECT_EQ(toolkit().prn.hp_fonts[6], "\x1b(8U\x1b&l6D\x1b&k0S\x1b(s10H\x1b(s0P\x1b(s12V\x1b(s0S\x1b(s0B\x1b(s3T");
    EXPECT_EQ(toolkit().prn.hp_fonts[11], "\x1b(0U\x1b(s1P\x1b(s12V\x1b(s1S\x1b(s0B\x1b(s5T");
    EXPECT_EQ(toolkit().prn.hp_fonts[17], "\x1b(0U\x1b(s1P\x1b(s6V\x1b(s0S\x1b(s0B\x1b(s5T");
}

TEST_F(PrinterTest, ConfigurationFileIsReadWordByWord) {
    struct Case {
        std::string file;
        std::optional<PrinterLanguage> result;
        PrinterLanguage type;
        const char* port;
    } cases[] = {
        {bytes({1, 0, 0, 0, 1, 0, 0, 0}), PrinterLanguage::Ibm, PrinterLanguage::Ibm, "0"},  // IBM and HP both set
        {bytes({0, 0, 0, 0, 1, 0, 1, 0}), PrinterLanguage::Hp, PrinterLanguage::Hp, "1"},
        {bytes({0, 0, 1, 0, 0, 0, 2, 0}), PrinterLanguage::Epson, PrinterLanguage::Epson, "0"},  // LPT2 word 2: LPT1
        {bytes({0, 0, 0, 0, 0, 0, 0, 1}), PrinterLanguage::Epson, PrinterLanguage::Epson, "0"},  // 256 is not 1
        {bytes({0, 0, 0, 0, 0, 0, 0, 0}), PrinterLanguage::Epson, PrinterLanguage::Epson, "0"},  // nothing set
        {bytes({1, 0, 0}), PrinterLanguage::Ibm, PrinterLanguage::Ibm, "0"},                    // short file
        {bytes({0, 0, 0, 0, 1}), PrinterLanguage::Hp, PrinterLanguage::Hp, "0"},
        {"", PrinterLanguage::Epson, PrinterLanguage::Epson, "0"},
    };
    for (const Case& c : cases) {
        config(c.file);
        EXPECT_EQ(prn_load_config(), c.result) << c.file.size();
        EXPECT_EQ(toolkit().prn.type, c.type);
        EXPECT_EQ(toolkit().prn.codes.port, c.port);
        EXPECT_EQ(toolkit().prn.codes.ul_on, prn_codes_for(c.type).ul_on);
    }
    std::remove("wdprnt");
    EXPECT_EQ(prn_load_config(), std::nullopt);
    EXPECT_EQ(toolkit().prn.codes.cond_on, "\x0f");
    EXPECT_EQ(toolkit().prn.codes.port, "0");
}

TEST_F(PrinterTest, TypeDialogWritesTheFileAndReadyUsesIt) {
    struct Case {
        const char* keys;
        std::string file;
        PrinterLanguage type;
        const char* port;
    } cases[] = {
        {"\r\r", bytes({0, 0, 1, 0, 0, 0, 0, 0}), PrinterLanguage::Epson, "0"},
        {"h2", bytes({0, 0, 0, 0, 1, 0, 1, 0}), PrinterLanguage::Hp, "1"},
        {"I1", bytes({1, 0, 0, 0, 0, 0, 0, 0}), PrinterLanguage::Ibm, "0"},
        {"x7", bytes({0, 0, 1, 0, 0, 0, 0, 0}), PrinterLanguage::Epson, "0"},
    };
    for (const Case& c : cases) {
        std::remove("wdprnt");
        screen.host.type(c.keys);
        screen.host.record_screens = true;
        EXPECT_EQ(prn_ready(), 1);
        EXPECT_EQ(screen.host.keys_left(), 0u);
        EXPECT_EQ(dir.read("wdprnt"), c.file) << c.keys;
        EXPECT_EQ(toolkit().prn.type, c.type);
        EXPECT_EQ(toolkit().prn.codes.port, c.port);
        ASSERT_FALSE(screen.host.screens.empty());
        EXPECT_NE(screen.host.screens[0].find(" If HP Laserjet    or compatible, enter 'H'"), std::string::npos);
        screen.host.screens.clear();
    }
    // The last job went to LPT1 with the ready check's carriage return; the HP one to LPT2.
    printer_port_close_all();
    EXPECT_EQ(printed("LPT2.PRN"), "\r");
}

TEST_F(PrinterTest, EscInTheDialogStoresNothingAndPrintsOnEpsonLpt1) {
    screen.host.type("\x1b");
    EXPECT_EQ(prn_ready(), 1);
    EXPECT_FALSE(dir.exists("wdprnt"));
    EXPECT_EQ(toolkit().prn.type, PrinterLanguage::Epson);
    screen.host.type("h\x1b");
    EXPECT_EQ(prn_ready(), 1);
    EXPECT_FALSE(dir.exists("wdprnt"));
}

TEST_F(PrinterTest, FieldFormatting) {
    config(bytes({0, 0, 1, 0, 0, 0, 0, 0}));
    prn_load_config();
    struct Case {
        const char* text;
        int width;
        const char* value;
    } cases[] = {
        {"X", 1, "X"},       {"", 1, " "},          {"_", 1, " "},           {"xy", 1, "xy"},
        {"12.50", 10, "     12.50"}, {"AB", 5, "AB   "}, {"", 7, "       "},  {"_____", 5, "     "},
        {"A_B_", 3, "AB "},  {"ABCDEFGH", 4, "ABCD"}, {"_a_", 0, "_a_"},    {"1234567890123", 10, "1234567890"},
        {"1_2.5_", 10, "      12.5"}, {"_12345678901", 10, "1234567890"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prn_field(c.text, c.width), std::string("\x1b-1") + c.value + "\x1b-0") << c.text << "/" << c.width;
}

TEST_F(PrinterTest, CentredLines) {
    config(bytes({0, 0, 1, 0, 0, 0, 0, 0}));
    ASSERT_EQ(prn_ready(), 1);
    const std::string eighty(80, 'A');
    struct Case {
        std::string text;
        std::string line;
    } cases[] = {
        {eighty, eighty},
        {"  ABC", std::string(38, ' ') + "ABC"},
        {"ABCD", std::string(38, ' ') + "ABCD"},
        {std::string(81, 'B'), std::string(81, 'B')},
        {"   ", std::string(40, ' ')},
    };
    std::string expect = "\r";
    for (const Case& c : cases) {
        prn_center(c.text);
        expect += c.line + "\r\n";
    }
    prn_center_ul("  Title");
    expect += "\r" + std::string(37, ' ') + "\x1b-1Title\x1b-0\r\n";
    EXPECT_EQ(printed(), expect);
}

// Bytes are gathered into blocks, and what was printed is in the file at the next ready check
// (each form and copy has one), before the program waits for the user (a question, a pause, the
// calculator's next entry) and at the end of the job: a crash loses at most the form printing.
TEST_F(PrinterTest, PrintedBytesReachAFileAtEachReadyCheckAndBeforeAWait) {
    config(bytes({0, 0, 1, 0, 0, 0, 0, 0}));
    {
        PrnJob job;
        ASSERT_EQ(prn_ready(), 1);
        prn_puts("form one;");
        ASSERT_EQ(prn_ready(), 1);  // the next form's check: the first form is in the file
        EXPECT_EQ(dir.read("LPT1.PRN"), "\rform one;");
        // A long job: from here its bytes go to the file through the job's writer process.
        prn_puts(std::string(70 * 1024, 'x'));
        EXPECT_EQ(prn_ready(), 1);  // a form's check: the writer has everything before it
        prn_puts("tail");
        printer_port_flush_all();  // the keyboard does this before every wait for a key
        EXPECT_EQ(dir.read("LPT1.PRN").size(), 12u + 70 * 1024 + 4);
        prn_puts(";end");
    }
    EXPECT_EQ(dir.read("LPT1.PRN").substr(11 + 70 * 1024), "\rtail;end");  // the end of the job
}

// A program killed in the middle of a long print: everything before the last ready check is in
// the file (the job's writer process writes it after the program's end), the form being printed
// is not.
TEST_F(PrinterTest, ALongJobKeepsItsFormsWhenTheProgramIsKilled) {
    config(bytes({0, 0, 1, 0, 0, 0, 0, 0}));
    const std::string first(100 * 1024, 'f');  // long enough for the job's writer process
    const std::string forms = "\r" + first + "\rform two";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        PrnJob job;
        prn_ready();
        prn_puts(first);
        prn_ready();
        prn_puts("form two");
        prn_ready();
        prn_puts("the form being printed");
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The writer ends by itself once it has written; it is no child of this process to wait for.
    for (int i = 0; i < 500 && dir.read("LPT1.PRN").size() < forms.size(); ++i) usleep(10000);
    usleep(50000);
    EXPECT_EQ(dir.read("LPT1.PRN"), forms);
}

TEST_F(PrinterTest, SpacePausesAndEscAbortsBetweenStrings) {
    config(bytes({0, 0, 1, 0, 0, 0, 0, 0}));
    ASSERT_EQ(prn_ready(), 1);
    screen.host.type(" Q");
    EXPECT_EQ(prn_puts("one"), 0);
    EXPECT_EQ(screen.host.keys_left(), 0u);  // the key that resumed is gone
    screen.host.type("z");
    EXPECT_EQ(prn_puts("two"), 0);
    screen.host.type("\x1b");
    EXPECT_EQ(prn_puts("three"), 1);
    EXPECT_EQ(prn_puts("four"), 0);
    EXPECT_EQ(printed(), "\ronetwothreefour");
}

TEST_F(PrinterTest, LayoutStopsAtTheFirstEsc) {
    config(bytes({0, 0, 1, 0, 0, 0, 0, 0}));
    ASSERT_EQ(prn_ready(), 1);
    constexpr PrintItem items[] = {
        pl_send(pc::bold_on), pl_text("A"), pl_run(3, '_'), pl_end(),
        pl_text("B"), pl_code(pc::ul_on), pl_blanks(2), pl_end(),
        pl_end(),
        pl_text("C"), pl_end(),
    };
    EXPECT_EQ(print_layout(items), 1);
    EXPECT_EQ(printed(), "\r\x1b" "EA___\r\nB\x1b-1  \r\n\r\nC\r\n");
    // Esc polled after the second line's text: its crlf is not sent.
    screen.host.idle(3).type("\x1b");
    EXPECT_EQ(print_layout(items), 0);
    EXPECT_EQ(printed(), "\r\x1b" "EA___\r\nB\x1b-1  \r\n\r\nC\r\n\x1b" "EA___\r\nB\x1b-1  ");
}

TEST_F(PrinterTest, StatusBoxesForDestinationsThatFail) {
    config(bytes({0, 0, 1, 0, 0, 0, 0, 0}));
    struct Case {
        const char* dest;
        const char* first_line;
    } cases[] = {
        {"no-such-dir/out.prn", "Printer not responding. Check printer"},
        {"|no-such-command-talvo-test", "Printer not responding. Check printer"},
        {"|", "Printer not responding. Check printer"},
        {"pdf:out.pdf", "Printer not responding. Check printer"},  // no PDF sink registered
        {".", "Printer not responding. Check printer"},           // a directory
    };
    for (const Case& c : cases) {
        setenv("TALVO_LPT1", c.dest, 1);
        screen.host.record_screens = true;
        screen.host.type(" ").type("\x1b");  // retry once, then abort
        EXPECT_EQ(prn_ready(), 0) << c.dest;
        ASSERT_EQ(screen.host.screens.size(), 2u) << c.dest;
        for (const std::string& s : screen.host.screens) {
            EXPECT_NE(s.find(c.first_line), std::string::npos) << s;
            EXPECT_NE(s.find("and press any key to try again."), std::string::npos);
            EXPECT_NE(s.find("<< Press ESCAPE to abort print >>"), std::string::npos);
        }
        screen.host.screens.clear();
        EXPECT_TRUE(screen.host.cursor_visible()) << "the normal cursor is back";
    }
}

TEST_F(PrinterTest, AFifoWithoutReaderIsRefusedAtOnce) {
    config(bytes({0, 0, 1, 0, 0, 0, 0, 0}));
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    setenv("TALVO_LPT1", "fifo", 1);
    screen.host.type("\x1b");
    EXPECT_EQ(prn_ready(), 0);
}

TEST_F(PrinterTest, FullDiskIsPaperOutAtTheNextReadyCheck) {
    config(bytes({0, 0, 1, 0, 0, 0, 0, 0}));
    ASSERT_EQ(prn_ready(), 1);
    {
        FullDisk full;
        prn_puts(std::string(300, 'x'));
        printer_port_flush_all();  // meets the full disk as it goes out
    }
    screen.host.record_screens = true;
    screen.host.type(" ");  // the next check finds room again
    EXPECT_EQ(prn_ready(), 1);
    ASSERT_EQ(screen.host.screens.size(), 1u);
    EXPECT_NE(screen.host.screens[0].find("Printer out of paper. Check printer"), std::string::npos);
}

TEST_F(PrinterTest, JobsGoThroughTheCommandAndABrokenPipeIsReported) {
    config(bytes({0, 0, 1, 0, 0, 0, 0, 0}));
    setenv("TALVO_LPT1", "|cat >>piped.prn", 1);
    {
        PrnJob job;
        ASSERT_EQ(prn_ready(), 1);
        prn_puts("first;");
        ASSERT_EQ(prn_ready(), 1);  // the same job goes on
        prn_puts("second;");
    }
    EXPECT_EQ(printed("piped.prn"), "\rfirst;\rsecond;");  // the job ended with its command
    // A command that stops reading: the program lives on, the next check reports it.
    setenv("TALVO_LPT1", "|head -c 1 >/dev/null", 1);
    ASSERT_EQ(prn_ready(), 1);
    for (int i = 0; i < 64; ++i) prn_puts(std::string(4096, 'y'));
    setenv("TALVO_LPT1", "|cat >>piped.prn", 1);
    screen.host.record_screens = true;
    screen.host.type(" ");
    EXPECT_EQ(prn_ready(), 1);
    ASSERT_EQ(screen.host.screens.size(), 1u);
    EXPECT_NE(screen.host.screens[0].find("Printer not responding. Check printer"), std::string::npos);
    prn_puts("third");
    printer_port_close_all();
    EXPECT_EQ(printed("piped.prn"), "\rfirst;\rsecond;\rthird");
}

TEST_F(PrinterTest, ACommandThatFailsAfterItsJobEndedIsReportedAtTheNextCheck) {
    config(bytes({0, 0, 1, 0, 0, 0, 0, 0}));
    setenv("TALVO_LPT1", "|cat >/dev/null; sleep 0.7; exit 3", 1);
    {
        PrnJob job;
        ASSERT_EQ(prn_ready(), 1);
        prn_puts("job");
    }  // the command is still busy: the program does not wait for it
    usleep(1000 * 1000);
    screen.host.type("\x1b");
    EXPECT_EQ(prn_ready(), 0);
}

// A PDF sink that records what the port gives it.
struct SinkLog {
    std::string path, data;
    int language = 0, finished = 0;
    bool fail_finish = false;
} g_sink_log;

struct LogJob : PrintJob {
    bool write(const char* d, std::size_t n) override {
        g_sink_log.data.append(d, n);
        return true;
    }
    bool finish() override {
        ++g_sink_log.finished;
        return !g_sink_log.fail_finish;
    }
};

std::unique_ptr<PrintJob> log_sink(const std::string& path, PrinterLanguage language) {
    g_sink_log.path = path;
    g_sink_log.language = int(language);
    return std::make_unique<LogJob>();
}

TEST_F(PrinterTest, PdfDestinationsGoToTheRegisteredSink) {
    g_sink_log = {};
    config(bytes({0, 0, 0, 0, 1, 0, 0, 0}));
    printer_port_set_pdf_sink(log_sink);
    setenv("TALVO_LPT1", "pdf:forms.pdf", 1);
    {
        PrnJob job;
        ASSERT_EQ(prn_ready(), 1);
        prn_puts("page");
        EXPECT_EQ(g_sink_log.finished, 0);
    }
    EXPECT_EQ(g_sink_log.path, "forms.pdf");
    EXPECT_EQ(g_sink_log.language, int(PrinterLanguage::Hp));
    EXPECT_EQ(g_sink_log.data, "\rpage");
    EXPECT_EQ(g_sink_log.finished, 1);
    // A PDF that cannot be written is an I/O error at the next check.
    g_sink_log.fail_finish = true;
    ASSERT_EQ(prn_ready(), 1);
    screen.host.type("\x1b");
    EXPECT_EQ(prn_ready(), 0);
    EXPECT_EQ(g_sink_log.finished, 2);
}

// A print command that failed is told when it ends: any key prints it again, Esc gives it up.
TEST_F(PrinterTest, AFailedPrintIsToldWhenItsCommandEnds) {
    config(bytes({0, 0, 1, 0, 0, 0, 0, 0}));
    printer_port_set_pdf_sink(log_sink);
    struct Case {
        const char* destination;
        const char* told;
    } cases[] = {
        {"|cat >/dev/null; exit 1", "Printer not responding. Check printer"},
        {"/dev/full", "Printer out of paper. Check printer"},
        {"pdf:unwritable.pdf", "Printer not responding. Check printer"},  // the sink cannot finish
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        g_sink_log = {};
        g_sink_log.fail_finish = true;
        setenv("TALVO_LPT1", c.destination, 1);
        screen.host.screens.clear();
        screen.host.record_screens = true;
        screen.host.polls_see_keys = false;  // the keys are for the box, not for the print
        screen.host.type(" ").type("\x1b");  // the box: try again, then give up
        int runs = 0;
        prn_command([&] {
            ++runs;
            if (prn_ready()) prn_puts("job");
        });
        EXPECT_EQ(runs, 2);
        ASSERT_EQ(screen.host.screens.size(), 2u);
        EXPECT_NE(screen.host.screens[0].find(c.told), std::string::npos) << screen.host.screens[0];
        EXPECT_EQ(screen.host.keys_left(), 0u);
        // Given up, it is not told again at the next print.
        setenv("TALVO_LPT1", "LPT1.PRN", 1);
        EXPECT_EQ(prn_ready(), 1);
    }
    // A print that went well shows nothing.
    screen.host.screens.clear();
    prn_command([] {
        if (prn_ready()) prn_puts("fine");
    });
    EXPECT_TRUE(screen.host.screens.empty());
}

// A host that, as the terminal does, answers the next `ahead` polls between strings in advance
// after each look it is asked for.
struct AnsweringHost : HeadlessHost {
    int ahead = 0;
    int looks = 0;
    KeyRead poll_key(KeyEvent& out, bool& undecided) override {
        ++looks;
        const KeyRead read = HeadlessHost::poll_key(out, undecided);
        quiet_polls = ahead;
        return read;
    }
};

// The polls a host answered in advance are counted off: it is asked again only once they are used
// up, and the Esc it holds stops the print at that look, not one string before or after.
TEST_F(PrinterTest, PollsAnsweredInAdvanceAreCountedOff) {
    config(bytes({0, 0, 1, 0, 0, 0, 0, 0}));
    struct Case {
        int ahead, idle_looks;
        int sent;  // the string after which the Esc is seen
    } cases[] = {
        {0, 2, 3},    // every string asks
        {3, 1, 8},    // strings 4 and 8 ask, the ones between are answered
        {15, 0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ahead);
        AnsweringHost host;
        host.ahead = c.ahead;
        toolkit_attach(host);
        ASSERT_EQ(prn_ready(), 1);  // its carriage return asks first
        host.idle(c.idle_looks).type("\x1b");
        int sent = 0;
        while (sent < 100 && !prn_puts("x")) ++sent;
        EXPECT_EQ(sent + 1, c.sent);
        EXPECT_EQ(host.looks, 1 + c.idle_looks + 1);
        EXPECT_EQ(host.keys_left(), 0u);
        printer_port_close_all();
        EXPECT_EQ(dir.read("LPT1.PRN"), "\r" + std::string(std::size_t(c.sent), 'x'));
        std::remove("LPT1.PRN");
    }
    toolkit_attach(screen.host);
}

// The pid the command wrote, once it is there.
pid_t command_pid(const TempDir& dir) {
    for (int i = 0; i < 200 && dir.read("cmd.pid").empty(); ++i) usleep(10 * 1000);
    return pid_t(std::atol(dir.read("cmd.pid").c_str()));
}

bool gone(pid_t pid) {
    for (int i = 0; i < 100; ++i) {
        if (::kill(pid, 0) != 0) return true;
        usleep(10 * 1000);
    }
    return false;
}

// A command that never reads: the program keeps looking at the keys, Esc stops the print at once
// and ends the command, and the end of the program does not wait for it.
TEST_F(PrinterTest, ACommandThatNeverReadsHoldsNothing) {
    using Clock = std::chrono::steady_clock;
    config(bytes({0, 0, 1, 0, 0, 0, 0, 0}));
    setenv("TALVO_LPT1", "|echo $$ >cmd.pid; exec sleep 1000", 1);
    const std::string block(16 * 1024, 'x');
    {
        PrnJob job;
        ASSERT_EQ(prn_ready(), 1);
        const pid_t pid = command_pid(dir);
        ASSERT_GT(pid, 0);
        screen.host.idle(20).type("\x1b");  // Esc once the pipe is full and the program waits on it
        const auto start = Clock::now();
        int stopped = 0, sent = 0;
        while (!stopped && sent < 1000) stopped = prn_puts(block), ++sent;
        EXPECT_EQ(stopped, 1);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
        EXPECT_TRUE(gone(pid));
        EXPECT_EQ(job.finish(), 0);  // stopped by the user: nothing to tell
    }
    // The terminal closing in the middle of such a print ends it, and the program, at once.
    ASSERT_EQ(::unlink("cmd.pid"), 0);
    ASSERT_EQ(prn_ready(), 1);
    const pid_t pid = command_pid(dir);
    ASSERT_GT(pid, 0);
    screen.host.idle(20).terminate();
    const auto start = Clock::now();
    EXPECT_THROW(
        {
            for (int i = 0; i < 1000; ++i) prn_puts(block);
        },
        ProgramExit);
    printer_port_close_all();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(gone(pid));
}

}  // namespace
