// talvo: the launcher of prep1042 and magmedia, both found next to it.
#include <cstdio>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "platform/command_line.h"
#include "platform/return_name.h"
#include "platform/files.h"

namespace {

const ProgramInfo kInfo = {
    "talvo",
    "[NAME]\n-- NAME",
    "Runs prep1042 in the current directory (on NAME when given) and, each time it hands a\n"
    "return to the magnetic-media filer, magmedia on that return and then prep1042 again.\n"
    "Use -- before a NAME that begins with \"-\".",
    1,
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    int status = 0;
    if (standard_options(argc, argv, kInfo, args, status)) return status;
    std::string name;
    if (!take_return_name(kInfo.name, args, name)) return 2;
    std::string error;
    if (!on_a_terminal(error)) {
        std::fprintf(stderr, "talvo: %s\n", error.c_str());
        return 1;
    }
    std::string dir = program_dir();
    return launcher_run({dir + "/prep1042", dir + "/magmedia"}, args.size() > 1 ? args[1] : nullptr);
}
