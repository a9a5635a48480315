// The camera request exchange: one HTTP/1.0 request to the camera's web
// server (directly or through the HTTP proxy) with the fixed header set and
// Basic authorization, and its answer read into a fixed buffer. Every HTTP
// camera operation is built on it; the callers apply their substring tests
// to the answer and map its outcome to the shared ErrCodes.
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

#include "platform/net/socket_client.h"
#include "state/connection_state.h"
#include "transport/err_code.h"
#include "transport/exchange.h"
#include "transport/request_line.h"
#include "transport/target.h"

namespace camera {

inline constexpr size_t kUserAgentChars = 12;  // of UserName, in User-Agent and credential
inline constexpr size_t kPasswordChars = 8;

enum class Style { kUntilQuiet, kExact };

struct Request {
  std::string_view method = "GET";       // "GET" or "POST"
  std::string_view path;                 // path and query, beginning with "/"
  std::optional<std::string_view> body;  // POST: the body (none: "Content-Length: 0")
  Style style = Style::kUntilQuiet;
  size_t answer_size = 1024;  // answer buffer, terminator included
  int idle_limit_100ms = 30;  // until quiet: usually Timeout x 10
  int wait_s = 3;             // exact: wait per read, Timeout
  int extra_connect_s = 0;    // added to the connect time-out only
  // What the fresh connection brought before the request is kept as the
  // front of the answer (see transport::ReadPolicy::keep_received).
  bool keep_received = false;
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

// The Basic credential of the next request, applying the cache rules: a
// non-empty DeviceSerialNo is used as it is; otherwise "user:password" (first
// 12 and 8 characters) is encoded and cached, unless both are empty.
std::string Credential(session::Credentials& cred);

// The request line and headers up to and including the blank line; a POST
// carries "Content-Length: " and content_length. nullopt if the head alone
// would not fit transport::kRequestLimit.
std::optional<std::string> BuildHead(const transport::Target& target, std::string_view user_name,
                                     std::string_view credential, std::string_view method,
                                     std::string_view path, size_t content_length);

// The request text, byte for byte; nullopt if it would not fit
// transport::kRequestLimit.
std::optional<std::string> BuildRequest(const transport::Target& target, std::string_view user_name,
                                        std::string_view credential, const Request& request);

// How the request's answer is read.
transport::ReadPolicy PolicyOf(const transport::Target& target, const Request& request);

// Connects to the camera or the proxy (connect_timeout_s + extra_connect_s),
// then Transact.
transport::Answer Exchange(const transport::Target& target, session::Credentials& cred,
                           const Request& request);

// The exchange on a connection already made: credential, request, then the
// transport's clear, send and receive. The target gives the request form and
// the first-data wait.
transport::Answer Transact(std::unique_ptr<net::SocketClient> link, const transport::Target& target,
                           session::Credentials& cred, const Request& request);

}  // namespace camera
