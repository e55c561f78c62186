// magmedia run whole on the headless host: from the pages and the filer menu through the filing run
// to the transmittal, and a run that stops on a broken form of the second payer.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mag/filing_run.h"
#include "mag/magmedia.h"
#include "tests/mag_fixture.h"
#include "toolkit/msgbox.h"
#include "toolkit/toolkit.h"

namespace {

struct Filer {
    TempDir dir;
    HeadlessHost host;
    Filer() {
        std::filesystem::create_directory(dir.path / "A");
        write_epson_config(dir);
        host.record_screens = true;
    }
    void info(const MagInfo& m) const {
        dir.write("ACME.ad3", std::string(reinterpret_cast<const char*>(&m), sizeof m));
    }
    int run() {
        toolkit().help_dir_override = TALVO_HELP_BUILD_DIR;
        const char* args[] = {"magmedia", "ACME"};
        return magmedia_main(host, 2, args);
    }
    bool shown(std::string_view text) const {
        for (const auto& s : host.screens)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST(FilingScenario, FromTheMenuToTheTransmittal) {
    Filer f;
    MagInfo m = valid_info();
    set(m.payer_files[0], "BETA");
    f.info(m);
    write_payer(f.dir, "ACME", acme_return(1), {smith_form()});
    Record1042 beta = acme_return(2);
    set(beta.agent_name, "Beta Imports");
    write_payer(f.dir, "BETA", beta, {smith_form(), smith_form()});
    // Alt+M, Begin, drive A, go on, disk 1 is in, the printer is on; Esc on the pages once the
    // transmittal has printed.
    f.host.polls_see_keys = false;  // each key is typed once the program waits for it
    f.host.alt('m').type("b").type("A\r  ").type("\x1b");
    EXPECT_EQ(f.run(), 0);
    EXPECT_TRUE(f.shown("Enter drive letter of disk to copy to:"));
    EXPECT_TRUE(f.shown("Depending on disk irregularities, 1 + formatted disks"));
    EXPECT_TRUE(f.shown("Insert disk # 1 in target drive"));
    EXPECT_TRUE(f.shown("Please turn on printer for transmittal form 4804"));
    EXPECT_EQ(f.dir.read("A/1042TAX"),
              mag_file({acme_t(), smith_q(), acme_w(1), acme_t("BETA IMPORTS"), smith_q(), smith_q(),
                        acme_w(2, "BETA IMPORTS")},
                       "Y002001"));
    std::string printed = f.dir.read("LPT1.PRN");
    EXPECT_NE(printed.find(" Form 4804  TRANSMITTAL OF INFORMATION RETURNS"), std::string::npos);
    EXPECT_NE(printed.find("\x1b-1Acme Trading Co               \x1b-0       ||      \x1b-1Beta Imports"),
              std::string::npos);
    EXPECT_NE(printed.find(" 9. Combined total number of Payee records reported \x1b-1         3\x1b-0"),
              std::string::npos);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\f'), 1);
    EXPECT_EQ(f.dir.read("ACME.ad3").size(), 1340u);
    EXPECT_EQ(f.dir.read("ACME.J97"), bytes_of({smith_form()})) << "the forms are only read";
}

// The second payer's second form has no recipient name: the box, the records written so far stay on
// the disk, and the transmittal printed from the menu shows the first payer alone, its payee total
// agreeing with its payer blocks.
TEST(FilingScenario, ABrokenFormOfTheSecondPayerEndsTheRun) {
    Filer f;
    MagInfo m = valid_info();
    set(m.payer_files[0], "BETA");
    f.info(m);
    write_payer(f.dir, "ACME", acme_return(1), {smith_form()});
    Record1042S broken = smith_form();
    set(broken.recipient_last_name, "");
    write_payer(f.dir, "BETA", acme_return(2), {smith_form(), broken});
    f.host.polls_see_keys = false;  // each key is typed once the program waits for it
    f.host.alt('m').type("b").type("A\r  ");  // the last key closes the box
    f.host.alt('m').type("p").type("\x1b");
    EXPECT_EQ(f.run(), 0);
    EXPECT_TRUE(f.shown("Information at recordnumber 2"));
    EXPECT_TRUE(f.shown("not present.  The absent information is MISSING RECIPIENT NAME"));
    EXPECT_EQ(f.dir.read("A/1042TAX"),
              acme_t().line() + smith_q().line() + acme_w(1).line() + acme_t().line() + smith_q().line());
    std::string printed = f.dir.read("LPT1.PRN");
    // The first payer's block alone: the second payer has no summary.
    EXPECT_NE(printed.find("\x1b-1Acme Trading Co               \x1b-0       ||      \x1b-1" + std::string(30, ' ') +
                           "\x1b-0"),
              std::string::npos);
    EXPECT_NE(printed.find(" 9. Combined total number of Payee records reported \x1b-1         1\x1b-0"),
              std::string::npos);
    EXPECT_NE(printed.find(" Total payee records    \x1b-1         1\x1b-0    ||      Total payee records    \x1b-1"
                           "          \x1b-0"),
              std::string::npos);
}

}  // namespace
