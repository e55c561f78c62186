// The printer emulator: a print job's bytes, as the driver sent them to a printer of one type, laid
// out on pages as that printer would lay them out.
#pragma once

#include <functional>
#include <string_view>

#include "vprint/page.h"

// Lays out the bytes on pages of the paper. Every byte stream gives a document (random bytes, cut
// sequences included); a job that put nothing on paper gives no pages. Blank pages that a form feed
// left at the end are not kept; blank pages between printed ones are.
Document interpret_stream(PrinterLanguage language, std::string_view bytes, Paper paper = Paper::Letter);

// The same pages handed to on_page one by one, each as soon as nothing more can go on it, so a long
// job is never held whole (the paper size is paper_size's).
using PageSink = std::function<void(Page&&)>;
void interpret_pages(PrinterLanguage language, std::string_view bytes, Paper paper, const PageSink& on_page);

// How many of the driver's control strings for the printer type the bytes hold (control strings
// that begin with ESC, SI or DC2). A stream that holds more of another language's strings than of
// its own was made for another printer.
int count_driver_sequences(PrinterLanguage language, std::string_view bytes);
