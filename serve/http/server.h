// The listening socket: accepts connections up to the cap (one more is
// answered 503 and closed) and gives each its HTTP session on a strand of
// the shared io_context.
#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "serve/http/http_session.h"
#include "serve/http/router.h"
#include "serve/http/types.h"

namespace serve::http {

class Server {
 public:
  // `router`, `policy` and `limits` must outlive the io_context's handlers.
  Server(asio::io_context& io, const Router& router, AccessPolicy policy, Limits limits);

  // Throws std::runtime_error naming the address when it cannot listen.
  void Listen(const std::string& host, uint16_t port);
  tcp::endpoint endpoint() const { return endpoint_; }
  // Stops accepting; open connections end with the io_context.
  void Stop();
  // Connections open now (requests and streams).
  int connections() const { return open_->load(); }

 private:
  void Accept();

  asio::io_context& io_;
  const Router& router_;
  AccessPolicy policy_;
  Limits limits_;
  // On a strand of its own: the accept handler (which accepts again) and
  // Stop() may otherwise run on two HTTP threads at once.
  tcp::acceptor acceptor_;
  tcp::endpoint endpoint_;
  std::shared_ptr<std::atomic<int>> open_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace serve::http
