// talvo: the launcher of prep1042 and magmedia, both found next to it.
#include <unistd.h>

#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "platform/command_line.h"

namespace {

const ProgramInfo kInfo = {
    "talvo",
    "[NAME]\n-- NAME",
    "Runs prep1042 in the current directory (on NAME when given) and, each time it hands a\n"
    "return to the magnetic-media filer, magmedia on that return and then prep1042 again.\n"
    "Use -- before a NAME that begins with \"-\".",
};

std::string own_dir(const char* argv0) {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string path = n > 0 ? std::string(buf, std::size_t(n)) : std::string(argv0);
    auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    int status = 0;
    if (standard_options(argc, argv, kInfo, args, status)) return status;
    std::string dir = own_dir(argv[0]);
    return launcher_run({dir + "/prep1042", dir + "/magmedia"}, args.size() > 1 ? args[1] : nullptr);
}
