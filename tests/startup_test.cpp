// Start-up of prep1042 on the headless host: banner, slide, tone, the file-name prompt and the exit.

#include <gtest/gtest.h>

#include "prep/prep1042.h"
#include "returns/current_return.h"
#include "tests/test_support.h"
#include "prep/prep_context.h"

namespace {

// Puts the program name in front, so a test lists just the arguments a user would type. Passing
// ctx in lets a test read it after the run, even when the run ends by an exception.
int run(PrepContext& ctx, HeadlessHost& host, std::vector<const char*> args) {
    args.insert(args.begin(), "prep1042");
    return prep1042_main(ctx, host, int(args.size()), args.data());
}

int run(HeadlessHost& host, std::vector<const char*> args) {
    args.insert(args.begin(), "prep1042");
    return prep1042_main(host, int(args.size()), args.data());
}

TEST(Startup, BannerSlidesWithToneThenPromptAndExit) {
    // Both command lines must give the same start-up. Each pass builds its own directory and host,
    // so the recorded screens, tones and bells start afresh.
    for (std::vector<const char*> args : {std::vector<const char*>{}, std::vector<const char*>{"1"}}) {
        SCOPED_TRACE(args.empty() ? "no argument" : "argument 1");
        TempDir dir;
        HeadlessHost host;
        host.record_screens = true;
        // The script is queued before the run: Esc leaves the prompt and Y confirms the exit. The
        // character after \x1b in such a literal must not be a hex digit, or it would become part
        // of the escape.
        host.type("\x1bY");
        EXPECT_EQ(run(host, args), 0);
        // One screen is recorded for each key read, here Esc and Y. ASSERT ends the test on a
        // wrong count because the lines below index both.
        ASSERT_EQ(host.screens.size(), 2u);
        const std::string& first = host.screens[0];
        EXPECT_NE(first.find("Name of file to load or create:"), std::string::npos);
        EXPECT_NE(first.find("    << PRESS RETURN FOR DIRECTORY >>"), std::string::npos);
        EXPECT_NE(first.find("HAVE YOU FILED YOUR APPLICATION FORM 4419?"), std::string::npos);
        EXPECT_NE(host.screens[1].find("EXIT TO DOS<Y/N>?"), std::string::npos);
        // The slide moved the banner to the bottom of the screen, then the tone sounded.
        EXPECT_EQ(first.substr(first.rfind('\n', first.size() - 2) + 1, 3), "└");
        EXPECT_GE(host.clock_ms, 14 * 20);
        ASSERT_EQ(host.tones.size(), 1u);
        EXPECT_EQ(host.tones[0].freq, 400);
        EXPECT_EQ(host.tones[0].ms, 10);
        EXPECT_EQ(host.bells, 1);  // before the exit question
        // The screen is cleared on exit.
        EXPECT_EQ(host.dump_text().find_first_not_of(" \n"), std::string::npos);
    }
}

TEST(Startup, RefusedNameReopensThePromptSilently) {
    TempDir dir;
    HeadlessHost host;
    host.record_screens = true;
    host.type("AB*C\r").type("\x1bY");
    EXPECT_EQ(run(host, {}), 0);
    // The exit question rings once by itself, so a count of one shows that the refused name rang
    // nothing.
    EXPECT_EQ(host.bells, 1);
    ASSERT_EQ(host.screens.size(), 7u);  // A B * C Enter on the first prompt, Esc on the second, Y
    // Index 5 is the screen that met Esc, after the five keys of the refused name.
    EXPECT_NE(host.screens[5].find("Name of file to load or create:"), std::string::npos);
}

TEST(Startup, EmptyNameWithoutFilesShowsTheMessageThenThePromptWithoutBanner) {
    TempDir dir;
    HeadlessHost host;
    host.record_screens = true;
    // Enter on the empty name asks for the directory, the space dismisses the message, then Esc
    // and Y leave from the reopened prompt.
    host.type("\r").type(" ").type("\x1bY");
    EXPECT_EQ(run(host, {}), 0);
    ASSERT_GE(host.screens.size(), 3u);
    EXPECT_NE(host.screens[1].find("No Files Available or ESC pressed"), std::string::npos);
    EXPECT_NE(host.screens[1].find("         <PRESS ANY KEY>"), std::string::npos);
    EXPECT_NE(host.screens[2].find("Name of file to load or create:"), std::string::npos);
    EXPECT_EQ(host.screens[2].find("HAVE YOU FILED"), std::string::npos);
}

TEST(Startup, EscInTheDirectoryComesBackWithoutAMessage) {
    TempDir dir;
    // With a matching file present, Enter opens the directory list instead of the message.
    dir.write("ACME.H97", std::string(1058, '\0'));
    HeadlessHost host;
    host.record_screens = true;
    host.type("\r").type("\x1b").type("\x1bY");
    EXPECT_EQ(run(host, {}), 0);
    // In order: the prompt, the directory, the prompt again and the exit question.
    ASSERT_EQ(host.screens.size(), 4u);
    EXPECT_NE(host.screens[1].find("ACME.H97"), std::string::npos);
    EXPECT_NE(host.screens[2].find("Name of file to load or create:"), std::string::npos);
    EXPECT_EQ(host.screens[2].find("HAVE YOU FILED"), std::string::npos);
    for (const auto& s : host.screens) EXPECT_EQ(s.find("No Files Available"), std::string::npos);
}

TEST(Startup, EscThenNoOpensTheTypedName) {
    PrepContext ctx;
    TempDir dir;
    HeadlessHost host;
    // N declines the exit, and the name typed before Esc is kept and opened.
    host.type("ACME\x1bN");
    EXPECT_THROW(run(ctx, host, {}), ScriptExhausted);  // the main control waits for keys
    EXPECT_STREQ(ctx.current.file_name, "ACME");
}

TEST(Startup, CommandLineNameSkipsBannerAndPrompt) {
    PrepContext ctx;
    TempDir dir;
    HeadlessHost host;
    host.record_screens = true;
    // No key is scripted, so the first request for one throws; what was recorded by then is the
    // first screen a user would meet.
    EXPECT_THROW(run(ctx, host, {"ACME"}), ScriptExhausted);
    EXPECT_STREQ(ctx.current.file_name, "ACME");
    EXPECT_TRUE(host.tones.empty());
    ASSERT_FALSE(host.screens.empty());
    EXPECT_EQ(host.screens[0].find("Name of file to load or create:"), std::string::npos);
}

TEST(Startup, OverlongCommandLineNameIsRefusedNotCut) {
    TempDir dir;
    HeadlessHost host;
    host.record_screens = true;
    host.type(" ").type("\x1bY");
    EXPECT_EQ(run(host, {"ABCDEFGHIJKLM"}), 0);
    ASSERT_GE(host.screens.size(), 2u);
    // All 13 characters must appear in the message, which shows that the name was not shortened
    // first.
    EXPECT_NE(host.screens[0].find("File name too long: ABCDEFGHIJKLM"), std::string::npos);
    EXPECT_NE(host.screens[1].find("Name of file to load or create:"), std::string::npos);
}

}  // namespace
