// tavik::SendMail: one mail through the mail subsystem's SMTP client, on the
// caller's thread, told in the words of its cause.
#include "tavik/mail.h"

#include <cstring>
#include <fstream>
#include <optional>

#include "api/control_text.h"
#include "api/failure_status.h"
#include "mail/address.h"
#include "mail/mail_job.h"
#include "mail/smtp_client.h"
#include "platform/com/codepage.h"

namespace tavik {
namespace {

// The remaining byte is for the terminating NUL.
constexpr size_t kMaxSetting = 259;  // the control's mail texts hold 260 bytes

// The port for a server text without one; the same value goes into the job and into the later
// parse for the status words.
int DefaultPort(MailSecurity s) {
  switch (s) {
    case MailSecurity::kStartTls:
      return 587;
    case MailSecurity::kTls:
      return 465;
    case MailSecurity::kNone:
      break;
  }
  return 25;
}

// A text as the control keeps its mail texts: in its code page.
std::string InCodePage(const std::string& utf8) { return com::BstrToAnsi(internal::Wide(utf8).get()); }

// An empty reply leaves the words bare, so no empty pair of parentheses is shown.
std::string WithReply(std::string words, const std::string& reply) {
  return reply.empty() ? words : words + " (" + reply + ")";
}

// No connection: why, from the socket's own account.
Status NotConnected(const net::ConnectError& e, const mail::ServerAddress& server, const MailServer& s,
                    const std::string& reply) {
  // Host and port as parsed, so the message names the port actually used even when the caller gave
  // none.
  const std::string where = server.host + ":" + std::to_string(server.port);
  switch (e.kind) {
    case net::ConnectError::kRefused:
      return Status(Cause::kRefused, "connection refused by " + where, where);
    case net::ConnectError::kUnresolved:
      return Status(Cause::kUnresolved, "cannot resolve " + server.host, where);
    case net::ConnectError::kTimedOut:
      return Status(
          Cause::kTimedOut,
          "no connection within " + std::to_string(s.connect_timeout.count()) + " s (" + where + ")", where);
    // The text could not be used as a server, so the message quotes what the caller wrote and not
    // the parsed host and port.
    case net::ConnectError::kBadPort:
      return Status(Cause::kInvalidArgument, "no mail server '" + s.host + "'", s.host);
    case net::ConnectError::kOther:
    case net::ConnectError::kCancelled:
      // The system error appears twice: as words in the message and as a number in the last
      // argument. The 0 before it is the error code, which has no meaning for mail.
      return Status(Cause::kNetwork, "network error with " + where + " (" + std::strerror(e.os_error) + ")",
                    where, 0, e.os_error);
    // No connect error means the socket did connect, so the case leaves the switch for the refusal
    // below.
    case net::ConnectError::kNone:
      break;
  }
  // Connected, but the server's greeting or its answer to ours refused us.
  return Status(Cause::kCameraFailed, WithReply("the mail server " + where + " refused the session", reply),
                where);
}

// Picks cause and words for an outcome. The client must be the one that ran the job, as its last
// reply, connect error and TLS error fill in the details.
Status FromOutcome(mail::Outcome o, const mail::SmtpClient& client, const MailServer& s,
                   const std::optional<mail::ServerAddress>& server, const std::string& attachment) {
  using O = mail::Outcome;
  if (o == O::kSent) return Status();
  // This check must come before anything that dereferences the parsed server: past it the optional
  // holds a value.
  if (o == O::kBadServer || !server)
    return Status(Cause::kInvalidArgument, "no mail server '" + s.host + "'", s.host);
  const std::string where = server->host + ":" + std::to_string(server->port);
  const std::string& reply = client.last_reply();
  switch (o) {
    case O::kConnectFailed:
      return NotConnected(client.connect_error(), *server, s, reply);
    case O::kLoginRefused:  // its reply is not shown: it may echo the login
      return Status(Cause::kLoginRefused, "login refused by the mail server (wrong login or password)",
                    where);
    case O::kSenderRefused:
      return Status(Cause::kCameraFailed, WithReply("the mail server refused the sender", reply), where);
    case O::kNoRecipient:
      return Status(Cause::kCameraFailed, WithReply("the mail server took no recipient", reply), where);
    case O::kMessageRefused:
      return Status(Cause::kCameraFailed, WithReply("the mail server refused the message", reply), where);
    // Covers a file that passed the early check in SendMail but could not be read when the message
    // was built.
    case O::kAttachmentUnreadable:
      return Status(Cause::kFileError, "cannot read " + attachment, attachment);
    case O::kTimedOut:
      return Status(Cause::kTimedOut,
                    "no answer from the mail server within " + std::to_string(s.reply_timeout.count()) +
                        " s (" + where + ")",
                    where);
    case O::kConnectionLost:
      return Status(Cause::kClosed, where + " closed the connection before the mail was sent", where);
    case O::kTlsFailed:
      return Status(Cause::kNetwork, "TLS with " + where + " failed: " + client.tls_error(), where);
    // Outcomes without words of their own get the general network failure below.
    default:
      break;
  }
  return Status(Cause::kNetwork, "the mail was not sent", where);
}

// Header texts must stay on one line: a line break would start a header or
// a command of its own.
bool OneLine(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

}  // namespace

// Checks all arguments before any network traffic, fills a job from them, runs it on this thread
// and translates the outcome. Bad arguments and unreadable files therefore return without a
// connection being tried.
Status SendMail(const MailServer& server, const MailMessage& m) {
  using internal::InvalidArgument;
  if (server.host.empty()) return InvalidArgument("no mail server given");
  if (m.from.empty() || m.to.empty()) return InvalidArgument("a mail needs a sender and a recipient");
  std::string to;
  // Recipients are joined with commas, so "a" and "b" become "a,b". A comma inside one entry would
  // turn it into two, hence the refusal; line breaks and tabs are refused here too, which is why
  // the joined list is missing from the one-line check below.
  for (const std::string& r : m.to) {
    if (r.empty() || r.find_first_of(",\r\n\t") != std::string::npos)
      return InvalidArgument("bad recipient '" + r + "'");
    to += (to.empty() ? "" : ",") + r;
  }
  // The message text is left out because a body may have several lines.
  if (!OneLine(server.host) || !OneLine(m.from) || !OneLine(m.subject) || !OneLine(server.login))
    return InvalidArgument("the server, sender, subject and login must be one line each");
  const std::string attachment = m.attachment.string();
  const std::string ca_file = server.ca_file.string();
  // Sizes are counted in bytes of the texts as given, before the code page conversion. The
  // recipients are measured as the joined list, so all of them with their commas share the 259
  // bytes: 259 passes, 260 is refused. A NUL would end the text early wherever it is read as a C
  // string.
  for (const std::string* s :
       std::initializer_list<const std::string*>{&server.host, &server.login, &server.password, &m.from, &to,
                                                 &m.subject, &m.text, &attachment, &ca_file})
    if (s->size() > kMaxSetting || s->find('\0') != std::string::npos)
      return InvalidArgument("mail texts hold at most " + std::to_string(kMaxSetting) + " bytes");
  // The file is opened and closed again at once, just to report a bad path before the server is
  // contacted.
  if (!attachment.empty() && !std::ifstream(m.attachment, std::ios::binary))
    return Status(Cause::kFileError, "cannot read " + attachment, attachment);
  if (!ca_file.empty() && !std::ifstream(server.ca_file))
    return Status(Cause::kFileError, "cannot read the CA file " + ca_file, ca_file);

  mail::MailJob job;
  job.server = server.host;
  job.default_port = DefaultPort(server.security);
  job.connect_timeout_s = int(server.connect_timeout.count());
  job.receive_timeout_s = int(server.reply_timeout.count());
  // The texts as the control's Send hands them over; the files as named.
  job.login = InCodePage(server.login);
  // A password without a login is dropped rather than handed on.
  job.password = server.login.empty() ? "" : InCodePage(server.password);
  job.from = InCodePage(m.from);
  job.send_to = InCodePage(to);
  job.subject = InCodePage(m.subject);
  job.text = InCodePage(m.text);
  // The path skips the code page conversion: changed bytes could name another file.
  job.attachment_path = attachment;
  job.attachment_count = attachment.empty() ? 0 : 1;
  job.security = server.security == MailSecurity::kStartTls ? mail::Security::kStartTls
                 : server.security == MailSecurity::kTls    ? mail::Security::kImplicit
                                                            : mail::Security::kNone;
  job.ca_file = ca_file;

  mail::SmtpClient client;
  // The client is declared outside the job because its replies and errors are read after the run.
  const mail::Outcome o = mail::RunMailJob(job, client);
  // Parsed from the same text and default port the job carried, so the status names the server the
  // job was given.
  return FromOutcome(o, client, server, mail::ParseServer(job.server, job.default_port), attachment);
}

}  // namespace tavik
