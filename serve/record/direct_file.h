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
// Place appends bytes that stay where they are (a PictureArena's page): the
// blocks they fill go to the disk from there, with no copy; only the blocks
// they share with other bytes are put together in the buffer.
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
#include <vector>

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
  // How far `p` is from lying where Place can write it from: Append that
  // many bytes first (0: it lies right).
  size_t MisplacedBy(const uint8_t* p) const;
  // Appends `n` bytes at `p`, which must lie right, without copying them;
  // `keep` holds them until they are written.
  WriteStatus Place(const uint8_t* p, size_t n, const std::shared_ptr<const void>& keep, const PadFn& pad);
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
  // Writes buf_[0, n) to the file at written_, taking the blocks placed
  // bytes fill from where they lie.
  WriteStatus WriteStaged(size_t n);

  struct Placed {
    size_t at;  // in buf_'s terms
    const uint8_t* p;
    size_t n;
    std::shared_ptr<const void> keep;
  };

  std::string path_;
  int fd_ = -1;
  bool direct_ = false;
  uint8_t* buf_ = nullptr;  // staging::kBytes, aligned to them
  uint64_t written_ = 0;    // file offset of buf_[0]: always a multiple of kBlock
  size_t staged_ = 0;       // bytes in buf_ (placed ones leave their room empty until written)
  uint64_t handed_ = 0;
  std::vector<Placed> placed_;  // in order, none overlapping
};

}  // namespace record
