// talvo-batch: many returns at once from the command line, on the records, rules and writer the
// screens use.
//
//   talvo-batch check [NAME...] [--csv FILE]
//   talvo-batch file NAME... --drive DIR
//
// The returns are those of the current directory, as for prep1042.
#pragma once

#include <cstdio>

constexpr int kBatchOk = 0;
constexpr int kBatchFound = 1;  // a problem was found (nothing was filed)
constexpr int kBatchUsage = 2;  // the command line is wrong

// The whole command: argv as main gets it. Progress goes to err when it is a terminal.
int talvo_batch_main(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
