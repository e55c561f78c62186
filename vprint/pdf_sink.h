// The "pdf:PATH" printer destination: every print job rendered to a PDF of its own.
#pragma once

#include <string>

#include "vprint/page.h"

// Registers the virtual printer as the printer ports' PDF job sink; the programs' mains call it.
// The paper is US Letter, or A4 when TALVO_PDF_PAPER is "a4" as a job starts.
void vprint_register_pdf_sink();

// The file name of job number n of a "pdf:PATH" destination: every "%n" of the path replaced by
// n, or, when it has none, "-n" put before the extension (forms.pdf: forms-1.pdf, forms-2.pdf).
std::string pdf_job_name(const std::string& path, int n);

// The first job name whose file does not yet exist, so no earlier job (of this run or an earlier
// one) is overwritten.
std::string pdf_next_job_name(const std::string& path);
