// Keystroke storms: seeded random keys through a whole program on the headless host, from a
// chosen screen. After every run of the program the data files must keep their exact sizes; when
// the storm is over the program must leave with its ordinary Esc keys. A program that ends during
// the storm (its exit, a Ctrl-C, a hang-up) is started again on the rest of the keys.
//
// A new program or screen is one more StormTarget: how to run it, the keys that reach the screen,
// the files to start with and the size rule of each kind of data file.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless_host.h"

// Files matching a DOS pattern (case-insensitive) must be `unit` bytes, or a whole number of units
// when `multiple` is set.
struct SizeRule {
    const char* pattern;
    std::size_t unit;
    bool multiple = false;
};

struct StormTarget {
    const char* name;
    // Runs the program to its end and returns its exit status.
    std::function<int(HeadlessHost&)> run;
    // Writes the files the storm starts with into the current (empty) directory.
    std::function<void()> files;
    // Scripts the keys that lead from the program's start to the screen of the storm.
    std::function<void(HeadlessHost&)> to_screen;
    std::vector<SizeRule> sizes;
    // Leaving the program from wherever the storm ended, as a user would: these keys, repeated,
    // must end it. Home (or the key that closes a box) and Del to empty the field the storm left
    // half typed, Esc, and Y for the exit question.
    std::function<void(HeadlessHost&)> leave = [](HeadlessHost& h) {
        h.key(kScanHome);
        for (int i = 0; i < 40; ++i) h.key(kScanDel);
        h.type("\x1bY");
    };
    int leave_repeats = 20;
};

struct StormReport {
    long keys = 0;     // storm keys the program read
    int starts = 0;    // times the program was started
    std::vector<std::string> faults;
};

// Runs `keys` random keys from `seed` through the target, in a fresh temporary directory.
StormReport run_storm(const StormTarget& target, unsigned seed, long keys);

// The sizes of every file in the current directory and below that breaks a rule, and any temporary file a
// save left behind; empty when all is well.
std::vector<std::string> size_faults(const std::vector<SizeRule>& rules);
