// One mail as Send hands it to the worker: a copy of the mail settings taken
// when Send was called, so that the host may change the settings while the
// mail goes out.
#pragma once
#include <cstdint>
#include <string>

#include "mail/outcome.h"
#include "mail/smtp_client.h"

namespace mail {

struct MailJob {
  std::string server;     // MailServer: "host" or "host:port"
  int default_port = 25;  // when MailServer names no port
  std::string local_name = "localhost";
  int connect_timeout_s = 3;    // the session's Timeout
  int receive_timeout_s = 100;  // m_lMailReceiveTimeout
  std::string login;            // SendMailID, not encoded
  std::string password;         // SendMailPWD, not encoded; never logged
  std::string from, send_to, subject, text;
  std::string attachment_path;  // Attachments; empty: no attachment
  int32_t attachment_count = 0;
  // An attachment held in memory (a host's motion picture), used when
  // attachment_path is empty and the name is not.
  std::string attachment_name, attachment_data;
  Security security = Security::kNone;  // the control's own mail: plain SMTP
  std::string ca_file;                  // empty: the system's CA store

  MailJob() = default;
  MailJob(MailJob&&) = default;
  MailJob& operator=(MailJob&&) = default;
  ~MailJob();  // wipes the password
};

// Sends the mail with the client: reads the attachment, connects and greets,
// sets the Base64 login, sends, and closes the client on every path.
Outcome RunMailJob(const MailJob& job, SmtpClient& client);

}  // namespace mail
