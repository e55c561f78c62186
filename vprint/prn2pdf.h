// prn2pdf: a print job captured earlier (LPT1.PRN, a file destination) rendered to a PDF.
#pragma once

#include <string>
#include <string_view>

#include "platform/printer_port.h"

// The command: prn2pdf [--type ibm|epson|hp] [--paper letter|a4] IN OUT.pdf. Without --type the
// printer type is the one "wdprnt" in the current directory names, as the driver reads it.
// Returns the exit status: 0 written, 1 a file or the bytes are wrong, 2 a usage error. Messages
// go to standard error.
int prn2pdf_main(int argc, char** argv);

// The check that the bytes were made for the printer type: empty when they may be, else a message
// naming the language they were written in.
std::string prn_language_mismatch(PrinterLanguage language, std::string_view bytes);
