// The writer process of a large print to a file.

#include "platform/spool_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

// The writer is woken once this much has been marked since it was last woken, and writes at most
// a piece at a time.
constexpr std::size_t kRingBytes = SpoolWriter::kRingBytes;
constexpr std::uint64_t kWakeBytes = 256u << 10;
constexpr std::size_t kPieceBytes = 1u << 20;
// The writer's own descriptors, moved to the lowest numbers after the standard three.
constexpr int kFileFd = 3, kWakeFd = 4, kAckFd = 5;

void ignore_signal(int sig) {
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigaction(sig, &sa, nullptr);
}

void default_signal(int sig) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigaction(sig, &sa, nullptr);
}

// Keeps the writer's three descriptors (as 3, 4 and 5) and closes every other one past the
// standard three: a lock file or the program's end of a pipe held by the writer would outlive
// the program.
bool keep_only(int file, int wake, int ack) {
    int keep[3] = {file, wake, ack};
    for (int& fd : keep) {
        fd = fcntl(fd, F_DUPFD, 16);  // out of the way of 3 to 5
        if (fd < 0) return false;
    }
    for (int i = 0; i < 3; ++i)
        if (dup2(keep[i], kFileFd + i) < 0) return false;
    if (close_range(kAckFd + 1, ~0u, 0) != 0)
        for (int fd = kAckFd + 1; fd < 65536; ++fd) close(fd);
    return true;
}

// The writer: woken by a byte on its pipe, it writes what has been marked and answers with a
// byte; when the program's end of the pipe closes (the job ended, or the program did) it writes
// the rest of what was marked and ends. It makes only system calls.
template <typename Shared>
[[noreturn]] void run_writer(Shared* shared, const char* ring, int file, int wake, int ack) {
    setpgid(0, 0);
    // A file grown past its size limit is a write that fails (EFBIG, out of paper), not the end.
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGWINCH, SIGCONT, SIGXFSZ})
        ignore_signal(sig);
    default_signal(SIGTERM);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!keep_only(file, wake, ack)) {
        shared->error.store(EMFILE, std::memory_order_release);
        _exit(1);
    }
    char bytes[256];
    for (;;) {
        pollfd p{kWakeFd, POLLIN, 0};
        if (poll(&p, 1, -1) < 0) continue;  // a signal: look again
        const ssize_t got = read(kWakeFd, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR) continue;
        std::uint64_t done = shared->written.load(std::memory_order_relaxed);
        const std::uint64_t marked = shared->marked.load(std::memory_order_acquire);
        while (done < marked && shared->error.load(std::memory_order_relaxed) == 0) {
            const std::size_t at = std::size_t(done % kRingBytes);
            const std::size_t n = std::size_t(std::min<std::uint64_t>({marked - done, kRingBytes - at, kPieceBytes}));
            const ssize_t put = write(kFileFd, ring + at, n);
            if (put > 0) {
                done += std::uint64_t(put);
                shared->written.store(done, std::memory_order_release);
            } else if (put < 0 && errno == EINTR) {
                continue;
            } else {
                shared->error.store(put < 0 ? errno : EIO, std::memory_order_release);
            }
        }
        const char answer = 0;
        (void)!write(kAckFd, &answer, 1);  // a full pipe already holds an answer
        if (got <= 0 || shared->error.load(std::memory_order_relaxed) != 0)
            _exit(shared->error.load(std::memory_order_relaxed) ? 1 : 0);
    }
}

}  // namespace

std::unique_ptr<SpoolWriter> SpoolWriter::start(int fd) {
    const std::size_t header = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = header + kRingBytes;
    void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    int wake[2], ack[2];
    if (pipe2(wake, O_CLOEXEC) != 0) {
        munmap(map, bytes);
        return nullptr;
    }
    if (pipe2(ack, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(wake[0]);
        close(wake[1]);
        munmap(map, bytes);
        return nullptr;
    }
    // The program never waits to wake the writer: a full pipe holds enough wake-ups.
    fcntl(wake[1], F_SETFL, fcntl(wake[1], F_GETFL) | O_NONBLOCK);
    auto* shared = new (map) Shared;
    char* ring = static_cast<char*>(map) + header;
    const pid_t pid = fork();
    if (pid == 0) run_writer(shared, ring, fd, wake[0], ack[1]);
    close(wake[0]);
    close(ack[1]);
    if (pid < 0) {
        close(wake[1]);
        close(ack[0]);
        munmap(map, bytes);
        return nullptr;
    }
    std::unique_ptr<SpoolWriter> w(new SpoolWriter);
    w->shared_ = shared;
    w->ring_ = ring;
    w->map_bytes_ = bytes;
    w->wake_fd_ = wake[1];
    w->ack_fd_ = ack[0];
    w->pid_ = pid;
    return w;
}

SpoolWriter::~SpoolWriter() { finish(); }

int SpoolWriter::failure() const {
    return shared_ ? shared_->error.load(std::memory_order_acquire) : result_;
}

void SpoolWriter::wake() {
    woken_at_ = appended_;
    const char byte = 0;
    (void)!write(wake_fd_, &byte, 1);  // a full pipe already wakes it
}

bool SpoolWriter::wait_for_writer() {
    for (;;) {
        pollfd p{ack_fd_, POLLIN, 0};
        if (poll(&p, 1, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        char bytes[256];
        const ssize_t got = read(ack_fd_, bytes, sizeof bytes);
        if (got > 0) return true;
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return false;  // the writer has ended
    }
}

bool SpoolWriter::append_slow(const char* data, std::size_t size) {
    if (!shared_) return false;
    while (size > 0) {
        if (failure()) return false;
        room_ = std::size_t(kRingBytes - (appended_ - shared_->written.load(std::memory_order_acquire)));
        if (room_ == 0) {
            // Full: everything in it is handed over, and the program waits for the writer.
            shared_->marked.store(appended_, std::memory_order_release);
            wake();
            if (!wait_for_writer() && shared_->written.load(std::memory_order_acquire) + kRingBytes <= appended_) {
                if (!failure()) shared_->error.store(EIO, std::memory_order_release);
                return false;
            }
            continue;
        }
        const std::size_t n = std::min({size, room_, kRingBytes - at_});
        std::memcpy(ring_ + at_, data, n);
        at_ = (at_ + n) % kRingBytes;
        room_ -= n;
        appended_ += n;
        data += n;
        size -= n;
    }
    return true;
}

void SpoolWriter::mark() {
    if (!shared_) return;
    shared_->marked.store(appended_, std::memory_order_release);
    if (appended_ - woken_at_ >= kWakeBytes) wake();
}

bool SpoolWriter::drain() {
    if (!shared_) return result_ == 0;
    shared_->marked.store(appended_, std::memory_order_release);
    if (shared_->written.load(std::memory_order_acquire) < appended_) wake();
    while (shared_->written.load(std::memory_order_acquire) < appended_) {
        if (failure()) return false;
        if (!wait_for_writer() && shared_->written.load(std::memory_order_acquire) < appended_) {
            if (!failure()) shared_->error.store(EIO, std::memory_order_release);
            return false;
        }
    }
    return failure() == 0;
}

int SpoolWriter::finish() {
    if (finished_) return result_;
    finished_ = true;
    drain();
    close(wake_fd_);  // the writer ends
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    result_ = shared_->error.load(std::memory_order_acquire);
    const bool whole = shared_->written.load(std::memory_order_acquire) == appended_;
    if (!result_ && !whole) result_ = EIO;
    if (!result_ && r == pid_ && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) result_ = EIO;
    close(ack_fd_);
    munmap(shared_, map_bytes_);
    shared_ = nullptr;
    ring_ = nullptr;
    return result_;
}
