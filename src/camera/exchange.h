// The camera request exchange: one HTTP/1.0 request to the camera's web
// server (directly or through the HTTP proxy) with the fixed header set and
// Basic authorization, and its answer read into a fixed buffer. Every HTTP
// camera operation is built on it; the callers apply their substring tests
// to the Answer and map its Outcome to the error codes below.
//
// Runs on the caller's thread and blocks it. Writes nothing of the session
// but the credential cache (Credentials::DeviceSerialNo).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/socket_client.h"
#include "state/connection_state.h"

namespace camera {

// ErrCode values of the camera operations.
inline constexpr int32_t kErrConnectFailed = 12;
inline constexpr int32_t kErrSendFailed = 14;
inline constexpr int32_t kErrBadAnswer = 15;  // no answer, or not the expected one
inline constexpr int32_t kErrSuccess = -1;

inline constexpr size_t kRequestLimit = 1024;  // request text, terminator included
inline constexpr size_t kUserAgentChars = 12;  // of UserName, in User-Agent and credential
inline constexpr size_t kPasswordChars = 8;

// Where a request goes and its time limits: a snapshot of the session values,
// so one exchange sees one consistent target.
struct Target {
  std::string host;       // m_sHostName
  int32_t port = 0;       // camera port (RemotePort, or the web port of a probe)
  bool use_proxy = false; // ProxyFlag == 1
  std::string proxy_server;
  int32_t proxy_port = 0;
  int32_t connect_timeout_s = 5;  // m_lConnectTimeout: connect and first-data wait
  int32_t timeout_s = 3;          // Timeout

  static Target Of(const session::Connection& c);
};

enum class Style { kUntilQuiet, kExact };

struct Request {
  std::string_view method = "GET";  // "GET" or "POST"
  std::string_view path;            // path and query, beginning with "/"
  std::optional<std::string_view> body;  // POST: the body (none: "Content-Length: 0")
  Style style = Style::kUntilQuiet;
  size_t answer_size = 1024;  // answer buffer, terminator included
  int idle_limit_100ms = 30;  // until quiet: usually Timeout x 10
  int wait_s = 3;             // exact: wait per read, Timeout
  int extra_connect_s = 0;    // added to the connect time-out only
};

inline Request Get(std::string_view path) {
  Request r;
  r.path = path;
  return r;
}
inline Request Post(std::string_view path, std::optional<std::string_view> body = std::nullopt) {
  Request r;
  r.method = "POST";
  r.path = path;
  r.body = body;
  return r;
}

enum class Outcome { kConnectFailed, kSendFailed, kNothingReceived, kAnswered };

// The answer of one exchange. It keeps the connection open (for a body read
// by its length) until Close() or its end.
class Answer {
 public:
  Answer() = default;
  Answer(Outcome outcome, std::vector<uint8_t> buffer, size_t size,
         std::unique_ptr<net::SocketClient> link);
  Answer(Answer&&) = default;
  Answer& operator=(Answer&&) = default;
  ~Answer() { Close(); }

  Outcome outcome() const { return outcome_; }
  bool answered() const { return outcome_ == Outcome::kAnswered; }
  // The received bytes (size() of them; a zero byte follows in the buffer).
  const uint8_t* data() const { return buffer_.data(); }
  size_t size() const { return size_; }
  // The received bytes as text: up to the first zero byte.
  std::string_view text() const;

  // Position of the first "\r\n\r\n" in text().
  std::optional<size_t> HeaderEnd() const;
  // Whether code occurs anywhere in text() (status line, headers and body).
  bool Contains(std::string_view code) const { return text().find(code) != std::string_view::npos; }
  // The value of "Content-Length:" in text(), if it occurs.
  std::optional<size_t> ContentLength() const;

  // Collects the body by its Content-Length into body (capacity bytes): the
  // bytes in hand after the header end, then the rest with the exact style
  // (wait_s per read). Never writes past capacity; what does not fit is
  // dropped. The count of body bytes now in body; 0 without a header end or
  // a Content-Length.
  size_t BodyByLength(uint8_t* body, size_t capacity, int wait_s);

  void Close();

 private:
  Outcome outcome_ = Outcome::kNothingReceived;
  std::vector<uint8_t> buffer_;
  size_t size_ = 0;
  std::unique_ptr<net::SocketClient> link_;
};

// Text searches shared with other answer readers.
std::optional<size_t> FindHeaderEnd(std::string_view text);
// "Content-Length:" value: leading blanks skipped, digits up to the first
// other character; nullopt if the header does not occur.
std::optional<size_t> FindContentLength(std::string_view text);

// Host-given text placed in a request line or header: cut at its first CR or
// LF, so it cannot end the line and start a new header or request.
std::string_view HeaderSafe(std::string_view text);

// The Basic credential of the next request, applying the cache rules: a
// non-empty DeviceSerialNo is used as it is; otherwise "user:password" (first
// 12 and 8 characters) is encoded and cached, unless both are empty.
std::string Credential(session::Credentials& cred);

// The request text, byte for byte; nullopt if it would not fit kRequestLimit.
std::optional<std::string> BuildRequest(const Target& target, std::string_view user_name,
                                        std::string_view credential, const Request& request);

// Connects to the camera or the proxy (connect_timeout_s + extra_connect_s),
// then Transact.
Answer Exchange(const Target& target, session::Credentials& cred, const Request& request);

// The exchange on a connection already made: clear, send, receive. The
// target gives the request form and the first-data wait.
Answer Transact(std::unique_ptr<net::SocketClient> link, const Target& target,
                session::Credentials& cred, const Request& request);

// The ErrCode for an outcome that is not kAnswered.
int32_t ErrCodeOf(Outcome outcome);

}  // namespace camera
