#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>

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

// The temporary files that saves of `base` in `dir` left when their program was killed (their
// process is gone) are removed: each would stay for ever otherwise.
void remove_abandoned_temporaries(const std::string& dir, const std::string& prefix, const std::string& path_prefix) {
    std::unique_ptr<DIR, DirCloser> d(opendir(dir.c_str()));
    if (!d) return;
    while (dirent* e = readdir(d.get())) {
        std::string_view n = e->d_name;
        if (n.size() <= prefix.size() || n.compare(0, prefix.size(), prefix) != 0) continue;
        std::string_view digits = n.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string_view::npos || digits.size() > 9) continue;
        long pid = std::stol(std::string(digits));
        if (pid > 0 && pid != long(::getpid()) && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            ::unlink((path_prefix + std::string(n)).c_str());
    }
}

}  // namespace

bool write_file_atomic(const std::string& name, const void* data, std::size_t size) {
    std::string dir, base;
    split_path(name, dir, base);
    const std::string path_prefix = dir == "." && name.find('/') == std::string::npos ? std::string() : dir + "/";
    const std::string prefix = "." + base + ".tmp";
    std::string tmp = path_prefix + prefix + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return false;
    const char* p = static_cast<const char*>(data);
    std::size_t left = size;
    bool ok = true;
    while (left > 0) {
        ssize_t w = ::write(fd, p, left);
        if (w <= 0) {
            ok = false;
            break;
        }
        p += w;
        left -= std::size_t(w);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    // Keep the old file's permission bits.
    struct stat st;
    if (ok && ::stat(name.c_str(), &st) == 0) ::chmod(tmp.c_str(), st.st_mode & 07777);
    if (ok && ::rename(tmp.c_str(), name.c_str()) != 0) ok = false;
    if (!ok) ::unlink(tmp.c_str());
    if (ok) remove_abandoned_temporaries(dir, prefix, path_prefix);
    return ok;
}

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
    // Without O_NONBLOCK, opening a FIFO waits for its other end, for ever.
    int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, mode);
    if (!f) ::close(fd);
    return f;
}

long read_file_prefix(const std::string& name, void* data, std::size_t size) {
    std::FILE* f = fopen_regular(name, "rb");
    if (!f) return -1;
    std::size_t n = std::fread(data, 1, size, f);
    std::fclose(f);
    return long(n);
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

bool read_whole_file(const std::string& name, std::string& bytes) {
    UniqueFile f(fopen_regular(name, "rb"));
    if (!f) return false;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) bytes.append(buf, n);
    return !std::ferror(f.get());
}

std::string program_dir() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, std::size_t(n));
    return path.substr(0, path.rfind('/'));
}
