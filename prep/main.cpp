// prep1042 in the terminal.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/return_name.h"
#include "platform/terminal_host.h"
#include "prep/prep1042.h"
#include "vprint/pdf_sink.h"

static const ProgramInfo kInfo = {
    "prep1042",
    "[NAME]\n1\n-- NAME",
    "Prepares Form 1042 and its Forms 1042-S for tax year 1997 in the current directory.\n"
    "NAME is the return's base name (up to 12 characters, at most 8 before a point and 3 after\n"
    "it; its files are NAME.H97, NAME.J97, ...); one of its files, such as NAME.H97, names it too.\n"
    "Without NAME, or with 1, the program starts with its banner and asks for the name.\n"
    "Use -- before a NAME that begins with \"-\".",
    1,
};

int main(int argc, char** argv) {
    std::vector<char*> args;
    int status = 0;
    // A true result ends the run here with the status just set, before a name is taken or the
    // terminal is opened.
    if (standard_options(argc, argv, kInfo, args, status)) return status;
    std::string name;
    // Status 2 means the name on the command line was refused, status 1 below that the terminal
    // could not be opened.
    if (!take_return_name(kInfo.name, args, name)) return 2;
    vprint_register_pdf_sink();  // TALVO_LPT1/2=pdf:PATH renders each print job to a PDF
    std::string error;
    auto host = terminal_host_open(error);
    if (!host) {
        std::fprintf(stderr, "prep1042: %s\n", error.c_str());
        return 1;
    }
    status = prep1042_main(*host, int(args.size()), args.data());
    // The last screen is presented while the host is still open, so this has to come before the
    // close.
    host->present();
    terminal_host_close();
    return status;
}
