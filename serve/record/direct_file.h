// DirectFile: a file written front to back through an aligned staging
// buffer, with O_DIRECT where the file system takes it: the bytes go from
// the buffer to the disk with no copy into the page cache, which costs the
// kernel several times the CPU (and more the more dirty pages the machine
// holds). Elsewhere (tmpfs) the same writes go through the page cache.
// The buffer is one huge page where the kernel gives one (transparent huge
// pages on madvise): pinning it for a direct write then costs the kernel
// about half as much as pinning 4 KiB pages. It is kept for the next file
// (staging_buffers.h).
//
// A direct hand-over is left to run (async_write.h) while the next is
// staged in the buffer's other half. So that the kernel can take it without
// a thread of its own, the write must not grow the file: the file's space
// is set ahead, kAhead at a time, and cut back to what was written at
// Finish (or after a crash, by the reader: what follows the last hand-over
// reads as zeros). Where the space cannot be set, or io_uring is not there,
// the writes wait as ordinary ones.
//
// Hand writes what is staged, padding the last block through `pad` when it
// is not whole (the next Hand writes that block again, with what followed);
// Finish writes the rest without padding and leaves the file at its exact
// size, after which PutAt changes bytes already written. A failed write
// left to run is told by the next call.
//
// Threads: one thread uses a file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "serve/record/async_write.h"
#include "serve/record/staging_buffers.h"
#include "serve/record/write_status.h"

namespace record {

class DirectFile {
 public:
  static constexpr size_t kBlock = 4096;
  static constexpr size_t kHalf = staging::kBytes / 2;
  static constexpr size_t kBuffer = kHalf - kBlock;  // staged at most before a Hand
  static constexpr uint64_t kAhead = uint64_t(4) << 20;

  static constexpr size_t kMinPad = 8;  // padding is never shorter (a filler chunk's header)
  // Writes `n` bytes of padding at `p` (n >= kMinPad).
  using PadFn = std::function<void(uint8_t* p, size_t n)>;

  struct Options {
    bool leave_running = true;  // false: every write waits (as without io_uring)
  };
  static WriteStatus Create(const std::string& path, std::unique_ptr<DirectFile>* out);
  static WriteStatus Create(const std::string& path, const Options& options,
                            std::unique_ptr<DirectFile>* out);
  ~DirectFile();
  DirectFile(const DirectFile&) = delete;
  DirectFile& operator=(const DirectFile&) = delete;

  // Stages bytes, handing what is staged over first when the buffer fills.
  WriteStatus Append(const void* data, size_t n, const PadFn& pad);
  WriteStatus Hand(const PadFn& pad);
  // Waits for the hand-over left running, if any: its failure, or handed()
  // moved on to it.
  WriteStatus Settle();
  WriteStatus Finish();
  WriteStatus PutAt(uint64_t offset, const void* data, size_t n);
  // Cuts the file to `size` bytes (after a failure: the last whole write).
  void Cut(uint64_t size);
  WriteStatus Close();

  uint64_t size() const { return written_ + staged_; }  // what was appended
  uint64_t handed() const { return handed_; }           // of it, known to be in the file
  bool direct() const { return direct_; }
  bool leaves_writes_running() const { return async_ != nullptr; }

 private:
  DirectFile() = default;
  WriteStatus HandNow(const PadFn& pad, bool wait);
  // Leaves the hand-over of buf_[0, out) running; false when it could not.
  bool StartWrites(size_t out, const std::string& what);
  // Sets the file's space ahead to hold `end` bytes; false where it cannot.
  bool SpaceFor(uint64_t end);

  std::string path_;
  int fd_ = -1;
  bool direct_ = false;
  std::unique_ptr<AsyncWrite> async_;
  uint8_t* mem_ = nullptr;  // staging::kBytes, aligned to them: two halves
  uint8_t* buf_ = nullptr;  // the half being staged in
  uint64_t written_ = 0;    // file offset of buf_[0]: always a multiple of kBlock
  size_t staged_ = 0;       // bytes in buf_
  uint64_t handed_ = 0;
  uint64_t running_handed_ = 0;  // handed_ once the running write is done
  uint64_t space_ = 0;           // the file's size as set ahead
  bool rewrites_first_ = false;  // the next hand-over begins with the part block written last
};

}  // namespace record
