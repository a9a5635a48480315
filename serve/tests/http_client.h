// A plain blocking HTTP/1.1 client for the tests (Boost.Beast), and raw
// socket helpers for requests no client library would send.
#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace servetest {

struct Reply {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? "" : it->second;
  }
};

// One request on a new connection to 127.0.0.1:port. Throws on a transport
// failure; any HTTP status is a Reply.
Reply Fetch(uint16_t port, const std::string& method, const std::string& target,
            const std::vector<std::pair<std::string, std::string>>& headers = {},
            const std::string& body = "");

// Sends `bytes` and reads until the server closes or `timeout` passes.
std::string RawExchange(uint16_t port, const std::string& bytes,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5));

// "Basic base64(user:password)"
std::string BasicAuth(const std::string& user, const std::string& password);

}  // namespace servetest
