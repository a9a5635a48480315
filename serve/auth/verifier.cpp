/*
 * Queues password checks for its own threads and posts each result to the caller's executor. Check
 * adds a job, Loop takes it, verifies it with no lock held, records a good pair and hands the job
 * back; Remembered answers from that record without queueing. The mutex guards the queue, the
 * record and the stop flag, while the hashes and the key are set before the threads start and then
 * only read.
 */
#include "serve/auth/verifier.h"

#include <sodium.h>

#include <boost/asio/post.hpp>

#include "serve/auth/password_hash.h"

namespace serve::auth {

Verifier::Verifier(std::vector<WebUser> users, int threads) {
  EnsureSodium();
  // When a name occurs twice, the later hash replaces the earlier.
  for (WebUser& u : users) hashes_[u.name] = std::move(u.password_hash);
  randombytes_buf(key_, sizeof key_);
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Loop(); });
}

Verifier::~Verifier() {
  // The threads must be joined before the key is wiped, since PairKey reads it on them.
  Stop();
  sodium_memzero(key_, sizeof key_);
}

void Verifier::Stop() {
  std::deque<Job> waiting;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
    // Emptied under the lock, so each waiting job is either taken by a thread or handed back here,
    // not both.
    waiting.swap(queue_);
  }
  cv_.notify_all();
  // Joined without the lock, because a thread in the middle of a check needs it to record the
  // pair. That check still posts its result.
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  for (Job& job : waiting) HandBack(job, std::nullopt);
}

void Verifier::HandBack(Job& job, std::optional<bool> good) {
  sodium_memzero(job.password.data(), job.password.size());
  // The callback moves into the posted function, so it is destroyed on the executor even when
  // there is no answer to give.
  boost::asio::post(job.executor, [done = std::move(job.done), good] {
    if (good) done(*good);
  });
}

std::string Verifier::PairKey(const std::string& user, const std::string& password) const {
  crypto_generichash_state st;
  crypto_generichash_init(&st, key_, sizeof key_, crypto_generichash_BYTES);
  // The NUL separates the two parts: without it "ab" with "c" and "a" with "bc" would hash alike.
  crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(user.data()),
                            user.size() + 1);  // with NUL
  crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(password.data()), password.size());
  unsigned char h[crypto_generichash_BYTES];
  crypto_generichash_final(&st, h, sizeof h);
  return std::string(reinterpret_cast<char*>(h), sizeof h);
}

bool Verifier::Remembered(const std::string& user, const std::string& password) {
  std::string key = PairKey(user, password);
  auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> lock(mu_);
  auto it = good_.find(key);
  if (it == good_.end()) return false;
  // A hit does not renew the time, so even a pair in constant use is checked slowly again after
  // kRemember.
  if (now - it->second > kRemember) {
    good_.erase(it);
    return false;
  }
  return true;
}

bool Verifier::Check(std::string user, std::string password, boost::asio::any_io_executor executor,
                     std::function<void(bool)> done) {
  std::lock_guard<std::mutex> lock(mu_);
  if (stop_ || queue_.size() >= kMaxQueued) return false;
  queue_.push_back(Job{std::move(user), std::move(password), std::move(executor), std::move(done)});
  cv_.notify_one();
  return true;
}

bool Verifier::Verify(const std::string& user, const std::string& password) {
  auto it = hashes_.find(user);
  if (it == hashes_.end()) {
    VerifyDummy(password);
    return false;
  }
  return VerifyPassword(it->second, password);
}

void Verifier::Loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mu_);
      cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      // Stop wins over waiting jobs, which Stop itself hands back.
      if (stop_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    bool good = Verify(job.user, job.password);
    if (good) {
      std::string key = PairKey(job.user, job.password);
      auto now = std::chrono::steady_clock::now();
      std::lock_guard<std::mutex> lock(mu_);
      // Expired pairs are cleared first. If that frees nothing, the first key goes, which in hash
      // order is an arbitrary pair; its owner merely pays for another slow check.
      if (good_.size() >= kMaxRemembered) {
        for (auto it = good_.begin(); it != good_.end();)
          it = now - it->second > kRemember ? good_.erase(it) : std::next(it);
        if (good_.size() >= kMaxRemembered) good_.erase(good_.begin());
      }
      good_[key] = now;
    }
    HandBack(job, good);
  }
}

}  // namespace serve::auth
