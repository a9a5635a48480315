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
// Hand writes what is staged, padding the last block through `pad` when it
// is not whole (the next Hand writes that block again, with what followed);
// Finish writes the rest without padding and leaves the file at its exact
// size, after which PutAt changes bytes already written.
//
// Threads: one thread uses a file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "serve/record/staging_buffers.h"
#include "serve/record/write_status.h"

namespace record {

class DirectFile {
 public:
  static constexpr size_t kBlock = 4096;
  static constexpr size_t kBuffer = staging::kBytes - kBlock;  // staged at most before a Hand

  static constexpr size_t kMinPad = 8;  // padding is never shorter (a filler chunk's header)
  // Writes `n` bytes of padding at `p` (n >= kMinPad).
  using PadFn = std::function<void(uint8_t* p, size_t n)>;

  static WriteStatus Create(const std::string& path, std::unique_ptr<DirectFile>* out);
  ~DirectFile();
  DirectFile(const DirectFile&) = delete;
  DirectFile& operator=(const DirectFile&) = delete;

  // Stages bytes, handing what is staged over first when the buffer fills.
  WriteStatus Append(const void* data, size_t n, const PadFn& pad);
  WriteStatus Hand(const PadFn& pad);
  WriteStatus Finish();
  WriteStatus PutAt(uint64_t offset, const void* data, size_t n);
  // Cuts the file to `size` bytes (after a failure: the last whole write).
  void Cut(uint64_t size);
  WriteStatus Close();

  uint64_t size() const { return written_ + staged_; }  // what was appended
  uint64_t handed() const { return handed_; }           // of it, in the file
  bool direct() const { return direct_; }

 private:
  DirectFile() = default;
  WriteStatus WriteAt(const uint8_t* p, size_t n, uint64_t offset);

  std::string path_;
  int fd_ = -1;
  bool direct_ = false;
  uint8_t* buf_ = nullptr;  // staging::kBytes, aligned to them
  uint64_t written_ = 0;    // file offset of buf_[0]: always a multiple of kBlock
  size_t staged_ = 0;       // bytes in buf_
  uint64_t handed_ = 0;
};

}  // namespace record
