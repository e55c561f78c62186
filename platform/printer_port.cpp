// The printer ports over files, devices, commands and the PDF job sink.

#include "platform/printer_port.h"
#include "platform/spool_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// How long a destination may take no byte at all before the job counts as failed; how long the
// end of a job waits for the destination to take the last bytes and for the command to finish (a
// spooler takes its job at once; a slower command goes on by itself and its outcome is looked at
// by the next status read); and how long the program's end waits for the commands still running
// before it ends them.
constexpr int kStallTimeoutMs = 30000;
constexpr int kEndFlushWaitMs = 200;
constexpr int kCommandExitWaitMs = 500;
constexpr int kProgramEndWaitMs = 300;
// A command that ends within this time of its start (with a failure status) could not be started.
constexpr int kCommandStartCheckMs = 100;
// Bytes gathered for a destination before they are written to it.
constexpr std::size_t kBlockBytes = 64 * 1024;

enum class JobKind { None, File, Pipe, Pdf };

struct Job {
    JobKind kind = JobKind::None;
    int fd = -1;
    pid_t pid = -1;
    bool streamed = false;        // a command or a FIFO or device: written without ever waiting
    std::unique_ptr<PrintJob> pdf;
    // A regular file whose job has filled a block: a writer process of its own writes it, so
    // that the marks at the ready checks cost no system call.
    std::unique_ptr<SpoolWriter> spool;
    std::uint64_t given = 0;      // bytes the job has been given in all
    std::string block;            // bytes gathered that its destination has not taken yet
    std::int64_t last_taken_ms = 0;  // when the destination last took bytes
    std::uint64_t room_seen = 0;     // a regular file: bytes free on its disk at the last look
    std::uint64_t written_since = 0; // bytes written to it since that look
    bool dead = false;            // a write failed: the rest of the job is dropped
    std::uint8_t failure = 0;     // the status bits the failure is reported with
};

struct PortState {
    std::array<Job, 2> jobs;
    std::array<std::uint8_t, 2> pending{};  // failures of ended jobs, for the next status read
    struct Detached {
        pid_t pid;
        int port;
    };
    std::vector<Detached> detached;  // commands still running after their job ended
    PdfJobSink sink = nullptr;
};

PortState g_port;

Job& job_of(int port) { return g_port.jobs[port == 1 ? 1 : 0]; }

void ignore_sigpipe() {
    struct sigaction old {};
    if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
}

// Waits up to ms for the child; true when it ended, with its wait status.
bool wait_child(pid_t pid, int ms, int& status) {
    for (int waited = 0;; waited += 5) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return true;
        if (r < 0 && errno != EINTR) {
            status = 0;
            return true;  // not ours any more (already reaped)
        }
        if (waited >= ms) return false;
        usleep(5000);
    }
}

bool failed_status(int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; }

std::int64_t now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Ends a command and everything it started (its process group), and reaps it.
void end_command(pid_t pid) {
    ::kill(-pid, SIGTERM);
    int status;
    if (!wait_child(pid, 50, status)) {
        ::kill(-pid, SIGKILL);
        wait_child(pid, 200, status);
    }
}

// Looks at the commands of ended jobs that were still running; a failure counts for their port.
void reap_detached(int wait_ms) {
    std::vector<PortState::Detached> still;
    for (const auto& d : g_port.detached) {
        int status;
        if (!wait_child(d.pid, wait_ms, status)) still.push_back(d);
        else if (failed_status(status)) g_port.pending[std::size_t(d.port)] |= kPrnIoError;
    }
    g_port.detached.swap(still);
}

void push(Job& job);
void pump(Job& job, int wait_ms);
void fail(Job& job, int err);

// Ends the port's job; the status bits of a failure on the way (0 when it went well). Bytes the
// destination does not take within a moment are a failure: the job never holds the program.
std::uint8_t end_job(Job& job, int port) {
    if (job.spool) {
        const int err = job.spool->finish();
        job.spool.reset();
        if (err && !job.dead) fail(job, err);
    }
    for (std::int64_t until = now_ms() + kEndFlushWaitMs; !job.dead && !job.block.empty() && now_ms() < until;)
        pump(job, 20);
    if (!job.dead && !job.block.empty()) fail(job, EIO);
    std::uint8_t result = job.dead ? job.failure : 0;
    switch (job.kind) {
    case JobKind::None: break;
    case JobKind::File:
        close(job.fd);
        break;
    case JobKind::Pipe: {
        close(job.fd);
        int status;
        if (job.dead) {
            end_command(job.pid);  // it stopped reading: it would never end by itself
        } else if (wait_child(job.pid, kCommandExitWaitMs, status)) {
            if (failed_status(status)) result |= kPrnIoError;
        } else {
            g_port.detached.push_back({job.pid, port});
        }
        break;
    }
    case JobKind::Pdf:
        if (!job.pdf->finish()) result |= kPrnIoError;
        job.pdf.reset();
        break;
    }
    job = Job{};
    return result;
}

// Whether the disk of a file destination has room left. The disk is looked at again only once
// half of the room seen at the last look has been written: a print checks before every form, and
// a write that finds the disk full (another program filled it) fails the job all the same.
bool space_left(Job& job) {
    if (job.streamed) return true;  // devices take what they take
    if (job.room_seen > 0 && job.written_since < job.room_seen / 2) return true;
    struct statvfs vfs;
    if (fstatvfs(job.fd, &vfs) != 0) return true;
    job.room_seen = std::uint64_t(vfs.f_bavail) * vfs.f_frsize;
    job.written_since = 0;
    return vfs.f_bavail > 0;
}

std::uint8_t start_file(Job& job, const std::string& path) {
    // O_NONBLOCK: a FIFO without a reader is refused at once instead of blocking the program.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return errno == ENOSPC || errno == EDQUOT ? kPrnPaperOut : kPrnIoError;
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A regular file takes each write at once; a FIFO or a device is written without waiting, as a
    // command is, so that one that stops taking bytes never holds the program.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && regular) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    job.fd = fd;
    job.streamed = !regular;
    if (!space_left(job)) {
        close(fd);
        job = Job{};
        return kPrnPaperOut;
    }
    if (!regular) ignore_sigpipe();
    job.kind = JobKind::File;
    job.last_taken_ms = now_ms();
    return 0;
}

std::uint8_t start_pipe(Job& job, const std::string& command) {
    if (command.find_first_not_of(" \t") == std::string::npos) return kPrnIoError;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return kPrnIoError;
    ignore_sigpipe();
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return kPrnIoError;
    }
    if (pid == 0) {
        // The command reads the job on its standard input; its own output would land on the
        // program's screen, so it goes nowhere. It gets the default signal handling back.
        setpgid(0, 0);
        dup2(fds[0], 0);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        signal(SIGPIPE, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    int status;
    if (wait_child(pid, kCommandStartCheckMs, status) && failed_status(status)) {
        close(fds[1]);
        return kPrnIoError;  // the shell could not run it ("not found", not executable)
    }
    int flags = fcntl(fds[1], F_GETFL);
    if (flags >= 0) fcntl(fds[1], F_SETFL, flags | O_NONBLOCK);
    job.kind = JobKind::Pipe;
    job.fd = fds[1];
    job.pid = pid;
    job.streamed = true;
    job.last_taken_ms = now_ms();
    return 0;
}

std::uint8_t start_job(Job& job, int port, PrinterLanguage language) {
    std::string dest = printer_port_destination(port);
    if (dest[0] == '|') return start_pipe(job, dest.substr(1));
    if (dest.rfind("pdf:", 0) == 0) {
        if (!g_port.sink || dest.size() == 4) return kPrnIoError;
        auto pdf = g_port.sink(dest.substr(4), language);
        if (!pdf) return kPrnIoError;
        job.kind = JobKind::Pdf;
        job.pdf = std::move(pdf);
        return 0;
    }
    return start_file(job, dest);
}

void fail(Job& job, int err) {
    job.dead = true;
    job.failure = err == ENOSPC || err == EDQUOT || err == EFBIG ? kPrnPaperOut : kPrnIoError;
}

// A regular file: the whole of the bytes, at once.
void write_fd(Job& job, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(job.fd, data, size);
        if (n > 0) {
            data += n;
            size -= std::size_t(n);
            job.written_since += std::uint64_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        fail(job, n < 0 ? errno : EIO);
        return;
    }
}

// The gathered bytes to the destination. A regular file takes them all at once. A command, FIFO
// or device takes as much as it takes now, never waiting; one that has taken nothing for too long
// has failed.
void push(Job& job) {
    if (job.dead) return;
    if (job.spool) {
        job.spool->mark();
        if (const int err = job.spool->failure()) fail(job, err);
        return;
    }
    if (job.block.empty() && !job.streamed) return;
    if (!job.streamed) {
        // A job given a block's worth is a long one: its writing goes to a writer process, and
        // what is gathered goes there first. Without one the file is written here.
        if (job.given >= kBlockBytes) job.spool = SpoolWriter::start(job.fd);
        if (job.spool) {
            if (!job.spool->append(job.block.data(), job.block.size())) fail(job, job.spool->failure());
            job.block.clear();
            job.spool->mark();
            return;
        }
        write_fd(job, job.block.data(), job.block.size());
        job.block.clear();
        return;
    }
    std::size_t sent = 0;
    while (sent < job.block.size()) {
        ssize_t n = write(job.fd, job.block.data() + sent, job.block.size() - sent);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        fail(job, n < 0 ? errno : EIO);
        return;
    }
    job.block.erase(0, sent);
    const std::int64_t now = now_ms();
    if (sent > 0 || job.block.empty()) job.last_taken_ms = now;
    else if (now - job.last_taken_ms >= kStallTimeoutMs) fail(job, EIO);  // it stopped reading
}

// push, then waiting up to wait_ms for the destination to take more.
void pump(Job& job, int wait_ms) {
    push(job);
    if (job.dead || job.block.empty() || wait_ms <= 0) return;
    pollfd p{job.fd, POLLOUT, 0};
    if (poll(&p, 1, wait_ms) > 0) push(job);
}

// A command, FIFO or device that holds a whole block not taken yet: the driver waits before it
// sends more. A regular file takes every block at once: it is never behind.
bool behind(const Job& job) { return !job.dead && job.streamed && job.block.size() >= kBlockBytes; }

}  // namespace

void printer_port_set_pdf_sink(PdfJobSink sink) { g_port.sink = sink; }

std::string printer_port_destination(int port) {
    int n = port == 1 ? 2 : 1;
    const char* env = std::getenv(n == 1 ? "TALVO_LPT1" : "TALVO_LPT2");
    if (env && *env) return env;
    return n == 1 ? "LPT1.PRN" : "LPT2.PRN";
}

std::uint8_t printer_port_status(int port, PrinterLanguage language) {
    reap_detached(0);
    printer_port_end_job(port);
    std::uint8_t& pending = g_port.pending[port == 1 ? 1 : 0];
    if (pending) {
        std::uint8_t previous = pending;
        pending = 0;
        return previous;
    }
    return start_job(job_of(port), port, language);
}

std::uint8_t printer_port_status_in_job(int port, PrinterLanguage language) {
    Job& job = job_of(port);
    push(job);
    if (job.kind == JobKind::None || job.dead) return printer_port_status(port, language);
    if (job.kind == JobKind::File && !space_left(job)) return kPrnPaperOut;
    return 0;
}

void printer_port_end_job(int port) {
    int p = port == 1 ? 1 : 0;
    g_port.pending[std::size_t(p)] |= end_job(job_of(p), p);
}

bool printer_port_write(int port, const char* data, std::size_t size) {
    Job& job = job_of(port);
    if (job.kind == JobKind::None && !job.dead) {
        // Bytes sent with no ready check before them: a job of the default language.
        std::uint8_t status = start_job(job, port, PrinterLanguage::Epson);
        if (status) {
            job.dead = true;
            job.failure = status;
        }
    }
    if (job.dead || size == 0) return behind(job);
    if (job.kind == JobKind::Pdf) {
        if (!job.pdf->write(data, size)) fail(job, EIO);
        return false;
    }
    // Gathered: one system call per block, not per string. A file also gets what is gathered at
    // every ready check (each form and copy has one), before every wait for a key and at the end
    // of the job, so a crash loses at most the form being printed; in a long job the writer
    // process takes it at those marks.
    job.given += size;
    if (job.spool) {
        job.written_since += size;
        if (!job.spool->append(data, size)) fail(job, job.spool->failure());
        return false;
    }
    job.block.append(data, size);
    if (job.block.size() >= kBlockBytes) push(job);
    return behind(job);
}

bool printer_port_behind(int port) { return behind(job_of(port)); }

bool printer_port_holding(int port) {
    const Job& job = job_of(port);
    return !job.dead && job.streamed && !job.block.empty();
}

void printer_port_pump(int port, int wait_ms) { pump(job_of(port), wait_ms); }

void printer_port_abandon_job(int port) {
    Job& job = job_of(port);
    if (job.streamed) job.block.clear();
    if (job.kind == JobKind::Pipe) {
        close(job.fd);
        end_command(job.pid);
        job = Job{};
        return;
    }
    end_job(job, port);  // a file keeps what was printed; a PDF is made of what was printed
}

std::uint8_t printer_port_take_failure(int port) {
    std::uint8_t& pending = g_port.pending[port == 1 ? 1 : 0];
    const std::uint8_t failure = pending;
    pending = 0;
    return failure;
}

void printer_port_flush_all() {
    // Before a wait for the user the file holds everything printed, the writer's part included.
    for (Job& job : g_port.jobs) {
        push(job);
        if (job.spool && !job.dead && !job.spool->drain()) fail(job, job.spool->failure());
    }
}

void printer_port_close_all() {
    printer_port_end_job(0);
    printer_port_end_job(1);
    for (std::int64_t until = now_ms() + kProgramEndWaitMs; !g_port.detached.empty() && now_ms() < until;) {
        reap_detached(0);
        usleep(10000);
    }
    // Commands still running after that grace are ended: none outlives the program.
    for (const auto& d : g_port.detached) end_command(d.pid);
    g_port.detached.clear();
    g_port.pending = {};
}
