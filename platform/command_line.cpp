#include "platform/command_line.h"

#include <cstdio>
#include <cstring>

#ifndef TALVO_VERSION
#define TALVO_VERSION "0"
#endif

const char* talvo_version() { return TALVO_VERSION; }

std::string help_text(const ProgramInfo& info) {
    std::string text;
    const char* line = info.usage;
    const char* lead = "Usage: ";
    while (*line) {
        const char* end = std::strchr(line, '\n');
        std::size_t n = end ? std::size_t(end - line) : std::strlen(line);
        text += lead;
        text += info.name;
        if (n) text += ' ';
        text.append(line, n);
        text += '\n';
        lead = "   or: ";
        if (!end) break;
        line = end + 1;
    }
    text += '\n';
    text += info.summary;
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += "\n  --help     show this help and exit\n  --version  show the version and exit\n";
    return text;
}

bool standard_options(int argc, char** argv, const ProgramInfo& info, std::vector<char*>& args,
                      int& status) {
    status = 0;
    args.assign(argv, argv + argc);
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(help_text(info).c_str(), stdout);
        return true;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s (TALVO) %s\n", info.name, talvo_version());
        return true;
    }
    if (argc > 1 && std::strcmp(argv[1], "--") == 0) args.erase(args.begin() + 1);
    return false;
}
