/*
 * Speaks the client side of SMTP over a plain or TLS socket, one command and one reply at a time.
 * Connect opens the session up to an accepted EHLO or HELO, SendMail runs login, envelope and
 * data, and Close says QUIT and resets the state for the next Connect. Command joins SendRaw and
 * ReadReply, which set broken_ when the exchange can't go on, and Close reads that flag. Abort may
 * come from another thread: aborted_ turns failures into kCancelled, and mu_ guards the socket
 * handle between Abort, Connect and Close.
 */
#include "mail/smtp_client.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>

namespace mail {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

const char* OutcomeName(Outcome o) {
  switch (o) {
    case Outcome::kNone:
      return "none";
    case Outcome::kSent:
      return "sent";
    case Outcome::kBadServer:
      return "no mail server";
    case Outcome::kConnectFailed:
      return "connect failed";
    case Outcome::kLoginRefused:
      return "login refused";
    case Outcome::kSenderRefused:
      return "sender refused";
    case Outcome::kNoRecipient:
      return "no recipient accepted";
    case Outcome::kAttachmentUnreadable:
      return "attachment unreadable";
    case Outcome::kMessageRefused:
      return "message refused";
    case Outcome::kTimedOut:
      return "no reply in time";
    case Outcome::kConnectionLost:
      return "connection lost";
    case Outcome::kCancelled:
      return "cancelled";
    case Outcome::kTlsFailed:
      return "TLS failed";
  }
  // Reached only by a value outside the enum; without a default case, compilers can warn when a
  // new outcome has no name here.
  return "?";
}

void SmtpClient::SetConnectTimeout(int seconds) {
  // Zero or a negative number keeps the value set before.
  if (seconds > 0) connect_timeout_s_ = seconds;
}

void SmtpClient::SetReceiveTimeout(int seconds) {
  if (seconds > 0) receive_timeout_s_ = seconds;
}

void SmtpClient::SetLogin(std::string login_b64, std::string password_b64) {
  // The old password is overwritten in place first, because the move below may free its buffer
  // with the text still in it.
  std::fill(password_.begin(), password_.end(), '\0');
  login_ = std::move(login_b64);
  password_ = std::move(password_b64);
}

void SmtpClient::SetSecurity(Security security, std::string ca_file) {
  security_ = security;
  ca_file_ = std::move(ca_file);
}

Outcome SmtpClient::SendRaw(std::string_view bytes) {
  if (aborted_) return Outcome::kCancelled;
  const bool sent = tls_.active() ? tls_.Send(bytes, net::SocketClient::kIoTimeoutMs)
                                  : sock_.SendBlock(bytes.data(), bytes.size()) == bytes.size();
  if (sent) return Outcome::kSent;
  broken_ = true;
  // Abort makes a blocked send fail, so the flag is read again to tell a cancelled mail from a
  // lost connection.
  return aborted_ ? Outcome::kCancelled : Outcome::kConnectionLost;
}

Outcome SmtpClient::ReadReply(int timeout_s, int* code, bool record) {
  // The last reply stays in the reader until the next read, which lets Connect ask it for STARTTLS
  // after Command has returned.
  if (have_reply_) {
    reply_.Next();
    have_reply_ = false;
  }
  // One deadline covers the whole reply. A server that sends a byte now and then can't stretch the
  // wait.
  const auto deadline = Clock::now() + std::chrono::seconds(timeout_s);
  // Bytes received with the previous reply may already hold this one, so parse before waiting on
  // the socket.
  SmtpReplyReader::State state = reply_.Parse();
  uint8_t buf[2048];
  while (state == SmtpReplyReader::State::kNeedMore) {
    if (aborted_) return Outcome::kCancelled;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      broken_ = true;
      return Outcome::kTimedOut;
    }
    // A single wait is capped at 60 seconds, which also keeps the value within int. The loop then
    // works out the time left again.
    int got = ReceiveSome(buf, sizeof buf, static_cast<int>(std::min<int64_t>(left, 60000)));
    // Nothing has arrived yet; going round again checks for an abort and the deadline.
    if (got == 0) continue;
    if (got <= 0) {
      broken_ = true;
      return aborted_ ? Outcome::kCancelled : Outcome::kConnectionLost;
    }
    state = reply_.Feed(std::string_view(reinterpret_cast<const char*>(buf), static_cast<size_t>(got)));
  }
  if (state == SmtpReplyReader::State::kBad) {
    broken_ = true;
    return Outcome::kConnectionLost;
  }
  have_reply_ = true;
  *code = reply_.code();
  // Close passes false, so the answer to QUIT doesn't replace the reply that MailSender logs for
  // the mail.
  if (record) last_reply_ = reply_.last_line();
  return Outcome::kSent;
}

// Returns the number of bytes read, 0 when there is nothing yet and the caller should try again,
// or a negative number when the connection has ended or failed.
int SmtpClient::ReceiveSome(uint8_t* buf, size_t size, int timeout_ms) {
  if (tls_.active()) return tls_.Receive(buf, size, timeout_ms);
  pollfd p{sock_.Handle(), POLLIN, 0};
  if (p.fd < 0) return -1;
  int n = poll(&p, 1, timeout_ms);
  if (n < 0 && errno == EINTR) return 0;
  if (n == 0) return 0;
  int got = n < 0 ? -1 : sock_.ReceiveOnce(buf, size, 0);
  // A read of 0 bytes after poll reported the socket ready means the peer has closed. It becomes
  // -1 because ReadReply takes 0 as a reason to keep waiting.
  return got == 0 ? -1 : got;
}

Outcome SmtpClient::StartTls(std::string_view host) {
  std::string error;
  if (tls_.Start(sock_.Handle(), host, ca_file_, receive_timeout_s_ * 1000, &error)) return Outcome::kSent;
  broken_ = true;  // the handshake leaves no plain connection to say QUIT on
  return TlsFailed(error);
}

Outcome SmtpClient::TlsFailed(std::string why) {
  tls_error_ = std::move(why);
  last_reply_ = "TLS: " + tls_error_;
  return aborted_ ? Outcome::kCancelled : Outcome::kTlsFailed;
}

// The outcome says only whether a reply arrived; kSent with code 550 is a refusal, so callers must
// look at code as well.
Outcome SmtpClient::Command(std::string_view line, int* code) {
  std::string bytes(line);
  bytes += "\r\n";
  Outcome o = SendRaw(bytes);
  // The copy may hold a login text: clear it before it is freed.
  std::fill(bytes.begin(), bytes.end(), '\0');
  if (o != Outcome::kSent) return o;
  return ReadReply(receive_timeout_s_, code);
}

Outcome SmtpClient::Connect(std::string_view host, int port, std::string_view local_name) {
  // Ends what an earlier session left behind, including broken_, so the client can be used again.
  Close();
  last_reply_.clear();
  tls_error_.clear();
  connect_error_ = {};
  if (aborted_) return Outcome::kCancelled;
  // The socket opens outside the lock (connect waits up to its time-out);
  // it is looked at under the lock so that Abort sees it or it sees Abort.
  int rc = sock_.Connect(port, host, connect_timeout_s_);
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (aborted_) {
      sock_.Close();
      return Outcome::kCancelled;
    }
  }
  if (rc != 0) {
    connect_error_ = sock_.last_connect_error();
    return Outcome::kConnectFailed;
  }

  int code = 0;
  Outcome o = Outcome::kSent;
  // With implicit TLS the handshake comes before the greeting, so it must be done before the first
  // read.
  if (security_ == Security::kImplicit && (o = StartTls(host)) != Outcome::kSent) return o;
  o = ReadReply(receive_timeout_s_, &code);
  if (o != Outcome::kSent) return o;
  if (code != 220) return Outcome::kConnectFailed;
  const std::string name(local_name);
  o = Command("EHLO " + name, &code);
  if (o != Outcome::kSent) return o;
  if (security_ == Security::kStartTls) {
    // Never on in plain text when TLS was asked for.
    if (code != 250 || !reply_.HasKeyword("STARTTLS")) return TlsFailed("the server offers no STARTTLS");
    o = Command("STARTTLS", &code);
    if (o != Outcome::kSent) return o;
    if (code != 220) return TlsFailed("the server refused STARTTLS: " + last_reply_);
    // Whatever came in plain text after the answer is not the server's word.
    reply_ = SmtpReplyReader();
    have_reply_ = false;
    if ((o = StartTls(host)) != Outcome::kSent) return o;
    // The first EHLO was spoken in plain text and no longer counts once TLS is on, so the client
    // greets again. There is no HELO fallback on this path.
    o = Command("EHLO " + name, &code);
    if (o != Outcome::kSent) return o;
    return code == 250 ? Outcome::kSent : Outcome::kConnectFailed;
  }
  if (code == 250) return Outcome::kSent;
  // An older server may refuse EHLO but know HELO, so any other code gets a second try.
  o = Command("HELO " + name, &code);
  if (o != Outcome::kSent) return o;
  return code == 250 ? Outcome::kSent : Outcome::kConnectFailed;
}

Outcome SmtpClient::SendMail(std::string_view from, const std::vector<std::string>& recipients,
                             std::string_view data) {
  accepted_ = 0;
  int code = 0;
  Outcome o;
  // An empty login skips authentication. Otherwise the server asks twice with 334, for the login
  // and then for the password, and confirms with 235. Both texts must already be Base64, since
  // they are sent as they are.
  if (!login_.empty()) {
    o = Command("AUTH LOGIN", &code);
    if (o != Outcome::kSent) return o;
    if (code != 334) return Outcome::kLoginRefused;
    o = Command(login_, &code);
    if (o != Outcome::kSent) return o;
    if (code != 334) return Outcome::kLoginRefused;
    o = Command(password_, &code);
    if (o != Outcome::kSent) return o;
    if (code != 235) return Outcome::kLoginRefused;
  }

  o = Command("MAIL FROM:<" + std::string(from) + ">", &code);
  if (o != Outcome::kSent) return o;
  if (code != 250) return Outcome::kSenderRefused;
  for (const auto& r : recipients) {
    o = Command("RCPT TO:<" + r + ">", &code);
    if (o != Outcome::kSent) return o;
    // 251 also accepts: the server will forward the mail. A refused recipient doesn't stop the
    // others, so replies of 250, 550 and 251 leave accepted_ at 2 and the mail goes out.
    if (code == 250 || code == 251) ++accepted_;
  }
  if (accepted_ == 0) {
    // Drops the sender the server has already taken. The result is ignored because the outcome is
    // settled.
    Command("RSET", &code);
    return Outcome::kNoRecipient;
  }

  o = Command("DATA", &code);
  if (o != Outcome::kSent) return o;
  if (code != 354) return Outcome::kMessageRefused;
  // The data goes out unchanged, so the caller must have dot-stuffed it and ended it with the
  // closing dot line, as DotStuff does. Without that line the server would keep waiting for more.
  o = SendRaw(data);
  if (o != Outcome::kSent) return o;
  o = ReadReply(receive_timeout_s_, &code);
  if (o != Outcome::kSent) return o;
  return code == 250 ? Outcome::kSent : Outcome::kMessageRefused;
}

void SmtpClient::Close() {
  // QUIT only where the server still listens: not after a time-out, a lost
  // connection or a reply that was none.
  if (sock_.Handle() >= 0 && !aborted_ && !broken_) {
    int code = 0;
    // The wait for the answer is the shorter of the receive time-out and kQuitWaitS, so a silent
    // server can't hold up closing for long.
    if (SendRaw("QUIT\r\n") == Outcome::kSent)
      ReadReply(std::min(receive_timeout_s_, kQuitWaitS), &code, false);
  }
  tls_.Close();
  {
    // Under the lock, Abort can't shut down a descriptor number that was closed here and given to
    // another socket in the meantime.
    std::lock_guard<std::mutex> lock(mu_);
    sock_.Close();
  }
  reply_ = SmtpReplyReader();
  have_reply_ = false;
  broken_ = false;
}

void SmtpClient::Abort() {
  // The flag is set before the lock is taken. If Connect is just opening a socket, either Abort
  // finds it below and shuts it down, or Connect sees the flag in its own locked check and closes
  // it.
  aborted_ = true;
  std::lock_guard<std::mutex> lock(mu_);
  // Shutting the socket down wakes a wait in poll and a blocked send; the
  // exchange thread closes it.
  if (int fd = sock_.Handle(); fd >= 0) shutdown(fd, SHUT_RDWR);
}

}  // namespace mail
