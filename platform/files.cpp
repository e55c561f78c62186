#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace {

char fold(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

void split_path(const std::string& name, std::string& dir, std::string& base) {
    auto slash = name.rfind('/');
    if (slash == std::string::npos) {
        dir = ".";
        base = name;
    } else {
        dir = slash == 0 ? "/" : name.substr(0, slash);
        base = name.substr(slash + 1);
    }
}

// What goes before a name in dir to reach it as path does: nothing for a bare name, else the folder.
std::string folder_prefix(const std::string& path, const std::string& dir) {
    return dir == "." && path.find('/') == std::string::npos ? std::string() : dir + "/";
}

bool is_regular(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool dos_match(std::string_view p, std::string_view n) {
    // Iterative glob with one backtracking point for the last "*".
    std::size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && fold(p[pi]) == fold(n[ni])))) {
            ++pi, ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

std::vector<std::string> dir_find(std::string_view pattern, const std::string& dir) {
    std::vector<std::string> out;
    std::unique_ptr<DIR, DirCloser> d(opendir(dir.c_str()));
    if (!d) return out;
    while (dirent* e = readdir(d.get())) {
        std::string_view name = e->d_name;
        if (name.empty() || name[0] == '.') continue;
        if (!dos_match(pattern, name)) continue;
        std::string path = dir == "." ? std::string(name) : dir + "/" + std::string(name);
        if (!is_regular(path)) continue;
        out.emplace_back(name);
    }
    return out;
}

std::string resolve_name(const std::string& name) {
    if (::access(name.c_str(), F_OK) == 0) return name;
    std::string dir, base;
    split_path(name, dir, base);
    std::unique_ptr<DIR, DirCloser> d(opendir(dir.c_str()));
    if (!d) return name;
    while (dirent* e = readdir(d.get())) {
        if (equal_nocase(e->d_name, base)) return dir == "." && name.find('/') == std::string::npos
                                                      ? std::string(e->d_name)
                                                      : dir + "/" + e->d_name;
    }
    return name;
}

namespace {

constexpr int kMaxLinks = 40;          // as the kernel allows in one path
constexpr int kStallTimeoutMs = 30000;  // a FIFO or device that takes nothing for this long has failed
constexpr const char* kTempInfix = ".tmp";

std::string dir_of(const std::string& path) {
    std::string dir, base;
    split_path(path, dir, base);
    return dir;
}

// Follows the symbolic links under name to the path that is really written; with own_links_only,
// a link that belongs to another user is refused (EPERM) instead of followed. The result may not
// exist yet (a new file, or a link to one).
bool follow_links(const std::string& name, bool own_links_only, std::string& path) {
    path = name;
    for (int i = 0; i <= kMaxLinks; ++i) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
        if (!S_ISLNK(st.st_mode)) return true;
        if (own_links_only && st.st_uid != ::geteuid()) {
            errno = EPERM;
            return false;
        }
        char target[4096];
        ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) return false;
        std::string t(target, std::size_t(n));
        if (t[0] == '/') {
            path = t;
        } else {
            const std::string dir = dir_of(path);
            path = (dir == "." && path.find('/') == std::string::npos) ? t : dir + "/" + t;
        }
    }
    errno = ELOOP;
    return false;
}

bool write_all(int fd, const char* p, std::size_t left) {
    while (left > 0) {
        ssize_t w = ::write(fd, p, left);
        if (w > 0) {
            p += w;
            left -= std::size_t(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{fd, POLLOUT, 0};
            int r = ::poll(&pfd, 1, kStallTimeoutMs);
            if (r > 0 || (r < 0 && errno == EINTR)) continue;
            errno = r == 0 ? ETIMEDOUT : errno;
            return false;
        }
        if (w == 0) errno = EIO;
        return false;
    }
    return true;
}

// A FIFO or a device is written as it is: opened without waiting for a reader (none: ENXIO) and
// never replaced.
bool write_stream(const std::string& path, const void* data, std::size_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = write_all(fd, static_cast<const char*>(data), size);
    const int err = errno;
    if (::close(fd) != 0 && ok) return false;
    errno = err;
    return ok;
}

// A lock held on a temporary file while it is written: a temporary file nobody holds is one a
// killed save left behind.
bool lock_open_file(int fd, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool same_file(int fd, const std::string& path) {
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A temporary file's name of any base: ".<base>.tmp" and six characters.
bool temporary_name(std::string_view n) {
    const std::size_t infix = std::strlen(kTempInfix);
    return n.size() > 1 + infix + 6 && n[0] == '.' && n.compare(n.size() - 6 - infix, infix, kTempInfix) == 0;
}

// Removes the temporary files of `base` in `dir` that saves killed on the way left behind (a
// regular file under the temporary name that no save holds); links and other things planted
// under such a name are left alone. An empty prefix: the temporary files of every base.
void remove_abandoned_temporaries(const std::string& dir, const std::string& prefix, const std::string& path_prefix) {
    std::unique_ptr<DIR, DirCloser> d(opendir(dir.c_str()));
    if (!d) return;
    while (dirent* e = readdir(d.get())) {
        std::string_view n = e->d_name;
        if (prefix.empty() ? !temporary_name(n) : n.size() <= prefix.size() || n.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string path = path_prefix + std::string(n);
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && same_file(fd, path) && lock_open_file(fd, F_RDLCK))
            ::unlink(path.c_str());
        ::close(fd);
    }
}

// The folders written to while a DeferredTemporarySweep is in scope (with their path prefixes);
// null when none is.
std::vector<std::pair<std::string, std::string>>* g_deferred_sweep = nullptr;

mode_t new_file_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The temporary file of a save to path (a regular file or none): created exclusively under an
// unpredictable name in the same directory, locked, holding the bytes and the permission bits the
// file is to have, not yet flushed. Its descriptor (-1 on failure, errno set) and name.
int write_temporary(const std::string& path, const void* data, std::size_t size, std::string& tmp) {
    std::string dir, base;
    split_path(path, dir, base);
    const std::string path_prefix = folder_prefix(path, dir);
    const std::string prefix = "." + base + kTempInfix;
    int fd = -1;
    // A cleaner of another program may take a name between its creation and its lock: another.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        tmp = path_prefix + prefix + "XXXXXX";
        fd = ::mkostemp(tmp.data(), O_CLOEXEC);  // O_CREAT | O_EXCL: never through a link
        if (fd < 0) return -1;
        if (!lock_open_file(fd, F_WRLCK) || !same_file(fd, tmp)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        errno = EAGAIN;
        return -1;
    }
    bool ok = write_all(fd, static_cast<const char*>(data), size);
    // Keep the old file's permission bits; a new file gets those a new file gets.
    struct stat st;
    if (ok) ok = ::fchmod(fd, ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : new_file_mode()) == 0;
    if (!ok) {
        const int err = errno;
        ::unlink(tmp.c_str());
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// A save into dir succeeded: the temporary files killed saves left there are removed, now or at
// the end of the DeferredTemporarySweep in scope.
void saved_into(const std::string& path) {
    std::string dir, base;
    split_path(path, dir, base);
    const std::string path_prefix = folder_prefix(path, dir);
    if (g_deferred_sweep) {
        auto& dirs = *g_deferred_sweep;
        if (std::find(dirs.begin(), dirs.end(), std::make_pair(dir, path_prefix)) == dirs.end())
            dirs.emplace_back(dir, path_prefix);
    } else {
        remove_abandoned_temporaries(dir, "." + base + kTempInfix, path_prefix);
    }
}

// The whole-file replacement at path (a regular file or none): the temporary file written,
// flushed and renamed over the old file.
bool replace_file(const std::string& path, const void* data, std::size_t size) {
    std::string tmp;
    const int fd = write_temporary(path, data, size, tmp);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    const int err = errno;
    if (!ok) ::unlink(tmp.c_str());
    ::close(fd);  // after fsync and rename a failing close changes nothing
    if (ok) saved_into(path);
    errno = err;
    return ok;
}

// What stands under a name a whole-file write is asked for: the regular file (or none) to save
// at path, or a FIFO, device or standard output to write as it is (stream). False (errno set)
// when it may not be written.
bool write_destination(const std::string& name, WriteTarget target, std::string& path, bool& stream) {
    stream = false;
    if (target == WriteTarget::Replace) {
        path = name;
        return true;
    }
    if (target == WriteTarget::Output) {
        if (name == "-") {
            path = name;
            stream = true;
            return true;
        }
        struct stat st;
        if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            if (S_ISDIR(st.st_mode)) {
                errno = EISDIR;
                return false;
            }
            path = name;  // a FIFO, a device, standard output
            stream = true;
            return true;
        }
    }
    return follow_links(name, target == WriteTarget::DataFile, path);
}

bool write_stream_or_stdout(const std::string& path, const void* data, std::size_t size) {
    if (path == "-") return write_all(STDOUT_FILENO, static_cast<const char*>(data), size);
    return write_stream(path, data, size);
}

// Gives the temporary file its name unless a file stands there already.
bool rename_new(const std::string& tmp, const std::string& path) {
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that rename: a second link made only where none is, then the first
    // removed.
    if (::link(tmp.c_str(), path.c_str()) == 0) {
        ::unlink(tmp.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    // Nor links: the plain rename, after a last look.
    if (::access(path.c_str(), F_OK) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

namespace {
int g_deferred_depth = 0;  // scopes open; the outermost one sweeps
}  // namespace

DeferredTemporarySweep::DeferredTemporarySweep() {
    if (g_deferred_depth++ == 0) g_deferred_sweep = new std::vector<std::pair<std::string, std::string>>;
}

DeferredTemporarySweep::~DeferredTemporarySweep() {
    if (--g_deferred_depth > 0) return;
    for (const auto& [dir, path_prefix] : *g_deferred_sweep) remove_abandoned_temporaries(dir, "", path_prefix);
    delete g_deferred_sweep;
    g_deferred_sweep = nullptr;
}

bool write_file_atomic(const std::string& name, const void* data, std::size_t size, WriteTarget target) {
    errno = 0;
    std::string path;
    bool stream = false;
    if (!write_destination(name, target, path, stream)) return false;
    return stream ? write_stream_or_stdout(path, data, size) : replace_file(path, data, size);
}

struct DurableNewFiles::Pending {
    std::string name, tmp, path;  // the name as given to add, the temporary file, where it goes
    int fd;
};

DurableNewFiles::DurableNewFiles(Done done, std::size_t held) : done_(std::move(done)), held_(std::max<std::size_t>(held, 1)) {}

DurableNewFiles::~DurableNewFiles() {
    for (const Pending& p : pending_) {
        ::unlink(p.tmp.c_str());
        ::close(p.fd);
    }
}

bool DurableNewFiles::holds(const std::string& name) const {
    return std::any_of(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.name == name; });
}

bool DurableNewFiles::add(const std::string& name, const void* data, std::size_t size) {
    errno = 0;
    std::string path;
    bool stream = false;
    if (!write_destination(name, WriteTarget::Output, path, stream)) return false;
    if (stream) return write_stream_or_stdout(path, data, size);
    if (pending_.size() >= held_) commit();
    std::string tmp;
    int fd = write_temporary(path, data, size, tmp);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) && !pending_.empty()) {
        commit();  // out of descriptors: those waiting give theirs back
        fd = write_temporary(path, data, size, tmp);
    }
    if (fd < 0) return false;
    pending_.push_back({name, std::move(tmp), path, fd});
    return true;
}

void DurableNewFiles::commit() {
    if (pending_.empty()) return;
    // Every temporary file's bytes on the disk at once: one flush of the file system they are on
    // (they may be on several: one flush of each), or, where that cannot be had, each on its own.
    std::vector<int> errors(pending_.size(), 0);
    std::vector<dev_t> synced, unsynced;  // file systems flushed whole, and those that could not be
    const auto flush_alone = [&](std::size_t i) {
        if (::fsync(pending_[i].fd) != 0) errors[i] = errno ? errno : EIO;
    };
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        struct stat st;
        if (::fstat(pending_[i].fd, &st) != 0) {
            flush_alone(i);
            continue;
        }
        const auto seen = [&](const std::vector<dev_t>& devs) {
            return std::find(devs.begin(), devs.end(), st.st_dev) != devs.end();
        };
        if (seen(synced)) continue;
        if (!seen(unsynced)) {
            if (::syncfs(pending_[i].fd) == 0) {
                synced.push_back(st.st_dev);
                continue;
            }
            unsynced.push_back(st.st_dev);
        }
        flush_alone(i);
    }
    // Then each gets its name (never over a file that stands there), and each folder is flushed
    // once so that the names last too.
    std::vector<std::string> dirs;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        const Pending& p = pending_[i];
        if (errors[i] == 0 && !rename_new(p.tmp, p.path)) errors[i] = errno ? errno : EIO;
        if (errors[i] != 0) ::unlink(p.tmp.c_str());
        ::close(p.fd);
        if (errors[i] == 0) {
            const std::string dir = dir_of(p.path);
            if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
            saved_into(p.path);
        }
    }
    for (const std::string& dir : dirs) {
        const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0) continue;
        ::fsync(dfd);
        ::close(dfd);
    }
    std::vector<Pending> committed = std::move(pending_);
    pending_.clear();
    if (done_)
        for (std::size_t i = 0; i < committed.size(); ++i) done_(committed[i].name, errors[i]);
}

bool data_file_link_ok(const std::string& name) {
    std::string path;
    return follow_links(name, true, path);
}

namespace {

// The descriptor of a data file opened with the open(2) flags, only when it is a regular file
// (else -1, errno EINVAL), and in blocking mode.
int open_regular(const std::string& name, int flags) {
    // Without O_NONBLOCK, opening a FIFO waits for its other end, for ever.
    int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // The status flags as opened, without O_NONBLOCK (the access mode and creation flags are not
    // status flags: F_SETFL leaves them).
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

}  // namespace

std::FILE* fopen_regular(const std::string& name, const char* mode) {
    std::string_view m = mode;
    bool plus = m.find('+') != std::string_view::npos;
    int flags;
    switch (m.empty() ? '?' : m[0]) {
    case 'r': flags = plus ? O_RDWR : O_RDONLY; break;
    case 'w': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
    }
    // A link another user planted under the name is never written through.
    if (flags != O_RDONLY && !data_file_link_ok(name)) return nullptr;
    const int fd = open_regular(name, flags);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, mode);
    if (!f) ::close(fd);
    return f;
}

long read_file_prefix(const std::string& name, void* data, std::size_t size) {
    if (!data_file_link_ok(name)) return -1;  // another user's link is never followed
    // Read straight into the caller's bytes: no stdio buffer for a file read once.
    const int fd = open_regular(name, O_RDONLY);
    if (fd < 0) return -1;
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, static_cast<char*>(data) + got, size - got);
        if (n > 0) got += std::size_t(n);
        else if (n == 0 || errno != EINTR) break;
    }
    ::close(fd);
    return long(got);
}

bool file_exists(const std::string& name) { return ::access(name.c_str(), F_OK) == 0; }

std::int64_t regular_file_size(const std::string& name) {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return std::int64_t(st.st_size);
}

std::int64_t free_space(const std::string& dir) {
    struct statvfs s;
    if (::statvfs(dir.c_str(), &s) != 0) return -1;
    return std::int64_t(s.f_bavail) * std::int64_t(s.f_frsize);
}

void start_writeback(int fd, std::int64_t offset, std::int64_t length) {
#ifdef __linux__
    ::sync_file_range(fd, off_t(offset), off_t(length), SYNC_FILE_RANGE_WRITE);
#else
    (void)fd, (void)offset, (void)length;
#endif
}

bool read_whole_file(const std::string& name, std::string& bytes) {
    UniqueFile f(fopen_regular(name, "rb"));
    if (!f) return false;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) bytes.append(buf, n);
    return !std::ferror(f.get());
}

ReturnLock::ReturnLock(ReturnLock&& other) noexcept : fd_(other.fd_), key_(std::move(other.key_)) { other.fd_ = -1; }

ReturnLock& ReturnLock::operator=(ReturnLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        key_ = std::move(other.key_);
        other.fd_ = -1;
    }
    return *this;
}

bool ReturnLock::take(const std::string& name) {
    std::string key;
    for (char c : name) key += fold(c);
    key += ".LCK";
    if (fd_ >= 0 && key == key_) return true;
    // O_NOFOLLOW and O_NONBLOCK: a link or a FIFO planted under the name is never opened.
    int fd = ::open(key.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0)
        ::fchmod(fd, 0666);  // every clerk must be able to take it
    else if (errno == EEXIST)
        fd = ::open(key.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        release();  // no lock to be had: the return is opened as it was before locks
        return true;
    }
    if (!lock_open_file(fd, F_WRLCK)) {
        const int err = errno;
        ::close(fd);
        if (err == EAGAIN || err == EACCES) return false;  // another program holds it
        release();
        return true;
    }
    release();
    fd_ = fd;
    key_ = std::move(key);
    return true;
}

void ReturnLock::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    key_.clear();
}

std::string program_dir() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, std::size_t(n));
    return path.substr(0, path.rfind('/'));
}
