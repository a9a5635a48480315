// One client connection: reads requests within the limits, asks the access
// policy whether each may go on, routes it and writes the answer; keeps the
// connection for the next request when the client wants it.
//
// Threads: everything runs on the connection's strand; Exchange::Reply posts
// onto it.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "serve/http/exchange.h"
#include "serve/http/router.h"
#include "serve/http/types.h"

namespace serve::http {

struct Limits {
  size_t header_bytes = 8 * 1024;
  size_t body_bytes = 64 * 1024;
  std::chrono::seconds request_timeout{30};  // to read one request, and idle between requests
  int max_connections = 256;
};

// The access decision for one request (login, cross-site check). When
// `allowed`, `user` says who it is; otherwise `refusal` is the answer.
struct Admission {
  bool allowed = false;
  std::string user;
  Response refusal;
};
// Decides and calls `done` once: before returning, or later on `executor`
// (the connection's); not at all when the host stops meanwhile.
// `public_route`: the route needs no login (its method is still checked for
// cross-site use).
using AccessPolicy = std::function<void(const Request& request, const Target& target, bool public_route,
                                        const std::string& remote, asio::any_io_executor executor,
                                        std::function<void(Admission)> done)>;

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(asio::io_context& io, tcp::socket socket, const Router& router, const AccessPolicy& policy,
              const Limits& limits, std::shared_ptr<void> slot);
  void Start();

 private:
  friend class Exchange;
  void Read();
  void OnRead(beast::error_code ec, size_t bytes);
  void Dispatch();
  void Admitted(Admission admission, Router::Match match, Target target);
  void Send(Response response);  // on the strand
  void SendAndClose(Response response);
  void OnWrite(bool keep_alive, beast::error_code ec, size_t bytes);
  void Close();
  void Linger();
  void DrainSome();

  asio::io_context& io_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  Request request_;
  const Router& router_;
  const AccessPolicy& policy_;
  const Limits& limits_;
  std::shared_ptr<void> slot_;
  std::string remote_;
  std::shared_ptr<Response> writing_;
  bool handed_off_ = false;
  size_t lingered_ = 0;
  bool request_keep_alive_ = false;
  bool head_request_ = false;  // its answer goes out without a body
  std::chrono::steady_clock::time_point started_;
  std::string log_line_;  // method and path of the request under way
};

}  // namespace serve::http
