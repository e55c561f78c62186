// magmedia in the terminal.
#include <cstdio>
#include <string>

#include "mag/magmedia.h"
#include "platform/terminal_host.h"

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "magmedia: no file name given (usage: magmedia NAME)\n");
        return 2;
    }
    std::string error;
    auto host = terminal_host_open(error);
    if (!host) {
        std::fprintf(stderr, "magmedia: %s\n", error.c_str());
        return 1;
    }
    int status = magmedia_main(*host, argc, argv);
    host->present();
    terminal_host_close();
    return status;
}
