/*
 * Runs a TLS client session on a socket that stays the caller's: Close frees the OpenSSL objects
 * but does not close the descriptor. Start drops any former session and must succeed before Send
 * and Receive can work. All three try their OpenSSL call first; when it asks for the socket to
 * become ready, Wait polls for the time left until one deadline, and the call is tried again.
 */
#include "mail/tls_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "mail/tls_library.h"
#include "platform/net/socket_client.h"

namespace mail {
namespace {

SSL* S(void* p) { return static_cast<SSL*>(p); }
SSL_CTX* C(void* p) { return static_cast<SSL_CTX*>(p); }

std::string LastError(const TlsLibrary& t) {
  unsigned long e = t.ERR_get_error();
  if (!e) return "connection failed during the TLS handshake";
  char buf[256];
  t.ERR_error_string_n(e, buf, sizeof buf);
  return buf;
}

// OpenSSL writes to the socket with write(), which raises SIGPIPE when the
// peer has gone: keep it from this thread while writing, and take a signal
// it raised back before the mask is restored.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE already pending is not this guard's, so the destructor must leave it pending.
    already_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeGuard() {
    sigset_t pending;
    sigpending(&pending);
    if (!already_ && sigismember(&pending, SIGPIPE) == 1) {
      timespec zero{0, 0};
      sigtimedwait(&pipe_, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t pipe_, old_;
  bool already_ = false;
};

// Never negative, since poll() would take that as a wait without end; 0 makes it look once and
// return.
int LeftMs(std::chrono::steady_clock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? int(left.count()) : 0;
}

}  // namespace

TlsSession::~TlsSession() { Close(); }

// OpenSSL's wish decides the direction, not the caller's: a read may have to wait until the socket
// can be written.
int TlsSession::Wait(int ssl_error, int timeout_ms) {
  if (ssl_error != SSL_ERROR_WANT_READ && ssl_error != SSL_ERROR_WANT_WRITE) return -1;
  pollfd p{fd_, short(ssl_error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
  int n;
  do n = poll(&p, 1, timeout_ms);
  while (n < 0 && errno == EINTR);
  if (n == 0) return 0;
  // A hang-up or socket error counts as ready, so that the repeated OpenSSL call finds out and
  // reports it.
  return n > 0 && !(p.revents & POLLNVAL) ? 1 : -1;
}

bool TlsSession::Start(int fd, std::string_view host, const std::string& ca_file, int timeout_ms,
                       std::string* error) {
  Close();
  const TlsLibrary* t = LoadTls();
  if (!t) {
    *error = "the TLS library (libssl) cannot be opened";
    return false;
  }
  // LastError takes the oldest entry of this thread's error queue; one left from earlier work
  // would be given as the reason here.
  t->ERR_clear_error();
  ctx_ = t->SSL_CTX_new(t->TLS_client_method());
  if (!ctx_) {
    *error = LastError(*t);
    return false;
  }
  // SSL_new copies the version limit and the verify mode from the context, so both must be set
  // before it.
  t->SSL_CTX_ctrl(C(ctx_), SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
  t->SSL_CTX_set_verify(C(ctx_), SSL_VERIFY_PEER, nullptr);
  const bool cas = ca_file.empty() ? t->SSL_CTX_set_default_verify_paths(C(ctx_)) == 1
                                   : t->SSL_CTX_load_verify_locations(C(ctx_), ca_file.c_str(), nullptr) == 1;
  if (!cas) {
    *error =
        ca_file.empty() ? "cannot read the system's CA certificates" : "cannot read the CA file " + ca_file;
    return false;
  }
  ssl_ = t->SSL_new(C(ctx_));
  if (!ssl_ || t->SSL_set_fd(S(ssl_), fd) != 1) {
    *error = LastError(*t);
    return false;
  }
  const std::string name(host);
  // An address is matched against the certificate's IP entries and sent without a server name, as
  // that TLS extension carries DNS names only.
  if (net::SocketClient::IsAddress(name)) {
    t->X509_VERIFY_PARAM_set1_ip_asc(t->SSL_get0_param(S(ssl_)), name.c_str());
  } else {
    t->SSL_ctrl(S(ssl_), SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                const_cast<char*>(name.c_str()));
    t->SSL_set1_host(S(ssl_), name.c_str());
  }
  fd_ = fd;
  // On a blocking socket SSL_connect could wait inside the call, beyond the reach of the deadline.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  SigpipeGuard guard;
  for (;;) {
    int r = t->SSL_connect(S(ssl_));
    if (r == 1) return true;
    int e = t->SSL_get_error(S(ssl_), r);
    if (Wait(e, LeftMs(deadline)) > 0) continue;
    // Asked first because it names the cause most exactly. It is still X509_V_OK when the time ran
    // out before a certificate was checked, so the other reasons get their turn.
    long v = t->SSL_get_verify_result(S(ssl_));
    if (v != X509_V_OK)
      *error = std::string("certificate not trusted: ") + t->X509_verify_cert_error_string(v);
    else if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE)
      *error = "no TLS handshake within the time-out";
    else
      *error = LastError(*t);
    // Close sets a second SigpipeGuard inside this one; it restores a mask that still blocks
    // SIGPIPE and leaves a signal already pending to the outer guard.
    Close();
    return false;
  }
}

bool TlsSession::Send(std::string_view bytes, int timeout_ms) {
  const TlsLibrary* t = LoadTls();
  if (!ssl_) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  SigpipeGuard guard;
  size_t done = 0;
  while (done < bytes.size()) {
    // After a wait the same pointer and length are passed again, as OpenSSL requires of a repeated
    // write; done moves only when bytes went out.
    int n = t->SSL_write(S(ssl_), bytes.data() + done, int(std::min<size_t>(bytes.size() - done, 1 << 20)));
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (Wait(t->SSL_get_error(S(ssl_), n), LeftMs(deadline)) <= 0) return false;
  }
  return true;
}

int TlsSession::Receive(uint8_t* buf, size_t size, int timeout_ms) {
  const TlsLibrary* t = LoadTls();
  if (!ssl_) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  SigpipeGuard guard;  // a read may write (a key update, an alert)
  for (;;) {
    // Reading comes before waiting because OpenSSL may already hold decrypted bytes, which poll()
    // on the socket would not show.
    int n = t->SSL_read(S(ssl_), buf, int(std::min<size_t>(size, 1 << 20)));
    if (n > 0) return n;
    int w = Wait(t->SSL_get_error(S(ssl_), n), LeftMs(deadline));
    if (w <= 0) return w;
  }
}

void TlsSession::Close() {
  // With nothing to free the library is not asked for, so destroying an unused session does not
  // open OpenSSL.
  const TlsLibrary* t = ssl_ || ctx_ ? LoadTls() : nullptr;
  if (ssl_) {
    SigpipeGuard guard;
    t->SSL_shutdown(S(ssl_));
    t->SSL_free(S(ssl_));
    ssl_ = nullptr;
  }
  if (ctx_) {
    t->SSL_CTX_free(C(ctx_));
    ctx_ = nullptr;
  }
  fd_ = -1;
}

}  // namespace mail
