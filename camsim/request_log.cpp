/*
 * Keeps received requests in a bounded queue under one mutex; a full queue drops its oldest entry,
 * while the count and sequence numbers run on.
 */
#include "camsim/request_log.h"

namespace camsim {

void RequestLog::Add(Recorded r) {
  {
    std::lock_guard lock(mu_);
    r.sequence = next_sequence_++;
    if (items_.size() >= capacity_) items_.pop_front();
    items_.push_back(std::move(r));
    ++added_;
  }
  cv_.notify_all();
}

std::vector<Recorded> RequestLog::All() const {
  std::lock_guard lock(mu_);
  return {items_.begin(), items_.end()};
}

bool RequestLog::WaitFor(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, timeout, [&] { return added_ >= n; });
}

void RequestLog::Clear() {
  std::lock_guard lock(mu_);
  items_.clear();
  // next_sequence_ is left alone, so numbers stay unique across clears.
  added_ = 0;
}

}  // namespace camsim
