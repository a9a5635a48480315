/*
 * Sends one GET to a port on loopback over a fresh blocking socket, collects the reply until the
 * peer closes the connection, and returns what follows the headers. A refused connection throws;
 * the status line is not examined.
 */
#include "http_get.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace servebench {

std::string HttpGet(uint16_t port, const std::string& target, const std::string& authorization) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    throw std::runtime_error("cannot connect to the web host");
  }
  std::string req =
      "GET " + target + " HTTP/1.0\r\nHost: bench\r\nAuthorization: " + authorization + "\r\n\r\n";
  send(fd, req.data(), req.size(), 0);
  std::string out;
  char buf[8192];
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, size_t(n));
  close(fd);
  // The blank line that ends the headers is 4 bytes long, hence the + 4; a reply without one gives
  // an empty string.
  size_t body = out.find("\r\n\r\n");
  return body == std::string::npos ? "" : out.substr(body + 4);
}

}  // namespace servebench
