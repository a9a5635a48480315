// Checks web user passwords on threads of its own (an argon2id check is
// slow on purpose and must not hold up the HTTP threads), and remembers
// good name/password pairs for a while so that an API client sending Basic
// credentials with every request pays for the check once. The memory holds
// only a keyed hash of each pair, under a key made at start.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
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
  ~Verifier();  // answers nothing more; joins
  Verifier(const Verifier&) = delete;
  Verifier& operator=(const Verifier&) = delete;

  // True when this pair was checked good within kRemember (no slow check).
  bool Remembered(const std::string& user, const std::string& password);
  // Runs the slow check and calls done(good) on a verifier thread. False,
  // and done is not called, when kMaxQueued checks already wait.
  bool Check(std::string user, std::string password, std::function<void(bool good)> done);

 private:
  struct Job {
    std::string user, password;
    std::function<void(bool)> done;
  };
  std::string PairKey(const std::string& user, const std::string& password) const;
  bool Verify(const std::string& user, const std::string& password);
  void Loop();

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
