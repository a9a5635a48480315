// MotionMailer: a mail with the motion picture attached when a camera sees
// motion, at most one per camera every min_interval, through the control's
// mail subsystem (its worker sends one mail after another; Notify never
// waits for the server).
//
// Threads: Notify from any thread. Lifetime: the destructor ends a mail in
// progress at once and drops the ones waiting.
#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "mail/mail_sender.h"
#include "mail/smtp_client.h"

namespace motionmail {

// The [mail] server settings of the service.
struct MailServerSettings {
  std::string server;  // "HOST" or "HOST:PORT"; empty: no mail
  mail::Security security = mail::Security::kStartTls;
  std::string ca_file;  // empty: the system's CA store
  std::string login;
  std::string password;  // from password_env; never logged
  std::string from;
  int port() const;  // when `server` names none: 25, 587 with STARTTLS, 465 with SMTPS
};

// A camera's [camera.mail] settings.
struct CameraMail {
  bool on_motion = false;
  std::vector<std::string> to;
  std::chrono::seconds min_interval{300};
};

class MotionMailer {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  MotionMailer(MailServerSettings server, std::map<std::string, CameraMail> cameras, Clock now = nullptr);

  // Motion began on `camera` at `wall` (local time in the mail); `jpeg` is
  // its picture. False when no mail goes (not wanted, too soon, queue full).
  bool Notify(const std::string& camera, const std::string& camera_name,
              std::chrono::system_clock::time_point wall, std::string jpeg);

  mail::MailSender& sender() { return sender_; }

 private:
  MailServerSettings server_;
  std::map<std::string, CameraMail> cameras_;
  Clock now_;
  std::mutex mu_;
  std::map<std::string, std::chrono::steady_clock::time_point> last_;
  mail::MailSender sender_;  // last: stopped first
};

}  // namespace motionmail
