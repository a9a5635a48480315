/*
 * Keeps a queue of recent failure times per address, oldest first, under one mutex. Blocked reads
 * it before a check; Failed adds to it and Succeeded forgets the address.
 */
#include "serve/auth/rate_limiter.h"

namespace serve::auth {

RateLimiter::RateLimiter(Options options, Clock clock) : options_(options), clock_(std::move(clock)) {}

// Stopping at the first young entry is enough because times are appended in order. The caller
// holds mu_.
void RateLimiter::Prune(std::deque<TimePoint>& failures, TimePoint now) const {
  while (!failures.empty() && now - failures.front() >= options_.window) failures.pop_front();
}

std::optional<std::chrono::seconds> RateLimiter::Blocked(const std::string& address) {
  auto now = clock_();
  std::lock_guard<std::mutex> lock(mu_);
  auto it = failures_.find(address);
  if (it == failures_.end()) return std::nullopt;
  Prune(it->second, now);
  if (int(it->second.size()) < options_.max_failures) return std::nullopt;
  // With the defaults and failures at 0, 10, 20, 30 and 40 s, a try at 100 s must wait 0 + 300 -
  // 100 = 200 s. Rounding up avoids telling the client to return too early.
  auto wait = std::chrono::ceil<std::chrono::seconds>(it->second.front() + options_.window - now);
  return std::max(wait, std::chrono::seconds(1));
}

void RateLimiter::Failed(const std::string& address) {
  auto now = clock_();
  std::lock_guard<std::mutex> lock(mu_);
  // Only a new address can grow the table. An entry whose queue Blocked has emptied is dropped
  // first, otherwise the one whose latest failure is oldest.
  if (!failures_.count(address) && failures_.size() >= options_.max_addresses) {
    auto stalest = failures_.begin();
    for (auto it = failures_.begin(); it != failures_.end(); ++it)
      if (it->second.empty() || (!stalest->second.empty() && it->second.back() < stalest->second.back()))
        stalest = it;
    failures_.erase(stalest);
  }
  auto& f = failures_[address];
  Prune(f, now);
  f.push_back(now);
  while (int(f.size()) > options_.max_failures) f.pop_front();
}

void RateLimiter::Succeeded(const std::string& address) {
  std::lock_guard<std::mutex> lock(mu_);
  failures_.erase(address);
}

}  // namespace serve::auth
