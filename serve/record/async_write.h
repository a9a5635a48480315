// AsyncWrite: writes handed to the kernel through io_uring and left to run,
// so the recorder's thread does not sleep until the disk is done with each
// hand-over. Waiting for every direct write, and the wake-up after it, cost
// the thread more than the rest of the write.
//
// The kernel takes such a write at once only when it needs no lock held
// for long: within the file's size, and over blocks of one kind (all
// written before, or all set ahead and not yet written). Otherwise it hands
// the write to a thread of its own, which costs more than waiting would.
//
// Make gives none where io_uring cannot be set up (an old kernel, a
// sandbox that forbids it, io_uring switched off): callers then write as
// before.
//
// Threads: one thread at a time.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "serve/record/write_status.h"

namespace record {

class AsyncWrite {
 public:
  static constexpr size_t kMaxRunning = 2;

  static std::unique_ptr<AsyncWrite> Make();
  ~AsyncWrite();
  AsyncWrite(const AsyncWrite&) = delete;
  AsyncWrite& operator=(const AsyncWrite&) = delete;

  // Starts writing `n` bytes at `p` to `fd` at `offset`; the bytes must stay
  // as they are until Wait returns. False when it could not be started (the
  // caller writes itself), or kMaxRunning are under way.
  bool Start(int fd, const uint8_t* p, size_t n, uint64_t offset, const std::string& what);
  // Waits for the writes under way (none: at once), and tells the first
  // failure. A write the kernel did only in part is finished here with
  // ordinary writes.
  WriteStatus Wait();
  bool busy() const { return running_ > 0; }

 private:
  struct Ring;
  struct Write {
    int fd = -1;
    const uint8_t* p = nullptr;
    size_t n = 0;
    uint64_t offset = 0;
    std::string what;
  };
  explicit AsyncWrite(std::unique_ptr<Ring> ring);

  std::unique_ptr<Ring> ring_;
  std::array<Write, kMaxRunning> writes_;
  size_t running_ = 0;
};

// Writes all `n` bytes at `offset`, retrying after interruptions and short writes.
WriteStatus WriteFully(int fd, const uint8_t* p, size_t n, uint64_t offset, const std::string& what);

}  // namespace record
