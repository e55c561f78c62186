// Text between the spreadsheet's UTF-8 and the records' code page 437.
#pragma once

#include <string>
#include <string_view>

// The code page 437 bytes of a UTF-8 text. Only what a form can hold passes: printable ASCII and
// the code page's upper half (accented letters, box drawing, ...). On the first character that
// cannot be held (one the code page lacks, a control character) or byte that is not UTF-8, returns
// false and says which in fault.
// out's storage is kept, so a caller converting many texts into one string allocates once.
bool utf8_to_cp437(std::string_view utf8, std::string& out, std::string& fault);

// The UTF-8 form of a code page 437 text; the second form puts it in out (whose storage is kept).
std::string cp437_to_utf8(std::string_view cp437);
void cp437_to_utf8(std::string_view cp437, std::string& out);
