#include "serve/tests/http_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>

#include "codec/base64.h"
#include "serve/http/types.h"

namespace servetest {

using namespace serve::http;

Reply Fetch(uint16_t port, const std::string& method, const std::string& target,
            const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.expires_after(std::chrono::seconds(30));
  stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  Request req{bhttp::string_to_verb(method), target, 11};
  req.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port));
  // set replaces a field of the same name, so a caller's Host overrides the default above.
  for (auto& [k, v] : headers) req.set(k, v);
  req.body() = body;
  req.prepare_payload();
  bhttp::write(stream, req);
  beast::flat_buffer buf;
  bhttp::response_parser<bhttp::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  parser.skip(req.method() == Verb::head);  // a HEAD answer's Content-Length announces no body
  bhttp::read(stream, buf, parser);
  Reply r;
  auto& res = parser.get();
  r.status = res.result_int();
  for (const auto& f : res) {
    std::string name(f.name_string());
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    // A field that occurs twice keeps only its last value.
    r.headers[name] = std::string(f.value());
  }
  r.body = res.body();
  // The answer is already complete, so an error while shutting down is ignored.
  beast::error_code ec;
  stream.socket().shutdown(tcp::socket::shutdown_both, ec);
  return r;
}

std::string RawExchange(uint16_t port, const std::string& bytes, std::chrono::milliseconds timeout) {
  asio::io_context io;
  tcp::socket s(io);
  s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  beast::error_code ec;
  asio::write(s, asio::buffer(bytes),
              ec);  // a server refusing early may stop reading: its answer still counts
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  char buf[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{s.native_handle(), POLLIN, 0};
    // Worked out anew each round, so the time-out covers the whole exchange and not each read.
    int left =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count());
    // The deadline may pass after the loop's check; a negative time would make poll wait without
    // limit.
    if (::poll(&p, 1, left > 0 ? left : 0) <= 0) break;
    ssize_t n = ::recv(s.native_handle(), buf, sizeof buf, 0);
    // Closed or failed, the bytes read so far are still returned.
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  return out;
}

std::string BasicAuth(const std::string& user, const std::string& password) {
  return "Basic " + codec::Base64Encode(user + ":" + password);
}

}  // namespace servetest
