// The one command/answer exchange on a camera connection: connect (direct or
// through the proxy), drop what has already arrived, send the request whole,
// read the answer by its policy. HTTP requests, web forms, 4XX frames and the
// configuration upload all run on it; each protocol builds its request and
// judges the answer itself.
//
// Runs on the caller's thread and blocks it; touches no session state.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/socket_client.h"
#include "state/failure.h"
#include "transport/err_code.h"
#include "transport/read_policy.h"
#include "transport/target.h"

namespace transport {

// The answer of one exchange. It keeps the connection open (for a body read
// by its length) until Close() or its end.
class Answer {
 public:
  Answer() = default;
  // A failed exchange: no bytes, no connection.
  Answer(Outcome outcome, session::Failure failure);
  Answer(std::vector<uint8_t> buffer, size_t size, std::unique_ptr<net::SocketClient> link);
  Answer(Answer&&) = default;
  Answer& operator=(Answer&&) = default;
  ~Answer() { Close(); }

  Outcome outcome() const { return outcome_; }
  bool answered() const { return outcome_ == Outcome::kAnswered; }
  // Why the exchange failed (kNone when it was answered).
  const session::Failure& failure() const { return failure_; }
  // The received bytes (size() of them; a zero byte follows in the buffer).
  const uint8_t* data() const { return buffer_.data(); }
  size_t size() const { return size_; }
  std::span<const uint8_t> bytes() const { return {buffer_.data(), size_}; }
  // The received bytes as text: up to the first zero byte.
  std::string_view text() const;
  // The first line of text() (an HTTP status line), for failure reports.
  std::string_view FirstLine() const;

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
  session::Failure failure_;
  std::vector<uint8_t> buffer_;
  size_t size_ = 0;
  std::unique_ptr<net::SocketClient> link_;
};

// Text searches shared with other answer readers.
std::optional<size_t> FindHeaderEnd(std::string_view text);
// "Content-Length:" value: leading blanks skipped, digits up to the first
// other character; nullopt if the header does not occur.
std::optional<size_t> FindContentLength(std::string_view text);

inline std::span<const uint8_t> AsBytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Connects by the target's own route within connect_timeout_s +
// extra_connect_s seconds, then Transact.
Answer Exchange(const Target& t, std::span<const uint8_t> request, const ReadPolicy& policy,
                int extra_connect_s = 0);

// The exchange on a connection already made to `peer` ("HOST:PORT", named in
// failures): clear (unless the policy keeps what came), send, receive.
Answer Transact(std::unique_ptr<net::SocketClient> link, const std::string& peer,
                std::span<const uint8_t> request, const ReadPolicy& policy);

}  // namespace transport
