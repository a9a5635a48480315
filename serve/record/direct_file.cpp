#include "serve/record/direct_file.h"

#include <fcntl.h>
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
  if (f->fd_ < 0 && errno == EINVAL) f->fd_ = ::open(path.c_str(), flags, 0644);
  if (f->fd_ < 0) return WriteStatus::FromErrno(errno, "cannot create " + path);
  f->buf_ = staging::Take();
  if (!f->buf_) return {WriteError::kFileError, "out of memory"};
  *out = std::move(f);
  return WriteStatus::Ok();
}

DirectFile::~DirectFile() {
  if (fd_ >= 0) ::close(fd_);
  staging::Give(buf_);
}

WriteStatus DirectFile::WriteAt(const uint8_t* p, size_t n, uint64_t offset) {
  for (size_t done = 0; done < n;) {
    ssize_t w = ::pwrite(fd_, p + done, n - done, off_t(offset + done));
    if (w < 0 && errno == EINTR) continue;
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
  if (WriteStatus s = WriteAt(buf_, out, written_); !s.ok()) return s;
  handed_ = written_ + staged_;
  const size_t tail = staged_ - whole;
  std::memmove(buf_, buf_ + whole, tail);
  written_ += whole;
  staged_ = tail;
  return WriteStatus::Ok();
}

WriteStatus DirectFile::Finish() {
  if (direct_) {
    // The last, part block through the page cache.
    if (WriteStatus s = Hand([](uint8_t* p, size_t n) { std::memset(p, 0, n); }); !s.ok()) return s;
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_DIRECT);
    direct_ = false;
  }
  if (WriteStatus s = WriteAt(buf_, staged_, written_); !s.ok()) return s;
  written_ += staged_;
  staged_ = 0;
  if (ftruncate(fd_, off_t(written_)) != 0) return WriteStatus::FromErrno(errno, "cannot finish " + path_);
  handed_ = written_;
  return WriteStatus::Ok();
}

WriteStatus DirectFile::PutAt(uint64_t offset, const void* data, size_t n) {
  WriteStatus s = WriteAt(static_cast<const uint8_t*>(data), n, offset);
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
  fd_ = -1;
  return rc == 0 ? WriteStatus::Ok() : WriteStatus::FromErrno(errno, "cannot close " + path_);
}

}  // namespace record
