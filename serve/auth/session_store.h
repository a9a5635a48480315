// Login sessions of the web page: a random token in an HttpOnly cookie.
// Only a hash of each token is kept, so the table never holds a usable
// cookie. A session ends `lifetime` after its last use, on logout, or when
// the table is full and it is the least recently used. Thread-safe.
#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace serve::auth {

using Clock = std::function<std::chrono::steady_clock::time_point()>;

class SessionStore {
 public:
  static constexpr size_t kMaxSessions = 1024;
  explicit SessionStore(std::chrono::seconds lifetime, Clock clock = std::chrono::steady_clock::now);

  // A new session for `user`; returns its token (43 URL-safe characters).
  std::string Create(const std::string& user);
  // The user of a live session (and its lifetime starts again), or null.
  std::optional<std::string> Find(std::string_view token);
  void Remove(std::string_view token);
  std::chrono::seconds lifetime() const { return lifetime_; }

 private:
  struct Entry {
    std::string user;
    std::chrono::steady_clock::time_point last_used;
  };
  static std::string Key(std::string_view token);
  void DropExpired(std::chrono::steady_clock::time_point now);

  std::chrono::seconds lifetime_;
  Clock clock_;
  std::mutex mu_;
  std::map<std::string, Entry> sessions_;  // by token hash
};

}  // namespace serve::auth
