// SmtpClient: the session's SMTP client (RFC 5321) on net::SocketClient.
// Connect greets the server with EHLO (HELO when EHLO is refused); SendMail
// authenticates with AUTH LOGIN (RFC 4954) when a login is set, then runs one
// transaction: MAIL FROM, RCPT TO for each recipient, DATA; Close says QUIT.
//
// Security: plain SMTP by default, as the control speaks it; STARTTLS after
// the greeting (never going on in plain text when the server offers none) or
// TLS from the first byte (SMTPS), each verifying the server's certificate
// (TlsSession).
//
// Threads: one thread runs the exchange; Abort may be called from any other
// thread: it ends the wait or send in progress at once and makes every later
// call fail with kCancelled (it is for the owner's destruction).
// Secrets: the login texts are sent as given and never written anywhere else.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "mail/outcome.h"
#include "mail/smtp_reply.h"
#include "mail/tls_session.h"
#include "platform/net/socket_client.h"

namespace mail {

enum class Security { kNone, kStartTls, kImplicit };

class SmtpClient {
 public:
  static constexpr int kDefaultConnectTimeoutS = 5;
  static constexpr int kDefaultReceiveTimeoutS = 100;
  static constexpr int kQuitWaitS = 5;  // at most, for the answer to QUIT

  SmtpClient() = default;
  ~SmtpClient() { Close(); }
  SmtpClient(const SmtpClient&) = delete;
  SmtpClient& operator=(const SmtpClient&) = delete;

  // Seconds; 0 or less leaves the current value.
  void SetConnectTimeout(int seconds);
  void SetReceiveTimeout(int seconds);

  // For the next Connect. An empty ca_file: the system's CA store.
  void SetSecurity(Security security, std::string ca_file = {});

  // Opens the connection, reads the greeting and greets as local_name.
  // kSent stands for "connected and greeted" here.
  Outcome Connect(std::string_view host, int port, std::string_view local_name);

  // The login for the next SendMail, both texts already Base64-encoded. An
  // empty name: no authentication.
  void SetLogin(std::string login_b64, std::string password_b64);

  // One mail: the bare sender address, the bare recipient addresses and the
  // dot-stuffed DATA bytes (DotStuff). A recipient the server refuses is left
  // out; the mail goes on while at least one is accepted.
  Outcome SendMail(std::string_view from, const std::vector<std::string>& recipients, std::string_view data);
  // Recipients the last SendMail had accepted.
  size_t accepted() const { return accepted_; }
  // The server's last reply line of the last mail, QUIT's aside (for the
  // debug output).
  const std::string& last_reply() const { return last_reply_; }
  // Why the last Connect got no connection (kNone when it got one), and why
  // TLS failed when the last mail ended in kTlsFailed, in words. Both kept
  // until the next Connect.
  net::ConnectError connect_error() const { return connect_error_; }
  const std::string& tls_error() const { return tls_error_; }

  // QUIT when connected (and the connection still works), then closes;
  // harmless when not connected.
  void Close();

  void Abort();

 private:
  // Sends one command line (CR LF is added) and reads the reply; kSent when
  // a reply came, whose code is then in code.
  Outcome Command(std::string_view line, int* code);
  Outcome ReadReply(int timeout_s, int* code, bool record = true);
  Outcome SendRaw(std::string_view bytes);
  // Waits up to timeout_ms: bytes read, 0 on time-out, -1 closed or failed.
  int ReceiveSome(uint8_t* buf, size_t size, int timeout_ms);
  Outcome StartTls(std::string_view host);
  // A TLS failure: keeps why (for tls_error and the debug output).
  Outcome TlsFailed(std::string why);

  net::SocketClient sock_;
  TlsSession tls_;
  Security security_ = Security::kNone;
  std::string ca_file_;
  std::mutex mu_;  // guards the socket's opening and closing against Abort
  std::atomic<bool> aborted_{false};
  SmtpReplyReader reply_;
  bool have_reply_ = false;  // reply_ holds a finished reply
  std::string last_reply_;
  net::ConnectError connect_error_;
  std::string tls_error_;
  bool broken_ = false;  // the connection can carry no more commands
  int connect_timeout_s_ = kDefaultConnectTimeoutS;
  int receive_timeout_s_ = kDefaultReceiveTimeoutS;
  std::string login_, password_;
  size_t accepted_ = 0;
};

}  // namespace mail
