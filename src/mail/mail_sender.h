// MailSender: the session's mail worker. Submit queues a mail and returns at
// once; one worker thread, started with the first mail, sends the mails one
// after another with the session's single SMTP client, so two Send calls in a
// row both go out, in order, and never share the client.
//
// Lifetime: the destructor ends the mail in progress at once (its connection
// is shut down; no QUIT), drops the mails still waiting and joins the thread;
// the worker touches nothing but this object and its own copies, so the
// session may go away right after.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "mail/mail_job.h"
#include "mail/outcome.h"
#include "mail/smtp_client.h"

namespace mail {

class MailSender {
 public:
  static constexpr size_t kMaxWaiting = 16;  // mails queued behind the one in progress

  MailSender() = default;
  ~MailSender();
  MailSender(const MailSender&) = delete;
  MailSender& operator=(const MailSender&) = delete;

  // Queues the mail; false (the mail is dropped, a debug line says so) when
  // kMaxWaiting mails already wait or no thread could be started.
  bool Submit(MailJob job);

  // Waits up to timeout_ms until no mail is queued or in progress.
  bool WaitIdle(int timeout_ms);
  // The outcome of the mail that ended last, and how many have ended.
  Outcome last_outcome() const { return last_.load(); }
  uint32_t finished() const { return finished_.load(); }

 private:
  void Run();

  std::mutex mu_;
  std::condition_variable cv_;       // work queued, or stop
  std::condition_variable idle_cv_;  // a mail ended
  std::deque<MailJob> queue_;
  bool busy_ = false;  // a mail is in progress
  bool stop_ = false;
  SmtpClient client_;
  std::atomic<Outcome> last_{Outcome::kNone};
  std::atomic<uint32_t> finished_{0};
  std::thread thread_;
};

}  // namespace mail
