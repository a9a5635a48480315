#include "camsim/request_log.h"

namespace camsim {

void RequestLog::Add(Recorded r) {
  {
    std::lock_guard lock(mu_);
    r.sequence = next_sequence_++;
    items_.push_back(std::move(r));
  }
  cv_.notify_all();
}

std::vector<Recorded> RequestLog::All() const {
  std::lock_guard lock(mu_);
  return items_;
}

bool RequestLog::WaitFor(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, timeout, [&] { return items_.size() >= n; });
}

void RequestLog::Clear() {
  std::lock_guard lock(mu_);
  items_.clear();
}

}  // namespace camsim
