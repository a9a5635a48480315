// TlsSession: TLS over an open TCP connection (the SMTP client's), through
// OpenSSL. The server's certificate must chain to the system's CA store, or
// to the CA certificates of `ca_file` when one is given, and name the host
// the client connected to (its DNS name or IP address); TLS 1.2 or later.
// The socket is switched to non-blocking and every wait is a poll() with the
// caller's time-out, so Abort's shutdown of the socket ends a wait at once.
//
// Threads: one thread uses a session.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mail {

class TlsSession {
 public:
  TlsSession() = default;
  ~TlsSession();
  TlsSession(const TlsSession&) = delete;
  TlsSession& operator=(const TlsSession&) = delete;

  // The handshake on `fd`. False with the reason in *error ("certificate not
  // trusted: ...", "no TLS library", ...).
  bool Start(int fd, std::string_view host, const std::string& ca_file, int timeout_ms, std::string* error);
  bool active() const { return ssl_ != nullptr; }

  // All of `bytes`; false on an error or time-out.
  bool Send(std::string_view bytes, int timeout_ms);
  // Waits up to timeout_ms for data: the count read, 0 on time-out, -1 when
  // the peer closed or the connection failed.
  int Receive(uint8_t* buf, size_t size, int timeout_ms);
  // Sends the closing alert (no wait for the peer's) and frees the session.
  void Close();

 private:
  // Waits for what OpenSSL asked for: 1 ready, 0 time-out, -1 error.
  int Wait(int ssl_error, int timeout_ms);

  void* ctx_ = nullptr;  // SSL_CTX*
  void* ssl_ = nullptr;  // SSL*
  int fd_ = -1;
};

}  // namespace mail
