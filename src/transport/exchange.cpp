/*
 * Sends one request and gathers the reply into an Answer. Exchange opens a fresh connection and
 * hands it to Transact, which takes ownership of the link, sends, and reads in the style the
 * ReadPolicy names. A step that fails gives an Answer holding only an outcome and its cause. A
 * reply gives one that owns both the bytes and the link, so BodyByLength can fetch the part of a
 * body the first read left behind.
 */
#include "transport/exchange.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/net/poll_until.h"
#include "transport/connect.h"
#include "transport/failures.h"
#include "platform/net/wire_trace.h"

namespace transport {
namespace {

// The deadline covers the whole reply and is not restarted by each piece, so a slow trickle cannot
// stretch it. needed() sees all bytes so far, at first none, and ends the loop by returning false;
// without it, reading goes on until the room is full, time runs out or the peer closes.
size_t ReceiveUntilComplete(net::SocketClient& link, uint8_t* buf, const ReadPolicy& p) {
  const net::Deadline deadline = net::Deadline::AfterMs(p.total_wait_ms);
  size_t got = 0;
  while (got < p.room && (!p.needed || got < p.needed(std::span<const uint8_t>(buf, got)))) {
    if (!net::ReadableBefore(link.Handle(), deadline)) break;
    int n = link.ReceiveOnce(buf + got, p.room - got, 0);
    if (n <= 0) break;  // closed or failed
    got += static_cast<size_t>(n);
  }
  return got;
}

size_t Receive(net::SocketClient& link, uint8_t* buf, const ReadPolicy& p) {
  switch (p.style) {
    case ReadPolicy::Style::kUntilQuiet:
      return link.ReceiveUntilQuiet(buf, p.room, p.idle_limit_100ms, p.first_wait_s);
    case ReadPolicy::Style::kExact:
      return link.ReceiveExact(buf, p.room, p.wait_s);
    case ReadPolicy::Style::kUntilComplete:
      break;
  }
  return ReceiveUntilComplete(link, buf, p);
}

}  // namespace

Answer::Answer(Outcome outcome, session::Failure failure) : outcome_(outcome), failure_(std::move(failure)) {}

Answer::Answer(std::vector<uint8_t> buffer, size_t size, std::unique_ptr<net::SocketClient> link)
    : outcome_(Outcome::kAnswered), buffer_(std::move(buffer)), size_(size), link_(std::move(link)) {}

// The view ends at the first zero byte, so binary data behind one is not seen here. It points into
// buffer_ and must not outlive the Answer.
std::string_view Answer::text() const {
  if (buffer_.empty()) return {};
  const char* p = reinterpret_cast<const char*>(buffer_.data());
  return std::string_view(p, strnlen(p, size_));
}

std::string_view Answer::FirstLine() const {
  std::string_view t = text();
  return t.substr(0, t.find_first_of("\r\n"));
}

std::optional<size_t> Answer::HeaderEnd() const { return FindHeaderEnd(text()); }
std::optional<size_t> Answer::ContentLength() const { return FindContentLength(text()); }

// Copies what is already in the buffer, then reads the rest from the link. With the header end at
// 100, the body starts at 104; if 304 bytes came, 200 are in hand. For a length of 1000 and a
// capacity of 500, those 200 are copied and 300 more requested. The result may be smaller than
// wanted if the link gives less or was closed.
size_t Answer::BodyByLength(uint8_t* body, size_t capacity, int wait_s) {
  auto end = HeaderEnd();
  auto length = ContentLength();
  if (!end || !length || !body) return 0;
  size_t start = *end + 4;
  size_t in_hand = size_ > start ? size_ - start : 0;
  size_t wanted = std::min(*length, capacity);
  size_t copied = std::min(in_hand, wanted);
  std::memcpy(body, buffer_.data() + start, copied);
  if (copied < wanted && link_) copied += link_->ReceiveExact(body + copied, wanted - copied, wait_s);
  return copied;
}

void Answer::Close() {
  if (link_) link_->Close();
  link_.reset();
}

std::optional<size_t> FindHeaderEnd(std::string_view text) {
  size_t p = text.find("\r\n\r\n");
  if (p == std::string_view::npos) return std::nullopt;
  return p;
}

std::optional<size_t> FindContentLength(std::string_view text) {
  static constexpr std::string_view kKey = "Content-Length:";
  size_t p = text.find(kKey);
  if (p == std::string_view::npos) return std::nullopt;
  p += kKey.size();
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
  size_t v = 0;
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
    v = v * 10 + static_cast<size_t>(text[p] - '0');
    if (v > (size_t{1} << 40)) break;  // far beyond any buffer; stop before it wraps
  }
  return v;
}

Answer Exchange(const Target& t, std::span<const uint8_t> request, const ReadPolicy& policy,
                int extra_connect_s) {
  auto link = std::make_unique<net::SocketClient>();
  const Route route = RouteOf(t);
  Connected c = Connect(*link, t, route, t.connect_timeout_s + extra_connect_s);
  if (!c) return Answer(Outcome::kConnectFailed, std::move(c.failure));
  return Transact(std::move(link), PeerOf(t, route), request, policy);
}

Answer Transact(std::unique_ptr<net::SocketClient> link, const std::string& peer,
                std::span<const uint8_t> request, const ReadPolicy& policy) {
  if (!policy.keep_received) link->ClearReceiveBuffer();
  // Reset so that an old errno is not reported as the reason for a failed send; if the send sets
  // none, ENOTCONN stands in.
  errno = 0;
  net::TraceSent(peer, request);
  if (link->SendBlock(request.data(), request.size()) != request.size()) {
    const int e = errno;
    link->Close();
    return Answer(Outcome::kSendFailed, FromErrno(session::Cause::kSendFailed, peer, e ? e : ENOTCONN));
  }
  // The extra byte leaves space for the closing zero even when the reply fills the room.
  std::vector<uint8_t> buffer(policy.room + 1, 0);
  size_t got = Receive(*link, buffer.data(), policy);
  if (got < 1) {
    // Silence on a link that is still connected counts as a timeout, otherwise as closed by the
    // peer.
    session::Failure f = link->IsConnected()
                             ? TimedOut(peer, "no answer within " + LimitText(policy.FirstDataLimitMs()))
                             : Closed(peer);
    link->Close();
    return Answer(Outcome::kNothingReceived, std::move(f));
  }
  buffer[got] = 0;
  net::TraceReceived(peer, std::span<const uint8_t>(buffer.data(), got));
  return Answer(std::move(buffer), got, std::move(link));
}

}  // namespace transport
