/*
 * Opens the listening socket and runs the accept loop. Listen binds and starts the first accept;
 * each accept handler either refuses the connection or hands it to a new session, then accepts
 * again, so one accept is pending at a time. The count of open connections is shared between the
 * server and the slots its sessions hold. Stop ends the loop by closing the acceptor.
 */
#include "serve/http/server.h"

#include "serve/log/log.h"

namespace serve::http {

Server::Server(asio::io_context& io, const Router& router, AccessPolicy policy, Limits limits)
    : io_(io),
      router_(router),
      policy_(std::move(policy)),
      limits_(limits),
      acceptor_(asio::make_strand(io)) {}

void Server::Listen(const std::string& host, uint16_t port) {
  beast::error_code ec;
  tcp::resolver resolver(io_);
  auto results = resolver.resolve(host, std::to_string(port),
                                  tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || results.empty())
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());
  // Only the first resolved address is used, even when the host name has several.
  tcp::endpoint ep = results.begin()->endpoint();
  acceptor_.open(ep.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(ep, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec)
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());
  // Read back from the socket, so that with port 0 it holds the port the system chose.
  endpoint_ = acceptor_.local_endpoint();
  Accept();
}

void Server::Stop() {
  asio::post(acceptor_.get_executor(), [this] {
    beast::error_code ec;
    acceptor_.close(ec);
  });
}

void Server::Accept() {
  acceptor_.async_accept(asio::make_strand(io_), [this](beast::error_code ec, tcp::socket socket) {
    // The second test catches an accept that had completed before Stop closed the acceptor. Other
    // errors fall through to the next accept.
    if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
    if (!ec) {
      if (open_->load() >= limits_.max_connections) {
        static const std::string kBusy = [] {
          const std::string body = "{\"error\": \"too many connections\"}\n";
          return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\nRetry-After: 5\r\nConnection: close\r\n\r\n" + body;
        }();
        // A blocking write to a slow client would hold up the accept strand; the refusal is sent
        // as far as it goes at once.
        socket.non_blocking(true, ec);
        socket.write_some(asio::buffer(kBusy), ec);
        socket.shutdown(tcp::socket::shutdown_both, ec);
        log::Warn("http: connection cap reached (" + std::to_string(limits_.max_connections) +
                  "), one refused");
      } else {
        socket.set_option(tcp::no_delay(true), ec);
        open_->fetch_add(1);
        // A shared_ptr runs its deleter even for a null pointer, so the count falls when the last
        // holder drops the slot. The deleter holds the counter itself, not the server.
        std::shared_ptr<void> slot(nullptr, [open = open_](void*) { open->fetch_sub(1); });
        std::make_shared<HttpSession>(io_, std::move(socket), router_, policy_, limits_, std::move(slot))
            ->Start();
      }
    }
    Accept();
  });
}

}  // namespace serve::http
