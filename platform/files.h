// Files as DOS gave them to the programs: names that are not case-sensitive, wild-card searches,
// whole-file saves that never leave a half-written file, and free space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// DOS wild-card match of a file name: "*" any run of characters, "?" one character; letters are
// compared without case.
bool dos_match(std::string_view pattern, std::string_view name);

// The ordinary files of a directory (default: the current one) whose names match the pattern, in
// the directory's order, as the directory spells them. Hidden files (a leading ".") and anything
// that is not a regular file are left out.
std::vector<std::string> dir_find(std::string_view pattern, const std::string& dir = ".");

// The name under which an existing file is found: the name itself when it exists, else a file of
// the same directory whose name differs only in case; when there is none, the name as given (a new
// file gets the name as typed).
std::string resolve_name(const std::string& name);

// What a whole-file write may do with what stands under the name.
enum class WriteTarget {
    // A file of the return or of the program (.H97, .ad3, wdprnt): a symbolic link that belongs to
    // the user running the program is saved at its target (the link stays); a link of another user
    // is refused (EPERM), as someone else could otherwise point the name at a file of the user's.
    DataFile,
    // A file the user named (on the command line, or as a printer destination): a link is written
    // at its target; a FIFO, a character device and "-" (standard output) are written directly.
    Output,
    // A file of the program's own that nobody else may redirect (mag3.tmp): whatever stands under
    // the name (a link, a FIFO) is replaced by the new file, never followed nor waited on.
    Replace,
};

// Replaces (or creates) a whole file: the bytes go to a temporary file created exclusively under
// an unpredictable name in the target's directory (never through a link), which is renamed over
// the old file only once it is completely written and flushed; the temporary file is removed on
// every failure, and those that saves killed on the way left behind are removed by the next save.
// On failure the old file is untouched and false is returned with errno telling why.
bool write_file_atomic(const std::string& name, const void* data, std::size_t size,
                       WriteTarget target = WriteTarget::DataFile);

// New whole files written many at a time and made durable together, for a program that writes
// thousands of them: each file's bytes go to a temporary file beside it (as write_file_atomic
// writes them, a name the user gave: WriteTarget::Output); at commit every temporary file is
// flushed to the disk at once (syncfs, or each fsync'd where that fails), then each is renamed to
// its name, never over a file that stands there by then, and each folder is flushed once. A crash
// leaves each file whole or absent. A FIFO or a device under a name is written at once, as
// write_file_atomic writes it (it does not wait). At most `held` files wait: adding one more
// commits them first (their descriptors stay open until then, so their temporary files stay
// locked). What is not committed when the object goes is removed. `done` is told of every file
// that waited, in the order they were added, with 0 or the errno that kept it from its name.
class DurableNewFiles {
public:
    using Done = std::function<void(const std::string& name, int error)>;
    explicit DurableNewFiles(Done done, std::size_t held = 256);
    ~DurableNewFiles();
    DurableNewFiles(const DurableNewFiles&) = delete;
    DurableNewFiles& operator=(const DurableNewFiles&) = delete;

    // False (errno set) when the bytes could not be written at all.
    bool add(const std::string& name, const void* data, std::size_t size);
    // A file added under the name waits for its commit (a FIFO or a device never does).
    bool holds(const std::string& name) const;
    void commit();

private:
    struct Pending;
    Done done_;
    std::size_t held_;
    std::vector<Pending> pending_;
};

// While one exists, whole-file writes leave the removal of killed saves' temporary files to the
// end of its scope, done then once for each folder written to (every base name at once): a program
// that writes thousands of new files into one folder reads the folder once, not once a file.
class DeferredTemporarySweep {
public:
    DeferredTemporarySweep();
    ~DeferredTemporarySweep();
    DeferredTemporarySweep(const DeferredTemporarySweep&) = delete;
    DeferredTemporarySweep& operator=(const DeferredTemporarySweep&) = delete;
};

// False (errno EPERM) when a data file's name is a symbolic link of another user (or a chain of
// links that cannot be followed): such a file is never written through.
bool data_file_link_ok(const std::string& name);

// Opens a data file as fopen() would (modes "rb", "r+b", "wb", "w+b", "ab", "a+b"), but only when it
// is a regular file: a FIFO, a device or a directory under a data file's name is refused at once
// (null, errno EINVAL) instead of blocking the program or being read as a return.
std::FILE* fopen_regular(const std::string& name, const char* mode);

// A stdio file closed when it goes out of scope.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// The whole of a regular file appended to bytes; false (errno set) when it cannot be opened or
// read, or is not a regular file.
bool read_whole_file(const std::string& name, std::string& bytes);

// The lock that keeps a second program off a return while one has it open. It is an
// open-file-description lock (fcntl F_OFD_SETLK) on the lock file NAME.LCK beside the return's
// files: such locks work on local and network file systems (NFS passes them to the server), the
// kernel drops them when their holder ends however it ends (a lock of a program that is gone
// never blocks), and unlike a lock on NAME.H97 itself it survives the saves, which replace that
// file. The lock file holds nothing and stays; it is made readable and writable by everyone, so
// that every clerk of a shared folder can lock it.
class ReturnLock {
public:
    ReturnLock() = default;
    ~ReturnLock() { release(); }
    ReturnLock(ReturnLock&& other) noexcept;
    ReturnLock& operator=(ReturnLock&& other) noexcept;
    ReturnLock(const ReturnLock&) = delete;
    ReturnLock& operator=(const ReturnLock&) = delete;

    // Takes the lock of the return `name` (a base name in the current directory, letters without
    // regard to case), giving up the one held before; the lock already held is kept. False (the
    // lock held before kept) when another program holds it. Where no lock can be had at all (a
    // read-only folder, a file system without locks, something else planted under the lock
    // file's name) the return is opened unlocked, as before: true.
    bool take(const std::string& name);
    void release();

private:
    int fd_ = -1;
    std::string key_;  // the lock file's name
};

// The exit status of a program that refused a return another program has open.
constexpr int kExitReturnInUse = 3;

// The directory of the running program (where its companions and its help directory are found);
// "." when it cannot be told.
std::string program_dir();

// Reads up to size bytes from the start of a data file; the number read, or -1 when it cannot be
// opened, is not a regular file or is a link of another user (data_file_link_ok).
long read_file_prefix(const std::string& name, void* data, std::size_t size);

bool file_exists(const std::string& name);

// The size of a regular file, or -1 when there is none of that name.
std::int64_t regular_file_size(const std::string& name);

// Free bytes on the file system holding dir, or -1 when unknown.
std::int64_t free_space(const std::string& dir);

// Starts writing the given bytes of an open file out to its device without waiting for them, so
// that a later fsync finds less left to do. Only a hint: where the system cannot, nothing happens.
void start_writeback(int fd, std::int64_t offset, std::int64_t length);
