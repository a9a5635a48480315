#include "serve/record/direct_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "serve/record/staging_buffers.h"

namespace record {

WriteStatus DirectFile::Create(const std::string& path, std::unique_ptr<DirectFile>* out) {
  return Create(path, Options{}, out);
}

WriteStatus DirectFile::Create(const std::string& path, const Options& options,
                               std::unique_ptr<DirectFile>* out) {
  std::unique_ptr<DirectFile> f(new DirectFile);
  f->path_ = path;
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  f->fd_ = ::open(path.c_str(), flags | O_DIRECT, 0644);
  f->direct_ = f->fd_ >= 0;
  if (f->fd_ < 0 && errno == EINVAL) f->fd_ = ::open(path.c_str(), flags, 0644);
  if (f->fd_ < 0) return WriteStatus::FromErrno(errno, "cannot create " + path);
  f->mem_ = staging::Take();
  if (!f->mem_) return {WriteError::kFileError, "out of memory"};
  f->buf_ = f->mem_;
  // Through the page cache a write costs no wait worth saving.
  if (f->direct_ && options.leave_running) f->async_ = AsyncWrite::Make();
  *out = std::move(f);
  return WriteStatus::Ok();
}

DirectFile::~DirectFile() {
  async_.reset();  // waits: the kernel may still read the buffer
  if (fd_ >= 0) ::close(fd_);
  staging::Give(mem_);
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

WriteStatus DirectFile::Hand(const PadFn& pad) { return HandNow(pad, false); }

WriteStatus DirectFile::Settle() {
  if (!async_ || !async_->busy()) return WriteStatus::Ok();
  WriteStatus s = async_->Wait();
  if (s.ok()) handed_ = running_handed_;
  return s;
}

bool DirectFile::SpaceFor(uint64_t end) {
  if (end <= space_) return true;
  const uint64_t want = (end + kAhead) / kAhead * kAhead;
  if (fallocate(fd_, 0, off_t(space_), off_t(want - space_)) != 0) return false;
  space_ = want;
  return true;
}

WriteStatus DirectFile::HandNow(const PadFn& pad, bool wait) {
  if (staged_ == 0) return Settle();
  const size_t whole = staged_ / kBlock * kBlock;
  size_t out = staged_;
  if (staged_ != whole) {
    // A part block: padded to the block's end, and written again next time.
    size_t room = whole + kBlock - staged_;
    if (room < kMinPad) room += kBlock;
    pad(buf_ + staged_, room);
    out = staged_ + room;
  }
  // The write before has had a turn's time: it is done by now.
  if (WriteStatus s = Settle(); !s.ok()) return s;
  const size_t tail = staged_ - whole;
  const std::string what = "cannot write " + path_;
  if (!wait && async_ && SpaceFor(written_ + out) && StartWrites(out, what)) {
    // The next bytes go to the other half, beginning with the part block.
    uint8_t* next = buf_ == mem_ ? mem_ + kHalf : mem_;
    std::memcpy(next, buf_ + whole, tail);
    buf_ = next;
    running_handed_ = written_ + staged_;
  } else {
    if (WriteStatus s = WriteFully(fd_, buf_, out, written_, what); !s.ok()) return s;
    handed_ = written_ + staged_;
    std::memmove(buf_, buf_ + whole, tail);
  }
  written_ += whole;
  staged_ = tail;
  rewrites_first_ = tail > 0;
  return WriteStatus::Ok();
}

bool DirectFile::StartWrites(size_t out, const std::string& what) {
  // The part block written last time is written again on its own: with the
  // blocks set ahead in the same write, the kernel would not take it at once.
  size_t from = 0;
  if (rewrites_first_ && out > kBlock) {
    if (!async_->Start(fd_, buf_, kBlock, written_, what)) return false;
    from = kBlock;
  }
  if (async_->Start(fd_, buf_ + from, out - from, written_ + from, what)) return true;
  // The first block may be under way: after it, everything as an ordinary write.
  (void)async_->Wait();
  return false;
}

WriteStatus DirectFile::Finish() {
  if (direct_) {
    // The last, part block through the page cache.
    if (WriteStatus s = HandNow([](uint8_t* p, size_t n) { std::memset(p, 0, n); }, true); !s.ok()) return s;
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_DIRECT);
    direct_ = false;
  }
  if (WriteStatus s = WriteFully(fd_, buf_, staged_, written_, "cannot write " + path_); !s.ok()) return s;
  written_ += staged_;
  staged_ = 0;
  if (ftruncate(fd_, off_t(written_)) != 0) return WriteStatus::FromErrno(errno, "cannot finish " + path_);
  handed_ = written_;
  space_ = written_;
  return WriteStatus::Ok();
}

WriteStatus DirectFile::PutAt(uint64_t offset, const void* data, size_t n) {
  if (WriteStatus s = Settle(); !s.ok()) return s;
  WriteStatus s = WriteFully(fd_, static_cast<const uint8_t*>(data), n, offset, "cannot write " + path_);
  if (s.ok() && offset + n > written_) written_ = handed_ = offset + n;
  return s;
}

void DirectFile::Cut(uint64_t size) {
  (void)Settle();  // what it failed at is known already
  if (fd_ >= 0 && ftruncate(fd_, off_t(size)) != 0) {
    // A reader stops at the cut chunk.
  }
  space_ = size;
}

WriteStatus DirectFile::Close() {
  if (fd_ < 0) return WriteStatus::Ok();
  WriteStatus s = Settle();
  const int rc = ::close(fd_);
  fd_ = -1;
  if (!s.ok()) return s;
  return rc == 0 ? WriteStatus::Ok() : WriteStatus::FromErrno(errno, "cannot close " + path_);
}

}  // namespace record
