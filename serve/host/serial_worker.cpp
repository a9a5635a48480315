/*
 * Runs posted jobs in order on one thread, which sleeps on a condition variable until there is a
 * job or a stop.
 */
#include "serve/host/serial_worker.h"

namespace serve {

SerialWorker::SerialWorker(size_t max_queued) : max_queued_(max_queued), thread_([this] { Loop(); }) {}

bool SerialWorker::Post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The running job has already left the queue, so a limit of 1 allows one running and one
    // waiting.
    if (stop_ || jobs_.size() >= max_queued_) return false;
    jobs_.push_back(std::move(job));
  }
  cv_.notify_one();
  return true;
}

void SerialWorker::Stop() {
  // Destroyed on return, after the mutex is released.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
    dropped.swap(jobs_);
  }
  cv_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void SerialWorker::Loop() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (stop_) return;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace serve
