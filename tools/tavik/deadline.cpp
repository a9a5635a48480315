/*
 * A watcher thread started by the constructor sleeps on the condition variable until Disarm sets
 * the flag or the limit runs out, with the mutex guarding the flag and the file list that both
 * threads use.
 */
#include "deadline.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace jobs {

Deadline::Deadline(const char* job, std::string host, std::chrono::seconds limit, std::chrono::seconds said)
    : job_(job), host_(std::move(host)), limit_(limit), said_(said.count() ? said : limit), thread_([this] {
        // thread_ is the last member declared, so everything Watch reads exists before the thread
        // starts.
        Watch();
      }) {}

Deadline::~Deadline() { Disarm(); }

void Deadline::RemoveOnExpiry(const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  files_.push_back(path);
}

void Deadline::Disarm() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    disarmed_ = true;
  }
  cv_.notify_all();
  // The lock is released by now: the watcher needs it to leave its wait, so joining while holding
  // it would hang. A second Disarm, such as the destructor's, finds nothing to join.
  if (thread_.joinable()) thread_.join();
}

void Deadline::Watch() {
  std::unique_lock<std::mutex> lock(mu_);
  if (cv_.wait_for(lock, limit_, [this] { return disarmed_; })) return;
  for (const std::string& f : files_) ::unlink(f.c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "%s: no answer within %lld s from %s\n", job_, (long long)said_.count(),
               host_.c_str());
  std::fflush(stderr);
  std::_Exit(1);  // the library call under way cannot be cut short; nothing of ours is half-written
}

}  // namespace jobs
