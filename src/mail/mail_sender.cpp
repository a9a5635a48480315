/*
 * Hands mails from calling threads to one worker through a queue guarded by mu_. Submit adds a job
 * and wakes Run, which takes jobs from the front and sends each with mu_ released, so callers can
 * queue or wait meanwhile. The destructor sets stop_, aborts the client and joins, in that order.
 */
#include "mail/mail_sender.h"

#include <chrono>
#include <string>
#include <system_error>

#include "platform/sys/debug.h"

namespace mail {

MailSender::~MailSender() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
    queue_.clear();
  }
  cv_.notify_all();
  // The worker may be deep in a network wait that stop_ alone doesn't end; without Abort, join
  // would last until that wait timed out.
  client_.Abort();
  if (thread_.joinable()) thread_.join();
}

bool MailSender::Submit(MailJob job) {
  std::unique_lock<std::mutex> lock(mu_);
  if (stop_) return false;
  if (queue_.size() >= kMaxWaiting) {
    lock.unlock();
    sys::OutputDebugString("Send: mail dropped, too many mails waiting");
    return false;
  }
  if (!thread_.joinable()) {
    try {
      // The new thread blocks on mu_ until the job is queued below, then finds it there without
      // needing the notify.
      thread_ = std::thread(&MailSender::Run, this);
    } catch (const std::system_error&) {
      lock.unlock();
      sys::OutputDebugString("Send: no mail thread");
      return false;
    }
  }
  queue_.push_back(std::move(job));
  lock.unlock();
  cv_.notify_one();
  return true;
}

bool MailSender::WaitIdle(int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  return idle_cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return stop_ || (queue_.empty() && !busy_); });
}

void MailSender::Run() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (stop_) break;
    MailJob job = std::move(queue_.front());
    queue_.pop_front();
    // Set under the same lock as the pop, so WaitIdle can't take the empty queue for idle while
    // this mail is still going out.
    busy_ = true;
    lock.unlock();

    Outcome o = RunMailJob(job, client_);
    std::string line = std::string("Send: ") + OutcomeName(o);
    if (o == Outcome::kSent) {
      line += " to " + std::to_string(client_.accepted()) + " recipient(s)";
    } else if (!client_.last_reply().empty() && o != Outcome::kLoginRefused) {
      line += " (" + client_.last_reply() + ")";
    }
    sys::OutputDebugString(line);

    lock.lock();
    busy_ = false;
    last_ = o;
    ++finished_;
    idle_cv_.notify_all();
  }
  busy_ = false;
  idle_cv_.notify_all();
}

}  // namespace mail
