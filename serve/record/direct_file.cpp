/*
 * Gathers a file's bytes in a staging buffer and writes them in whole blocks, past the page cache
 * where the file system allows it. Append copies bytes in, while Place only notes where they lie,
 * so that their whole blocks can be written from there. written_ is the file offset of the
 * buffer's first byte, staged_ the bytes held from there on, and handed_ the end of the real bytes
 * already in the file. Hand writes what is staged and Finish settles the unpadded end.
 */
#include "serve/record/direct_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "serve/record/staging_buffers.h"

namespace record {

WriteStatus DirectFile::Create(const std::string& path, std::unique_ptr<DirectFile>* out) {
  std::unique_ptr<DirectFile> f(new DirectFile);
  f->path_ = path;
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  f->fd_ = ::open(path.c_str(), flags | O_DIRECT, 0644);
  f->direct_ = f->fd_ >= 0;
  // EINVAL is how open refuses O_DIRECT on a file system without it; the file then goes through
  // the page cache.
  if (f->fd_ < 0 && errno == EINVAL) f->fd_ = ::open(path.c_str(), flags, 0644);
  if (f->fd_ < 0) return WriteStatus::FromErrno(errno, "cannot create " + path);
  f->buf_ = staging::Take();
  if (!f->buf_) return {WriteError::kFileError, "out of memory"};
  *out = std::move(f);
  return WriteStatus::Ok();
}

// Does not write what is still staged; only Finish settles the file's end.
DirectFile::~DirectFile() {
  if (fd_ >= 0) ::close(fd_);
  staging::Give(buf_);
}

WriteStatus DirectFile::WriteAt(const uint8_t* p, size_t n, uint64_t offset) {
  for (size_t done = 0; done < n;) {
    ssize_t w = ::pwrite(fd_, p + done, n - done, off_t(offset + done));
    if (w < 0 && errno == EINTR) continue;
    // A write of zero bytes is reported as a full disk, since trying again could loop forever.
    if (w <= 0) return WriteStatus::FromErrno(w < 0 ? errno : ENOSPC, "cannot write " + path_);
    done += size_t(w);
  }
  return WriteStatus::Ok();
}

WriteStatus DirectFile::Append(const void* data, size_t n, const PadFn& pad) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    if (staged_ == kBuffer) {
      if (WriteStatus s = Hand(pad); !s.ok()) return s;
    }
    const size_t take = std::min(n, kBuffer - staged_);
    std::memcpy(buf_ + staged_, p, take);
    staged_ += take;
    p += take;
    n -= take;
  }
  return WriteStatus::Ok();
}

// Zero means that address and file offset agree within a block, as direct writes from p need. With
// blocks of 4096, an address remainder of 100 and a size remainder of 40 give 60: after 60 more
// bytes in the file, p fits.
size_t DirectFile::MisplacedBy(const uint8_t* p) const {
  return (reinterpret_cast<uintptr_t>(p) - size()) % kBlock;
}

// Leaves a gap in the buffer that WriteStaged fills or skips, so `keep` must own the bytes until
// then. For a direct file, MisplacedBy(p) should be zero.
WriteStatus DirectFile::Place(const uint8_t* p, size_t n, const std::shared_ptr<const void>& keep,
                              const PadFn& pad) {
  if (staged_ + n > kBuffer) {
    if (WriteStatus s = Hand(pad); !s.ok()) return s;
    if (n > kBuffer - staged_) return Append(p, n, pad);  // more than a buffer's room: copied
  }
  if (!placed_.empty()) {
    Placed& last = placed_.back();
    if (last.at + last.n == staged_ && last.p + last.n == p && last.keep == keep) {
      last.n += n;  // the same page, next in it
      staged_ += n;
      return WriteStatus::Ok();
    }
  }
  placed_.push_back({staged_, p, n, keep});  // a new piece holds its page; the next in it share that
  staged_ += n;
  return WriteStatus::Ok();
}

WriteStatus DirectFile::WriteStaged(size_t n) {
  // The blocks placed bytes fill come from where they lie; every other
  // block, the placed bytes' share of it copied in, from the buffer. The
  // pieces hold their bytes until the write is done.
  std::vector<Placed> pieces;
  pieces.swap(placed_);
  std::vector<iovec> iov;
  auto add = [&](const uint8_t* from, size_t len) {
    if (!iov.empty() && static_cast<uint8_t*>(iov.back().iov_base) + iov.back().iov_len == from)
      iov.back().iov_len += len;
    else
      iov.push_back({const_cast<uint8_t*>(from), len});
  };
  size_t block = 0;
  for (const Placed& pl : pieces) {
    // With blocks of 4096, a piece of 10000 bytes at 1000 has first_whole 4096 and end_whole 8192.
    // Its first 3096 and last 2808 bytes are copied into the buffer, and the 4096 between are
    // written from the piece.
    const size_t first_whole = (pl.at + kBlock - 1) / kBlock * kBlock;
    const size_t end_whole = (pl.at + pl.n) / kBlock * kBlock;
    if (end_whole <= first_whole) {  // no whole block of its own
      std::memcpy(buf_ + pl.at, pl.p, pl.n);
      continue;
    }
    std::memcpy(buf_ + pl.at, pl.p, first_whole - pl.at);
    std::memcpy(buf_ + end_whole, pl.p + (end_whole - pl.at), pl.at + pl.n - end_whole);
    if (first_whole > block) add(buf_ + block, first_whole - block);
    add(pl.p + (first_whole - pl.at), end_whole - first_whole);
    block = end_whole;
  }
  if (n > block) add(buf_ + block, n - block);
  // Whole requests, at most IOV_MAX pieces each, and again after a short write.
  uint64_t offset = written_;
  for (size_t i = 0; i < iov.size();) {
    const int count = int(std::min<size_t>(iov.size() - i, IOV_MAX));
    ssize_t w = ::pwritev(fd_, &iov[i], count, off_t(offset));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return WriteStatus::FromErrno(w < 0 ? errno : ENOSPC, "cannot write " + path_);
    offset += uint64_t(w);
    // Steps over the ranges written in full and trims the one cut short, so the next call goes on
    // at the exact byte.
    for (size_t left = size_t(w); left > 0;) {
      if (left >= iov[i].iov_len) {
        left -= iov[i].iov_len;
        ++i;
      } else {
        iov[i].iov_base = static_cast<uint8_t*>(iov[i].iov_base) + left;
        iov[i].iov_len -= left;
        left = 0;
      }
    }
  }
  return WriteStatus::Ok();
}

// With blocks of 4096 and 5000 bytes staged, 3192 bytes of padding make two blocks. handed_ grows
// to cover the 5000, written_ moves on by 4096, and the 904 bytes left go to the buffer's front,
// so the next write replaces the padding.
WriteStatus DirectFile::Hand(const PadFn& pad) {
  if (staged_ == 0) return WriteStatus::Ok();
  const size_t whole = staged_ / kBlock * kBlock;
  size_t out = staged_;
  if (staged_ != whole) {
    // A part block: padded to the block's end, and written again next time.
    size_t room = whole + kBlock - staged_;
    if (room < kMinPad) room += kBlock;
    pad(buf_ + staged_, room);
    out = staged_ + room;
  }
  if (WriteStatus s = WriteStaged(out); !s.ok()) return s;
  handed_ = written_ + staged_;
  const size_t tail = staged_ - whole;
  // Must follow WriteStaged, which copies a placed piece's last part block into the buffer.
  std::memmove(buf_, buf_ + whole, tail);
  written_ += whole;
  staged_ = tail;
  return WriteStatus::Ok();
}

WriteStatus DirectFile::Finish() {
  // Placed bytes are not in the buffer yet, so even a file without O_DIRECT needs Hand here.
  if (direct_ || !placed_.empty()) {
    // The last, part block through the page cache.
    if (WriteStatus s = Hand([](uint8_t* p, size_t n) { std::memset(p, 0, n); }); !s.ok()) return s;
    if (direct_) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_DIRECT);
    direct_ = false;
  }
  if (WriteStatus s = WriteAt(buf_, staged_, written_); !s.ok()) return s;
  written_ += staged_;
  staged_ = 0;
  // Cuts off padding that a Hand wrote beyond the real end.
  if (ftruncate(fd_, off_t(written_)) != 0) return WriteStatus::FromErrno(errno, "cannot finish " + path_);
  handed_ = written_;
  return WriteStatus::Ok();
}

WriteStatus DirectFile::PutAt(uint64_t offset, const void* data, size_t n) {
  WriteStatus s = WriteAt(static_cast<const uint8_t*>(data), n, offset);
  // Rewriting earlier bytes leaves the size alone; only a write past the end moves it.
  if (s.ok() && offset + n > written_) written_ = handed_ = offset + n;
  return s;
}

void DirectFile::Cut(uint64_t size) {
  if (fd_ >= 0 && ftruncate(fd_, off_t(size)) != 0) {
    // A reader stops at the cut chunk.
  }
}

WriteStatus DirectFile::Close() {
  if (fd_ < 0) return WriteStatus::Ok();
  const int rc = ::close(fd_);
  // Cleared even when close fails, so the destructor cannot close a reused descriptor number.
  fd_ = -1;
  return rc == 0 ? WriteStatus::Ok() : WriteStatus::FromErrno(errno, "cannot close " + path_);
}

}  // namespace record
