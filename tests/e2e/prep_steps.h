// Steps of prep1042 that many end-to-end tests take: beginning a new return, leaving by the exit
// question. Used inside ASSERT_NO_FATAL_FAILURE.
#pragma once

#include <gtest/gtest.h>

#include "tests/e2e/pty_terminal.h"

// At "No file in current directory.", any key begins the new return on the control screen.
inline void begin_new_return(PtyTerminal& term) {
    ASSERT_TRUE(term.wait_for_text("No file in current directory.", 10000)) << term.screen_text();
    term.send(" ");
    ASSERT_TRUE(term.wait_for_text("ANNUAL WITHHOLDING TAX RETURN", 5000)) << term.screen_text();
}

// Esc, then "Y" to the exit question: the program must end with status 0.
inline void leave_by_exit_question(PtyTerminal& term) {
    term.send(keys::Esc);
    ASSERT_TRUE(term.wait_for_text("EXIT TO DOS<Y/N>?", 5000)) << term.screen_text();
    term.send("Y");
    int status = -1;
    ASSERT_TRUE(term.wait_exit(5000, status));
    EXPECT_EQ(status, 0);
}
