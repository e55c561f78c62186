// The PDF writer of the virtual printer: the page model drawn with the PDF's standard fonts
// (Courier, Helvetica and Times need no font files), so its text can be searched and selected.
#pragma once

#include <string>
#include <vector>

#include "vprint/page.h"

// The text a page is drawn with: each run of the page joined to the one before it when it goes on
// at its end in the same font (face, style, size, scaling, rise), so a line of one font is one run
// whatever its underlines. Underlines are drawn on their own.
std::vector<Run> pdf_text_runs(const Page& page);

// The document as the bytes of a PDF file. False, with a message, when the PDF library fails.
// Page contents are compressed unless compress is false (for looking at the drawing operators).
bool pdf_render(const Document& doc, std::string& pdf, std::string& error, bool compress = true);

// Renders the document and writes it whole (a temporary file renamed over the name) or not at all.
bool pdf_write_file(const Document& doc, const std::string& path, std::string& error);
