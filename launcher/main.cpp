// talvo: the launcher of prep1042 and magmedia, both found next to it.
#include <unistd.h>

#include <string>

#include "launcher/launcher.h"

namespace {

std::string own_dir(const char* argv0) {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string path = n > 0 ? std::string(buf, std::size_t(n)) : std::string(argv0);
    auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = own_dir(argv[0]);
    return launcher_run({dir + "/prep1042", dir + "/magmedia"}, argc > 1 ? argv[1] : nullptr);
}
