// Checks web user passwords on threads of its own (an argon2id check is
// slow on purpose and must not hold up the HTTP threads), and remembers
// good name/password pairs for a while so that an API client sending Basic
// credentials with every request pays for the check once. The memory holds
// only a keyed hash of each pair, under a key made at start.
//
// A check's callback is handed back to the executor its caller names, so the
// callback and whatever it holds (a connection) live and die there, never on
// a verifier thread.
#pragma once
// clang-format off
#include <utility>
#include <boost/asio/any_io_executor.hpp>
// clang-format on
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "serve/config/config.h"

namespace serve::auth {

class Verifier {
 public:
  static constexpr size_t kMaxQueued = 64;
  static constexpr size_t kMaxRemembered = 256;
  static constexpr std::chrono::minutes kRemember{10};

  explicit Verifier(std::vector<WebUser> users, int threads = 1);
  ~Verifier();  // Stop()
  Verifier(const Verifier&) = delete;
  Verifier& operator=(const Verifier&) = delete;

  // True when this pair was checked good within kRemember (no slow check).
  bool Remembered(const std::string& user, const std::string& password);
  // Runs the slow check and posts done(good) to `executor`. False, and done
  // is not called, when kMaxQueued checks already wait or the verifier has
  // stopped.
  bool Check(std::string user, std::string password, boost::asio::any_io_executor executor,
             std::function<void(bool good)> done);
  // Answers nothing more: the checks still waiting are posted back to their
  // executors unanswered (their callbacks are dropped there); joins. Call it
  // while those executors' contexts still live, from one thread.
  void Stop();

 private:
  struct Job {
    std::string user, password;
    boost::asio::any_io_executor executor;
    std::function<void(bool)> done;
  };
  std::string PairKey(const std::string& user, const std::string& password) const;
  bool Verify(const std::string& user, const std::string& password);
  void Loop();
  static void HandBack(Job& job, std::optional<bool> good);

  std::map<std::string, std::string> hashes_;  // user -> argon2id hash
  unsigned char key_[32];
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Job> queue_;
  std::map<std::string, std::chrono::steady_clock::time_point> good_;  // pair key -> when checked
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace serve::auth
