// A writer process for one large print to a file: the program copies what it prints into memory
// it shares with the writer and marks, at every ready check, how far the bytes are the writer's.
// From that mark on they reach the file even when the program crashes or is killed: the writer
// sees the program's end and writes them before it ends itself. So a crash still loses at most
// the form being printed, while the program makes no system call per form; the writer writes in
// large pieces.
//
// The writer runs in a process group of its own (the terminal's signals do not reach it), holds
// no descriptor of the program but the file and its two pipes, and makes only system calls.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

class SpoolWriter {
public:
    // Starts a writer for the open file (written at its end: O_APPEND); null when no process or
    // shared memory can be had, and the caller writes the file itself.
    static std::unique_ptr<SpoolWriter> start(int fd);
    ~SpoolWriter();
    SpoolWriter(const SpoolWriter&) = delete;
    SpoolWriter& operator=(const SpoolWriter&) = delete;

    // Copies the bytes into the shared memory, waiting for the writer when it is full. False when
    // the writer has failed (failure() tells why); nothing more is taken then.
    bool append(const char* data, std::size_t size) {
        // Most strings fit in the room last seen: copied at once, no look at the writer.
        if (size <= room_ && size < kRingBytes - at_) {
            std::memcpy(ring_ + at_, data, size);
            at_ += size;
            room_ -= size;
            appended_ += size;
            return true;
        }
        return append_slow(data, size);
    }
    // The bytes appended so far are the writer's; it is woken when enough of them wait.
    void mark();
    // Marks, and waits until the file holds every byte appended. False when the writer failed.
    bool drain();
    // Drains and ends the writer; the errno of the write that failed, 0 when all was written.
    // Called once; the destructor calls it when it was not.
    int finish();
    // The errno of the writer's failed write, 0 while none failed.
    int failure() const;

    // The shared memory the program prints into.
    static constexpr std::size_t kRingBytes = 4u << 20;

private:
    struct Shared {
        std::atomic<std::uint64_t> marked{0};   // bytes the writer is to write
        std::atomic<std::uint64_t> written{0};  // bytes it has written
        std::atomic<int> error{0};              // errno of its failed write
    };
    SpoolWriter() = default;
    void wake();
    // Waits for the writer to report progress; false when it has ended.
    bool wait_for_writer();
    bool append_slow(const char* data, std::size_t size);

    Shared* shared_ = nullptr;
    char* ring_ = nullptr;
    std::size_t map_bytes_ = 0;
    std::uint64_t appended_ = 0;  // bytes appended in all
    std::size_t at_ = 0;          // where the next byte goes in the ring
    std::size_t room_ = 0;        // free bytes in the ring at the last look, less those since
    std::uint64_t woken_at_ = 0;  // the mark at which the writer was last woken
    int wake_fd_ = -1;            // the program's end of the pipe that wakes the writer
    int ack_fd_ = -1;             // the program's end of the pipe on which the writer answers
    int pid_ = -1;
    int result_ = 0;
    bool finished_ = false;
};
