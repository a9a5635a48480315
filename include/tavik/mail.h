// Sending one e-mail, for instance with a snapshot attached. Blocks the
// calling thread until the server took the mail or the cause of failure is
// known: "connection refused by 127.0.0.1:2525", "cannot resolve
// mail.example.invalid", "login refused by the mail server (wrong login or
// password)", "TLS with 127.0.0.1:465 failed: certificate not trusted: ...".
// Any thread; calls are independent of each other.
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
  // "HOST" or "HOST:PORT"; the port is 25 by default, 587 with kStartTls,
  // 465 with kTls.
  std::string host;
  std::string login;     // empty: no authentication
  std::string password;  // never logged or shown
  MailSecurity security = MailSecurity::kNone;
  // With TLS, the server's certificate must chain to a CA of this file (PEM),
  // or of the system's store when empty, and name `host`.
  std::filesystem::path ca_file;
  std::chrono::seconds connect_timeout{3};
  std::chrono::seconds reply_timeout{100};  // for each of the server's replies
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
