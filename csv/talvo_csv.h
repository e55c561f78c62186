// talvo-csv: the Forms 1042-S of a return to and from spreadsheets.
//
//   talvo-csv export NAME [OUT.csv] [--separator C]
//   talvo-csv import NAME IN.csv [--replace] [--skip-bad] [--separator C]
//
// The files of the return are those of the current directory, as for prep1042.
#pragma once

#include <cstdio>
#include <string>

// Exit statuses.
constexpr int kCsvOk = 0;
constexpr int kCsvRefused = 1;  // nothing was written
constexpr int kCsvUsage = 2;    // the command line is wrong
constexpr int kCsvSkipped = 3;  // the good rows were imported, the bad ones skipped (--skip-bad)

struct CsvImportOptions {
    bool replace = false;   // the rows replace every form of the return
    bool skip_bad = false;  // refused rows are left out instead of stopping the import
    char separator = ',';
};

// Writes every Form 1042-S of the return as a row under a header row: to out_path, or to out when
// out_path is empty. Errors go to err.
int csv_export(const std::string& name, const std::string& out_path, char separator, std::FILE* out, std::FILE* err);

// Adds the rows of in_path to the return's Forms 1042-S (or replaces them), each through the entry
// screen's checks, then recounts Form 1042. Every fault is reported on err as "IN:LINE: COLUMN:
// text"; the summary goes to out.
int csv_import(const std::string& name, const std::string& in_path, const CsvImportOptions& options, std::FILE* out,
               std::FILE* err);

// The whole command: argv as main gets it.
int talvo_csv_main(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
