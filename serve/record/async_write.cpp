/*
 * Runs up to kMaxRunning file writes through an io_uring and collects their results. Start fills
 * the next slot of writes_ and submits it; Wait takes one completion per slot and brings running_
 * back to 0, so slots are reused only after a full Wait.
 */
#include "serve/record/async_write.h"

#include <liburing.h>
#include <unistd.h>

#include <cerrno>

namespace record {

struct AsyncWrite::Ring {
  io_uring ring{};
  bool up = false;
  // Only a ring that was set up may be torn down; Make also drops one whose setup failed.
  ~Ring() {
    if (up) io_uring_queue_exit(&ring);
  }
};

std::unique_ptr<AsyncWrite> AsyncWrite::Make() {
  auto r = std::make_unique<Ring>();
  r->up = io_uring_queue_init(unsigned(kMaxRunning), &r->ring, 0) == 0;
  if (!r->up) return nullptr;
  return std::unique_ptr<AsyncWrite>(new AsyncWrite(std::move(r)));
}

AsyncWrite::AsyncWrite(std::unique_ptr<Ring> ring) : ring_(std::move(ring)) {}

AsyncWrite::~AsyncWrite() {
  // The kernel may still read the caller's bytes: never go before it is done.
  (void)Wait();
}

bool AsyncWrite::Start(int fd, const uint8_t* p, size_t n, uint64_t offset, const std::string& what) {
  if (running_ == kMaxRunning) return false;
  io_uring_sqe* sqe = io_uring_get_sqe(&ring_->ring);
  if (!sqe) return false;
  io_uring_prep_write(sqe, fd, p, unsigned(n), offset);
  // Tags the write with its slot, because completions may arrive in any order.
  io_uring_sqe_set_data64(sqe, running_);
  if (io_uring_submit(&ring_->ring) != 1) return false;
  writes_[running_++] = {fd, p, n, offset, what};
  return true;
}

WriteStatus AsyncWrite::Wait() {
  WriteStatus first;
  for (; running_ > 0; --running_) {
    io_uring_cqe* cqe = nullptr;
    int rc;
    do rc = io_uring_wait_cqe(&ring_->ring, &cqe);
    while (rc == -EINTR);
    if (rc != 0) {
      // Nothing more can be learnt of the writes still counted.
      running_ = 0;
      return first.ok() ? WriteStatus::FromErrno(-rc, writes_[0].what) : first;
    }
    const int res = cqe->res;
    const Write& w = writes_[io_uring_cqe_get_data64(cqe)];
    io_uring_cqe_seen(&ring_->ring, cqe);
    WriteStatus s;
    if (res < 0)
      s = WriteStatus::FromErrno(-res, w.what);
    else if (size_t(res) < w.n)
      s = WriteFully(w.fd, w.p + res, w.n - size_t(res), w.offset + uint64_t(res), w.what);
    // Keeps the first failure but goes on, since the other writes must still be waited for.
    if (first.ok()) first = s;
  }
  return first;
}

WriteStatus WriteFully(int fd, const uint8_t* p, size_t n, uint64_t offset, const std::string& what) {
  for (size_t done = 0; done < n;) {
    ssize_t w = ::pwrite(fd, p + done, n - done, off_t(offset + done));
    if (w < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno and is reported as a full disk; retrying it could loop
    // forever.
    if (w <= 0) return WriteStatus::FromErrno(w < 0 ? errno : ENOSPC, what);
    done += size_t(w);
  }
  return WriteStatus::Ok();
}

}  // namespace record
