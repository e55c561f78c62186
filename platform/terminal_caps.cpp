// Terminfo look-ups for the terminal host.

#include "platform/terminal_caps.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// tigetstr returns null for a capability the entry lacks and (char*)-1 for a name that is not a
// string capability at all.
const char* lookup(const char* name) {
    const char* s = tigetstr(name);
    return (s == nullptr || s == reinterpret_cast<const char*>(-1)) ? nullptr : s;
}

// Padding ("$<5>", "$<2*/>") is a delay for slow terminals that tputs would turn into pause
// characters; a terminal on a pseudo-terminal or a console needs none, so it is left out.
std::string without_padding(const char* s) {
    std::string out;
    for (const char* p = s; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* q = p + 2;
            while (*q && ((*q >= '0' && *q <= '9') || *q == '.' || *q == '*' || *q == '/')) ++q;
            if (*q == '>') {
                p = q;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

}  // namespace

bool terminal_caps_load(std::string& error) {
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) {
        error = "The terminal could not be set up (check TERM).";
        return false;
    }
    // The screen is drawn by placing the cursor: a terminal that cannot (TERM=dumb) would get a
    // stream of unreadable text.
    if (!lookup("cup") || !lookup("clear")) {
        const char* term = std::getenv("TERM");
        error = std::string("The terminal (TERM=") + (term ? term : "") +
                ") cannot place the cursor; run the program in a terminal such as xterm or the Linux console.";
        return false;
    }
    return true;
}

std::string terminal_cap(const char* name) {
    const char* s = lookup(name);
    return s ? without_padding(s) : std::string();
}

std::string terminal_cap(const char* name, int p1, int p2) {
    const char* s = lookup(name);
    if (!s) return {};
    const char* out = tiparm(s, p1, p2);
    return out ? without_padding(out) : std::string();
}

bool terminal_flag(const char* name) { return tigetflag(name) > 0; }

int terminal_number(const char* name) {
    int n = tigetnum(name);
    return n >= 0 ? n : -1;
}
