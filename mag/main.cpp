// magmedia in the terminal.
#include <cstdio>
#include <string>
#include <vector>

#include "mag/magmedia.h"
#include "platform/command_line.h"
#include "platform/return_name.h"
#include "platform/terminal_host.h"
#include "vprint/pdf_sink.h"

static const ProgramInfo kInfo = {
    "magmedia",
    "NAME\n-- NAME",
    "The magnetic-media filer: the filing-information pages of NAME.ad3, the checks of every\n"
    "record, the IRS file 1042TAX on the chosen drive and the transmittal Forms 4804 and 4802.\n"
    "It is normally started by talvo after \"Format for mag media filing\" in prep1042.\n"
    "Use -- before a NAME that begins with \"-\".",
    1,
};

int main(int argc, char** argv) {
    std::vector<char*> args;
    int status = 0;
    // A nonzero result ends the program here with the status it left behind; after a zero, args
    // holds the arguments that the steps below use.
    if (standard_options(argc, argv, kInfo, args, status)) return status;
    std::string name;
    if (!take_return_name(kInfo.name, args, name)) return 2;
    // magmedia_main returns the same status 2 for a missing or empty name, but without a word.
    // Testing here, before the terminal is opened, lets the message go to plain stderr.
    if (args.size() < 2 || args[1][0] == '\0') {
        std::fprintf(stderr, "magmedia: no file name given (see magmedia --help)\n");
        return 2;
    }
    vprint_register_pdf_sink();  // TALVO_LPT1/2=pdf:PATH renders each print job to a PDF
    std::string error;
    auto host = terminal_host_open(error);
    if (!host) {
        std::fprintf(stderr, "magmedia: %s\n", error.c_str());
        return 1;
    }
    status = magmedia_main(*host, int(args.size()), args.data());
    // The last screen, such as the SWITCHING window, is presented before the terminal closes.
    host->present();
    terminal_host_close();
    return status;
}
