// tavik::SendMail: one mail through a control's mail settings and its mail
// worker, waiting for the outcome the worker keeps.
#include "tavik/mail.h"

#include <filesystem>
#include <fstream>

#include "api/control_text.h"
#include "api/failure_status.h"
#include "control/gif89a3.h"

namespace tavik {
namespace {

constexpr size_t kMaxSetting = 259;  // the control's mail texts hold 260 bytes

Status FromOutcome(mail::Outcome o, const std::string& server) {
  using O = mail::Outcome;
  switch (o) {
    case O::kSent:
      return Status();
    case O::kBadServer:
      return Status(Cause::kInvalidArgument, "no mail server '" + server + "'", server);
    case O::kConnectFailed:
      return Status(Cause::kNetwork, "cannot reach the mail server " + server, server);
    case O::kLoginRefused:
      return Status(Cause::kLoginRefused, "the mail server refused the login", server);
    case O::kSenderRefused:
      return Status(Cause::kCameraFailed, "the mail server refused the sender", server);
    case O::kNoRecipient:
      return Status(Cause::kCameraFailed, "the mail server took no recipient", server);
    case O::kAttachmentUnreadable:
      return Status(Cause::kFileError, "the attachment could not be read", server);
    case O::kMessageRefused:
      return Status(Cause::kCameraFailed, "the mail server refused the message", server);
    case O::kTimedOut:
      return Status(Cause::kTimedOut, "the mail server did not answer in time", server);
    case O::kConnectionLost:
      return Status(Cause::kClosed, "the mail server closed the connection", server);
    case O::kTlsFailed:
      return Status(Cause::kRefused,
                    "no TLS with the mail server (its certificate is not trusted, or it offers no STARTTLS)", server);
    case O::kNone:
    case O::kCancelled:
      break;
  }
  return Status(Cause::kNetwork, "the mail was not sent", server);
}

// Header texts must stay on one line: a line break would start a header or
// a command of its own.
bool OneLine(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

}  // namespace

Status SendMail(const MailServer& server, const MailMessage& m) {
  using internal::InvalidArgument;
  if (server.host.empty()) return InvalidArgument("no mail server given");
  if (m.from.empty() || m.to.empty()) return InvalidArgument("a mail needs a sender and a recipient");
  std::string to;
  for (const std::string& r : m.to) {
    if (r.empty() || r.find_first_of(",\r\n\t") != std::string::npos)
      return InvalidArgument("bad recipient '" + r + "'");
    to += (to.empty() ? "" : ",") + r;
  }
  if (!OneLine(server.host) || !OneLine(m.from) || !OneLine(m.subject) || !OneLine(server.login))
    return InvalidArgument("the server, sender, subject and login must be one line each");
  const std::string attachment = m.attachment.string();
  for (const std::string* s : std::initializer_list<const std::string*>{
           &server.host, &server.login, &server.password, &m.from, &to, &m.subject, &m.text, &attachment})
    if (s->size() > kMaxSetting || s->find('\0') != std::string::npos)
      return InvalidArgument("mail texts hold at most " + std::to_string(kMaxSetting) + " bytes");
  if (!attachment.empty() && !std::ifstream(m.attachment, std::ios::binary))
    return Status(Cause::kFileError, "cannot read " + attachment, attachment);

  CGif89a3 c;
  using internal::PutText;
  c.put_Timeout(LONG(server.connect_timeout.count()));
  c.mail.m_lMailReceiveTimeout = int32_t(server.reply_timeout.count());
  PutText(c, &CGif89a3::put_MailServer, server.host);
  PutText(c, &CGif89a3::put_From, m.from);
  PutText(c, &CGif89a3::put_SendTo, to);
  PutText(c, &CGif89a3::put_Subject, m.subject);
  PutText(c, &CGif89a3::put_MessageText, m.text);
  c.put_Attachments(0, internal::Wide(attachment).get());
  c.put_AttachmentCount(attachment.empty() ? 0 : 1);
  PutText(c, &CGif89a3::put_SendMailID, server.login);
  PutText(c, &CGif89a3::put_SendMailPWD, server.login.empty() ? "" : server.password);
  // TLS verifies the server against the system's CA store; the usual ports
  // when the host names none.
  if (server.security == MailSecurity::kStartTls) {
    c.mail.m_nMailSecurity = int32_t(mail::Security::kStartTls);
    c.mail.m_nMailPort = 587;
  } else if (server.security == MailSecurity::kTls) {
    c.mail.m_nMailSecurity = int32_t(mail::Security::kImplicit);
    c.mail.m_nMailPort = 465;
  }
  c.Send();
  // The worker gives up by its own time-outs: a connect, then each reply.
  const auto bound = server.connect_timeout + 8 * server.reply_timeout + std::chrono::seconds(5);
  if (!c.mail.sender.WaitIdle(int(std::chrono::duration_cast<std::chrono::milliseconds>(bound).count())))
    return Status(Cause::kTimedOut, "the mail was not done within " + std::to_string(bound.count()) + " s",
                  server.host);
  return FromOutcome(c.mail.sender.last_outcome(), server.host);
}

}  // namespace tavik
