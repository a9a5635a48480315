// Failed logins per client address: after `max_failures` failures within
// `window`, that address is refused until the oldest of them is `window` old.
// Counted per address rather than per user name, so that nobody can lock a
// user out by guessing at their name. Thread-safe.
#pragma once
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "serve/auth/session_store.h"  // Clock

namespace serve::auth {

class RateLimiter {
 public:
  struct Options {
    int max_failures = 5;
    std::chrono::seconds window{300};
    size_t max_addresses = 4096;  // the table's bound; the stalest address goes first
  };
  explicit RateLimiter(Options options, Clock clock = std::chrono::steady_clock::now);

  // How long the address must still wait, or null when it may try now.
  std::optional<std::chrono::seconds> Blocked(const std::string& address);
  void Failed(const std::string& address);
  void Succeeded(const std::string& address);

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  void Prune(std::deque<TimePoint>& failures, TimePoint now) const;

  Options options_;
  Clock clock_;
  std::mutex mu_;
  std::map<std::string, std::deque<TimePoint>> failures_;
};

}  // namespace serve::auth
