// The virtual printer's page model: what a print job put on paper, page by page, as runs of text
// of one look at one place. The interpreter builds it from a printer's bytes; the PDF writer draws it.
#pragma once

#include <string>
#include <vector>

#include "platform/printer_port.h"

// The printer languages are the driver's three printer types (PrinterLanguage).
// "ibm", "epson", "hp".
const char* printer_language_name(PrinterLanguage language);
// "IBM Proprinter", "Epson FX", "HP LaserJet".
const char* printer_language_title(PrinterLanguage language);

enum class Paper { Letter, A4 };

// The typeface a run is drawn in: the fixed-pitch face of the printers, or the nearest
// proportional face of a LaserJet font selection.
enum class Face { Courier, Helvetica, Times };

// Points (1/72 inch) throughout.
constexpr double kPointsPerInch = 72.0;

struct Run {
    double x = 0;          // left end, from the page's left edge
    double y = 0;          // baseline (before rise), from the page's top edge
    double width = 0;      // advance of all its characters
    double size = 12;      // font size
    double hscale = 100;   // horizontal scaling in percent (condensed and wide pitches)
    double pitch = 10;     // characters per inch; 0 for a proportional font
    double rise = 0;       // baseline shift: positive up (superscript), negative down (subscript)
    Face face = Face::Courier;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::string text;      // WinAnsi (code page 1252) bytes, as the PDF's standard fonts take them
};

struct Page {
    std::vector<Run> runs;
};

struct Document {
    double width = 612;    // paper size
    double height = 792;
    std::vector<Page> pages;
};

// Paper width and height in points.
void paper_size(Paper paper, double& width, double& height);

// The model as text, one line a page heading and one a run, for tests and for looking at a stream:
//   page 1
//     y  54.00 x  18.00 w 115.20 Courier 12.0 h100 p10.00 r0.0 B-U "Form 1042-S"
std::string dump_document(const Document& doc);
