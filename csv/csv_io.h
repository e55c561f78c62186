// CSV files through libcsv (RFC 4180: quoted fields holding separators, quotes and line breaks;
// CRLF or LF line ends), with the line on which every field starts.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A field of the row being read: its text lies in the reader's buffer and is good only while
// on_row runs (the buffer is used again for every row, so reading allocates nothing per cell).
struct CsvCell {
    std::string_view text;
    long line;  // where the field starts, 1-based
};
using CsvRow = std::vector<CsvCell>;

struct CsvReadError {
    long line = 0;
    std::string text;
};

// Reads the file row by row, skipping a UTF-8 byte-order mark at its start and rows without any
// field; on_row returns false to stop reading. False, with the error, when the file is not valid
// CSV or cannot be read.
bool csv_read(std::FILE* in, char separator, const std::function<bool(const CsvRow&)>& on_row,
              CsvReadError& error);

// Appends one row: fields quoted only where they must be (a separator, a quote, a line break or a
// blank at either end), the row ended by CRLF.
void csv_append_row(std::string& out, const std::vector<std::string>& fields, char separator);
