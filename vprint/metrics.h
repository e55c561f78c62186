// Widths of the characters of the PDF's standard fonts, for the LaserJet's proportional fonts.
#pragma once

#include "vprint/page.h"

// The advance of a WinAnsi character in thousandths of the font size.
double glyph_width(Face face, bool bold, bool italic, unsigned char ch);
