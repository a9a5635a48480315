/*
 * Decides whether a motion event deserves a mail and, if so, fills in a job for the sender. Notify
 * first checks the settings, then the camera's interval, and only then builds subject, text and
 * attachment. The settings stay as constructed and are read without a lock; the times of the last
 * mails are guarded by the mutex.
 */
#include "serve/mail/motion_mail.h"

#include <ctime>

namespace motionmail {
namespace {

std::string Local(std::chrono::system_clock::time_point t, const char* format) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  // strftime needs room for the result and its NUL; the longest format used here gives 19
  // characters.
  char b[64];
  std::strftime(b, sizeof b, format, &tm);
  return b;
}

}  // namespace

int MailServerSettings::port() const {
  switch (security) {
    case mail::Security::kStartTls:
      return 587;
    case mail::Security::kImplicit:
      return 465;
    case mail::Security::kNone:
      break;
  }
  return 25;
}

MotionMailer::MotionMailer(MailServerSettings server, std::map<std::string, CameraMail> cameras, Clock now)
    : server_(std::move(server)),
      cameras_(std::move(cameras)),
      now_(now ? std::move(now) : [] { return std::chrono::steady_clock::now(); }) {}

bool MotionMailer::Notify(const std::string& camera, const std::string& camera_name,
                          std::chrono::system_clock::time_point wall, std::string jpeg) {
  auto it = cameras_.find(camera);
  if (server_.server.empty() || it == cameras_.end() || !it->second.on_motion || it->second.to.empty())
    return false;
  {
    // Check and update share one lock, so two threads reporting the same camera cannot both pass.
    std::lock_guard<std::mutex> lock(mu_);
    const auto now = now_();
    auto last = last_.find(camera);
    // Exactly min_interval later is allowed: with 300 s, 299 is too soon and 300 passes.
    if (last != last_.end() && now - last->second < it->second.min_interval) return false;
    last_[camera] = now;
  }
  mail::MailJob job;
  job.server = server_.server;
  job.default_port = server_.port();
  job.security = server_.security;
  job.ca_file = server_.ca_file;
  job.login = server_.login;
  job.password = server_.password;
  job.from = server_.from;
  for (const std::string& to : it->second.to) job.send_to += (job.send_to.empty() ? "" : ",") + to;
  const std::string name = camera_name.empty() ? camera : camera_name;
  job.subject = "Motion: " + name + " at " + Local(wall, "%H:%M:%S");
  job.text = "Camera " + name + " saw motion at " + Local(wall, "%Y-%m-%d %H:%M:%S") + ".\r\n";
  // Uses the camera's key, not its display name.
  job.attachment_name = camera + "-" + Local(wall, "%Y%m%d-%H%M%S") + ".jpg";
  job.attachment_data = std::move(jpeg);
  job.attachment_count = 1;
  return sender_.Submit(std::move(job));
}

}  // namespace motionmail
