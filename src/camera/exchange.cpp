#include "camera/exchange.h"

#include <algorithm>
#include <cstring>

#include "camera/base64.h"

namespace camera {
namespace {

// The credential cache holds at most 259 characters.
constexpr size_t kCacheLimit = 260;

}  // namespace

Target Target::Of(const session::Connection& c) {
  Target t;
  t.host = c.m_sHostName.get();
  t.port = c.RemotePort.load();
  t.use_proxy = c.ProxyFlag.load() == 1;
  t.proxy_server = c.ProxyServer.get();
  t.proxy_port = c.ProxyPort.load();
  t.connect_timeout_s = c.m_lConnectTimeout.load();
  t.timeout_s = c.Timeout.load();
  return t;
}

Answer::Answer(Outcome outcome, std::vector<uint8_t> buffer, size_t size,
               std::unique_ptr<net::SocketClient> link)
    : outcome_(outcome), buffer_(std::move(buffer)), size_(size), link_(std::move(link)) {}

std::string_view Answer::text() const {
  if (buffer_.empty()) return {};
  const char* p = reinterpret_cast<const char*>(buffer_.data());
  return std::string_view(p, strnlen(p, size_));
}

std::optional<size_t> Answer::HeaderEnd() const { return FindHeaderEnd(text()); }
std::optional<size_t> Answer::ContentLength() const { return FindContentLength(text()); }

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

std::string_view HeaderSafe(std::string_view text) {
  size_t cut = text.find_first_of("\r\n");
  return cut == std::string_view::npos ? text : text.substr(0, cut);
}

std::string Credential(session::Credentials& cred) {
  std::string cache = cred.DeviceSerialNo.get();
  if (!cache.empty()) return std::string(HeaderSafe(cache));
  std::string user = cred.UserName.get();
  std::string password = cred.Password.get();
  std::string plain = user.substr(0, kUserAgentChars) + ":" + password.substr(0, kPasswordChars);
  if (plain.size() < 2) return cache;  // only ":": nothing to encode, nothing stored
  std::string encoded = Base64Encode(plain);
  if (encoded.size() < kCacheLimit) cred.DeviceSerialNo.set(encoded);
  return encoded;
}

std::optional<std::string> BuildRequest(const Target& target, std::string_view user_name,
                                        std::string_view credential, const Request& request) {
  const bool post = request.method == "POST";
  std::string host(HeaderSafe(target.host));
  std::string r;
  r.reserve(256);
  r += request.method;
  r += ' ';
  if (target.use_proxy) {
    r += "HTTP://";
    r += host;
    r += ':';
    r += std::to_string(target.port);
  }
  r += HeaderSafe(request.path);
  r += " HTTP/1.0";
  if (target.use_proxy) {
    r += "\r\nProxy-Connection: Keep-Alive\r\nHost: ";
    r += host;
  }
  r += "\r\nUser-Agent: ";
  r += HeaderSafe(user_name.substr(0, std::min(user_name.size(), kUserAgentChars)));
  r += "\r\nAuthorization: Basic ";
  r += HeaderSafe(credential);
  r += "\r\n";
  if (post) {
    r += "Content-Length: ";
    r += std::to_string(request.body ? request.body->size() : 0);
    r += "\r\n";
  }
  r += "\r\n";
  if (post && request.body) r += *request.body;
  if (r.size() + 1 > kRequestLimit) return std::nullopt;
  return r;
}

Answer Exchange(const Target& target, session::Credentials& cred, const Request& request) {
  auto link = std::make_unique<net::SocketClient>();
  int timeout = target.connect_timeout_s + request.extra_connect_s;
  int rc = target.use_proxy ? link->Connect(target.proxy_port, target.proxy_server, timeout)
                            : link->Connect(target.port, target.host, timeout);
  if (rc != 0) return Answer(Outcome::kConnectFailed, {}, 0, nullptr);
  return Transact(std::move(link), target, cred, request);
}

Answer Transact(std::unique_ptr<net::SocketClient> link, const Target& target,
                session::Credentials& cred, const Request& request) {
  std::string credential = Credential(cred);
  auto text = BuildRequest(target, cred.UserName.get(), credential, request);
  link->ClearReceiveBuffer();
  if (!text || link->Send(*text) != static_cast<int>(text->size())) {
    link->Close();
    return Answer(Outcome::kSendFailed, {}, 0, nullptr);
  }
  size_t buffer_size = std::max<size_t>(request.answer_size, 2);
  std::vector<uint8_t> buffer(buffer_size, 0);
  size_t room = buffer_size - 1;  // the received bytes are followed by a zero byte
  size_t got = request.style == Style::kUntilQuiet
                   ? link->ReceiveUntilQuiet(buffer.data(), room, request.idle_limit_100ms,
                                             target.connect_timeout_s)
                   : link->ReceiveExact(buffer.data(), room, request.wait_s);
  if (got < 1) {
    link->Close();
    return Answer(Outcome::kNothingReceived, {}, 0, nullptr);
  }
  buffer[got] = 0;
  return Answer(Outcome::kAnswered, std::move(buffer), got, std::move(link));
}

int32_t ErrCodeOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::kConnectFailed: return kErrConnectFailed;
    case Outcome::kSendFailed: return kErrSendFailed;
    default: return kErrBadAnswer;
  }
}

}  // namespace camera
