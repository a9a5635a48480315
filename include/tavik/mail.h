// Sending one e-mail, for instance with a snapshot attached. Blocks the
// calling thread until the server took the mail or the cause of failure is
// known. Any thread; calls are independent of each other.
#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tavik/status.h"

namespace tavik {

enum class MailSecurity {
  kNone,      // plain SMTP
  kStartTls,  // STARTTLS after the greeting; fails when the server offers none
  kTls,       // TLS from the first byte (SMTPS)
};

struct MailServer {
  std::string host;      // "HOST" or "HOST:PORT" (port 25 by default)
  std::string login;     // empty: no authentication
  std::string password;  // never logged or shown
  MailSecurity security = MailSecurity::kNone;
  std::chrono::seconds connect_timeout{3};
  std::chrono::seconds reply_timeout{100};
};

struct MailMessage {
  std::string from;
  std::vector<std::string> to;
  std::string subject;
  std::string text;
  std::filesystem::path attachment;  // empty: none
};

Status SendMail(const MailServer& server, const MailMessage& message);

}  // namespace tavik
