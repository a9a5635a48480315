/*
 * Carries one MailJob through one SMTP session. The checks that need no network (server,
 * attachment, sender, recipients) and the building of the whole message come first, so a job that
 * fails them opens no connection. Only then does the client get its security and time-out
 * settings, which must be in place before Connect because Connect uses them. The login is set for
 * this one mail and taken back after it.
 */
#include "mail/mail_job.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "mail/address.h"
#include "mail/encoding.h"
#include "mail/message.h"

namespace mail {
namespace {

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

void Wipe(std::string& s) { std::fill(s.begin(), s.end(), '\0'); }

// Everything up to the transaction; the client is connected when this
// returns kSent.
Outcome Prepare(const MailJob& job, std::string* from, std::vector<std::string>* rcpts, std::string* data,
                std::optional<ServerAddress>* server) {
  *server = ParseServer(job.server, job.default_port);
  if (!*server) return Outcome::kBadServer;

  MessageParts parts;
  if (!job.attachment_path.empty()) {
    auto bytes = ReadFile(job.attachment_path);
    if (!bytes) return Outcome::kAttachmentUnreadable;
    parts.attachment = std::move(*bytes);
    parts.attachment_name = AttachmentName(job.attachment_path);
    // BuildMessage leaves the attachment part out when the name is empty, so bytes read from a
    // file need some name.
    if (parts.attachment_name.empty()) parts.attachment_name = "attachment";
  } else if (!job.attachment_name.empty()) {
    parts.attachment = job.attachment_data;
    parts.attachment_name = AttachmentName(job.attachment_name);
  }

  auto sender = EnvelopeAddress(CutAtLineBreak(job.from));
  // An empty From passes: EnvelopeAddress yields an empty address for it, not nullopt, and the
  // mail goes out with MAIL FROM:<>.
  if (!sender) return Outcome::kSenderRefused;
  *from = *sender;
  parts.to = SplitRecipients(job.send_to);
  for (const auto& item : parts.to) {
    // An entry that gives no address is left out of the envelope but stays in parts.to, so the To
    // header still shows it.
    if (auto a = EnvelopeAddress(item); a && !a->empty()) rcpts->push_back(*a);
  }
  if (rcpts->empty()) return Outcome::kNoRecipient;

  parts.from = job.from;
  parts.subject = job.subject;
  parts.text = job.text;
  parts.date = Rfc822DateNow();
  parts.charset = SystemCharset();
  // Searching the text is enough: the attachment goes out in Base64, whose alphabet has no dash,
  // so it can't contain the boundary.
  do parts.boundary = NewBoundary();
  while (parts.text.find(parts.boundary) != std::string::npos);
  *data = DotStuff(BuildMessage(parts));
  return Outcome::kSent;
}

}  // namespace

MailJob::~MailJob() { Wipe(password); }

Outcome RunMailJob(const MailJob& job, SmtpClient& client) {
  std::string from, data;
  std::vector<std::string> rcpts;
  std::optional<ServerAddress> server;
  Outcome o = Prepare(job, &from, &rcpts, &data, &server);
  if (o != Outcome::kSent) return o;

  client.SetSecurity(job.security, job.ca_file);
  client.SetConnectTimeout(job.connect_timeout_s);
  client.SetReceiveTimeout(job.receive_timeout_s);
  o = client.Connect(server->host, server->port, job.local_name);
  if (o == Outcome::kSent) {
    std::string login = LoginBase64(job.login);
    std::string password = LoginBase64(job.password);
    client.SetLogin(login, password);
    Wipe(password);
    o = client.SendMail(from, rcpts, data);
    // SetLogin zeroes the password the client holds before it takes the empty one.
    client.SetLogin({}, {});
  }
  client.Close();
  return o;
}

}  // namespace mail
