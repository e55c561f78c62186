// prep1042 in the terminal.
#include <cstdio>
#include <string>

#include "platform/terminal_host.h"
#include "prep/prep1042.h"

int main(int argc, char** argv) {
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
