#include "platform/command_line.h"

#include <unistd.h>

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
    text += "\n  -h, --help     show this help and exit\n  -V, --version  show the version and exit\n";
    return text;
}

namespace {

bool is_help(const char* a) { return std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0; }
bool is_version(const char* a) { return std::strcmp(a, "-V") == 0 || std::strcmp(a, "--version") == 0; }

}  // namespace

bool standard_options(int argc, char** argv, const ProgramInfo& info, std::vector<char*>& args,
                      int& status) {
    status = 0;
    args.assign(argv, argv + (argc > 0 ? 1 : 0));
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        char* a = argv[i];
        bool first = i == 1;
        if (options && (info.max_names >= 0 || first) && is_help(a)) {
            std::fputs(help_text(info).c_str(), stdout);
            return true;
        }
        if (options && (info.max_names >= 0 || first) && is_version(a)) {
            std::printf("%s (TALVO) %s\n", info.name, talvo_version());
            return true;
        }
        if (options && std::strcmp(a, "--") == 0 && (info.max_names >= 0 || first)) {
            options = false;
            continue;
        }
        if (info.max_names >= 0 && options && a[0] == '-') {
            std::fprintf(stderr, "%s: unknown option %s (see %s --help)\n", info.name, a, info.name);
            status = 2;
            return true;
        }
        if (info.max_names < 0) options = false;
        args.push_back(a);
    }
    if (info.max_names >= 0 && int(args.size()) - 1 > info.max_names) {
        std::fprintf(stderr, "%s: too many arguments: %s (see %s --help)\n", info.name, args[std::size_t(info.max_names) + 1],
                     info.name);
        status = 2;
        return true;
    }
    return false;
}

bool on_a_terminal(std::string& error) {
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return true;
    error = "this program needs a terminal (standard input and output must be a terminal).";
    return false;
}
