// prn2pdf on the command line.
#include "vprint/prn2pdf.h"

int main(int argc, char** argv) { return prn2pdf_main(argc, argv); }
