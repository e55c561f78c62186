// prep1042 in the terminal.
#include <cstdio>
#include <string>

#include "platform/terminal_host.h"
#include "prep/prep1042.h"
#include "vprint/pdf_sink.h"

int main(int argc, char** argv) {
    vprint_register_pdf_sink();  // TALVO_LPT1/2=pdf:PATH renders each print job to a PDF
    std::string error;
    auto host = terminal_host_open(error);
    if (!host) {
        std::fprintf(stderr, "prep1042: %s\n", error.c_str());
        return 1;
    }
    int status = prep1042_main(*host, argc, argv);
    host->present();
    terminal_host_close();
    return status;
}
