/*
 * Checks base names against the 8.3 pattern and reduces a program's first argument to a return's
 * name; that reduction refuses only a slash and does not apply file_name_ok.
 */
#include "platform/return_name.h"

#include <cctype>
#include <cstdio>
#include <cstring>


bool file_name_ok(std::string_view name) {
    if (name.empty() || name.size() > 12) return false;
    auto dot = name.find('.');
    // Everything after the first point counts, later points included: A.B.C passes with 3, A.BC.D
    // fails with 4.
    if (dot != std::string_view::npos && (dot > 8 || name.size() - dot - 1 > 3)) return false;
    constexpr std::string_view forbidden = " \"*+,/:;<=>?[\\]^|";
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || forbidden.find(c) != std::string_view::npos) return false;
    }
    return true;
}

bool return_name_of_arg(std::string_view arg, std::string& name) {
    if (arg.find('/') != std::string_view::npos) return false;
    name.assign(arg);
    // Needing more than four characters keeps a bare .H97 from becoming an empty name; SMITH.h97
    // becomes SMITH.
    if (name.size() > 4 && name[name.size() - 4] == '.') {
        std::string ext = name.substr(name.size() - 3);
        for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (ext == "H97" || ext == "J97") name.resize(name.size() - 4);
    }
    return true;
}

bool take_return_name(const char* program, std::vector<char*>& args, std::string& storage) {
    if (args.size() < 2) return true;
    if (!return_name_of_arg(args[1], storage)) {
        std::string_view arg = args[1];
        // Only a slash causes refusal, so rfind always finds one here.
        auto slash = arg.rfind('/');
        std::string dir(arg.substr(0, slash)), base(arg.substr(slash + 1));
        std::fprintf(stderr,
                     "%s: %s: a return is named without a folder: start the program in the return's folder "
                     "(cd %s && %s %s)\n",
                     program, args[1], dir.empty() ? "/" : dir.c_str(), program, base.empty() ? "NAME" : base.c_str());
        return false;
    }
    // args[1] now points into storage, which must outlive args and stay unmodified.
    args[1] = storage.data();
    return true;
}
