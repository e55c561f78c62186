#include "launcher/launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/return_name.h"

namespace {

// The child being waited for, so that a request to end (SIGTERM, SIGHUP) reaches it: it then saves
// and ends as it would on its own, and no further program is started.
volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_ending = 0;

void forward_signal(int sig) {
    g_ending = 1;
    if (g_child > 0) ::kill(pid_t(g_child), sig);
}

// Runs a program with its arguments (no shell: a name is only ever an argument) and waits for it.
// The exit status, 128 + the signal that ended it, or -1 when it could not be started.
int run(const std::string& path, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The child tells through this pipe why it could not be started; a successful exec closes it.
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return -1;
    sigset_t ending, old;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &ending, &old);  // until g_child names the new program
    pid_t pid = ::fork();
    if (pid < 0) {
        ::sigprocmask(SIG_SETMASK, &old, nullptr);
        ::close(ready[0]), ::close(ready[1]);
        return -1;
    }
    if (pid == 0) {
        for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
        ::sigprocmask(SIG_SETMASK, &old, nullptr);
        ::close(ready[0]);
        ::execv(path.c_str(), argv.data());
        int err = errno;
        (void)!::write(ready[1], &err, sizeof err);
        ::_exit(127);
    }
    g_child = pid;
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    ::close(ready[1]);
    int err = 0;
    ssize_t n;
    do n = ::read(ready[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    ::close(ready[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    g_child = 0;
    if (n > 0) {
        std::fprintf(stderr, "talvo: cannot start %s: %s\n", path.c_str(), std::strerror(err));
        return -1;
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// Ctrl-C belongs to the programs (their Ctrl-C/Break); the launcher itself never ends on it.
struct Signals {
    struct sigaction old_int, old_quit, old_term, old_hup;
    Signals() {
        struct sigaction ignore {}, forward {};
        ignore.sa_handler = SIG_IGN;
        forward.sa_handler = forward_signal;
        sigemptyset(&forward.sa_mask);
        ::sigaction(SIGINT, &ignore, &old_int);
        ::sigaction(SIGQUIT, &ignore, &old_quit);
        ::sigaction(SIGTERM, &forward, &old_term);
        ::sigaction(SIGHUP, &forward, &old_hup);
        g_ending = 0;
    }
    ~Signals() {
        ::sigaction(SIGINT, &old_int, nullptr);
        ::sigaction(SIGQUIT, &old_quit, nullptr);
        ::sigaction(SIGTERM, &old_term, nullptr);
        ::sigaction(SIGHUP, &old_hup, nullptr);
    }
};

// Removes the hand-over file whatever it is, so that it is never read twice.
void remove_hand_over() { ::unlink(kHandOverFile); }

}  // namespace

bool read_hand_over(std::string& name, std::string& why) {
    // More than the 13 bytes prep1042 writes, so that a longer content is seen and refused.
    char buf[64] = {};
    long n = read_file_prefix(kHandOverFile, buf, sizeof buf - 1);
    if (n < 0) {
        why = file_exists(kHandOverFile) ? "it is not a regular file" : "it cannot be read";
        return false;
    }
    name.assign(buf, strnlen(buf, std::size_t(n)));
    if (!file_name_ok(name)) {
        why = "it does not hold a valid file name";
        return false;
    }
    return true;
}

int launcher_run(const LauncherPrograms& programs, const char* name) {
    Signals signals;
    remove_hand_over();  // a file left by an earlier run is not a request to switch
    std::string current = name && name[0] ? name : "1";
    for (;;) {
        // "--" keeps a name that begins with "-" from being read as an option.
        int status = run(programs.prep1042, {"--", current});
        if (status < 0) return 1;
        bool switching = ::access(kHandOverFile, F_OK) == 0;
        if (!switching || status != 0 || g_ending) {
            if (switching) remove_hand_over();
            return status;
        }
        std::string why;
        bool ok = read_hand_over(current, why);
        remove_hand_over();
        if (!ok) {
            std::fprintf(stderr, "talvo: the hand-over file %s cannot be used: %s. Nothing was started.\n",
                         kHandOverFile, why.c_str());
            return 1;
        }
        status = run(programs.magmedia, {"--", current});
        // Another program had the return open: the filer said so, and prep1042 asks for a name.
        if (status == kExitReturnInUse && !g_ending) {
            current = "1";
            continue;
        }
        if (status != 0 || g_ending) return status < 0 ? 1 : status;
    }
}
