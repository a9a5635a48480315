/*
 * Turns a Request into HTTP/1.0 text, sends it over one connection and returns what came back.
 * Exchange opens the connection and hands its ownership to Transact, which first obtains the Basic
 * credential, then has BuildRequest join head and body, and passes the text to the transport with
 * the read rules from PolicyOf. Credential may fill the cache in the session's Credentials, so a
 * later request can reuse the value without the name and password.
 */
#include "camera/exchange.h"

#include <algorithm>

#include "camera/base64.h"
#include "transport/connect.h"
#include "transport/failures.h"
#include "transport/request_line.h"

namespace camera {
namespace {

// The credential cache holds at most 259 characters.
constexpr size_t kCacheLimit = 260;

}  // namespace

std::string Credential(session::Credentials& cred) {
  std::string cache = cred.DeviceSerialNo.get();
  // HeaderSafe cuts the cached value at a line break before it reaches a header; the stored text
  // itself stays as it is.
  if (!cache.empty()) return std::string(transport::HeaderSafe(cache));
  std::string user = cred.UserName.get();
  std::string password = cred.Password.get();
  std::string plain = user.substr(0, kUserAgentChars) + ":" + password.substr(0, kPasswordChars);
  if (plain.size() < 2) return cache;  // only ":": nothing to encode, nothing stored
  std::string encoded = Base64Encode(plain);
  // At most 12 + 1 + 8 = 21 characters are encoded, which gives 28, so a value built here fits the
  // limit.
  if (encoded.size() < kCacheLimit) cred.DeviceSerialNo.set(encoded);
  return encoded;
}

std::optional<std::string> BuildHead(const transport::Target& target, std::string_view user_name,
                                     std::string_view credential, std::string_view method,
                                     std::string_view path, size_t content_length) {
  using transport::HeaderSafe;
  std::string r;
  r.reserve(256);
  transport::AppendRequestLine(r, target, method, path, "HTTP/1.0");
  // AppendRequestLine leaves its last line open; for a proxy target that is the Host header, so
  // the break comes first here.
  r += "\r\nUser-Agent: ";
  r += HeaderSafe(user_name.substr(0, std::min(user_name.size(), kUserAgentChars)));
  r += "\r\nAuthorization: Basic ";
  r += HeaderSafe(credential);
  r += "\r\n";
  if (method == "POST") {
    r += "Content-Length: ";
    r += std::to_string(content_length);
    r += "\r\n";
  }
  r += "\r\n";
  // The + 1 keeps one byte of the limit free: with a limit of 1024 the longest text is 1023
  // characters.
  if (r.size() + 1 > transport::kRequestLimit) return std::nullopt;
  return r;
}

std::optional<std::string> BuildRequest(const transport::Target& target, std::string_view user_name,
                                        std::string_view credential, const Request& request) {
  const bool post = request.method == "POST";
  auto r = BuildHead(target, user_name, credential, request.method, request.path,
                     request.body ? request.body->size() : 0);
  if (!r) return std::nullopt;
  if (post && request.body) *r += *request.body;
  if (r->size() + 1 > transport::kRequestLimit) return std::nullopt;
  return r;
}

transport::ReadPolicy PolicyOf(const transport::Target& target, const Request& request) {
  // A size of 256 gives 255; 0 and 1 are raised to 2 first, so the subtraction cannot wrap and
  // room is at least 1.
  const size_t room = std::max<size_t>(request.answer_size, 2) - 1;  // a zero byte follows the answer
  transport::ReadPolicy p =
      request.style == Style::kUntilQuiet
          ? transport::ReadPolicy::UntilQuiet(room, request.idle_limit_100ms, target.connect_timeout_s)
          : transport::ReadPolicy::Exact(room, request.wait_s);
  p.keep_received = request.keep_received;
  return p;
}

transport::Answer Exchange(const transport::Target& target, session::Credentials& cred,
                           const Request& request) {
  auto link = std::make_unique<net::SocketClient>();
  transport::Connected c = transport::Connect(*link, target, transport::RouteOf(target),
                                              target.connect_timeout_s + request.extra_connect_s);
  if (!c) return transport::Answer(transport::Outcome::kConnectFailed, std::move(c.failure));
  return Transact(std::move(link), target, cred, request);
}

transport::Answer Transact(std::unique_ptr<net::SocketClient> link, const transport::Target& target,
                           session::Credentials& cred, const Request& request) {
  const std::string peer = transport::PeerOf(target, transport::RouteOf(target));
  std::string credential = Credential(cred);
  auto text = BuildRequest(target, cred.UserName.get(), credential, request);
  if (!text) {
    // The link is already open here, so it is closed before the refusal is reported as a failed
    // send.
    link->Close();
    return transport::Answer(transport::Outcome::kSendFailed, transport::RequestTooLong(peer));
  }
  return transport::Transact(std::move(link), peer, transport::AsBytes(*text), PolicyOf(target, request));
}

}  // namespace camera
