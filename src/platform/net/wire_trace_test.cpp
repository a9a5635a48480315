/*
 * Checks the exact lines a sink receives, first for hand-made buffers and then for real datagrams
 * over loopback. The fixture installs a sink that copies each line into a vector and takes it out
 * again after the test. Each test then compares the whole vector, in order, with what it expects.
 */
#include "platform/net/wire_trace.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "platform/net/datagram_socket.h"

namespace {

std::span<const uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

struct Traced : ::testing::Test {
  void SetUp() override {
    net::SetWireTraceSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  // The sink captures this fixture, so it has to go before the fixture does; otherwise later
  // traffic would append to a destroyed vector.
  void TearDown() override { net::SetWireTraceSink(nullptr); }
  std::vector<std::string> lines;
};

TEST_F(Traced, HeaderLinesWithCredentialsMaskedAndFramesByLength) {
  net::TraceSent("cam:80", Bytes("GET /CONFIG.CGI HTTP/1.0\r\nAuthorization: Basic YWRtaW46YWRtaW4=\r\n"
                                 "proxy-authorization: Basic dXNlcjpwdw==\r\n\r\n"));
  net::TraceReceived("cam:80", Bytes("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbody"));
  // Ten letters and two zero bytes: the explicit length 12 keeps the zeros, which a plain C string
  // would drop.
  net::TraceSent("cam:5100", Bytes(std::string("Quillorand\0\0", 12)));
  net::SetWireTraceSink(nullptr);
  EXPECT_FALSE(net::WireTraceOn());
  net::TraceSent("cam:80", Bytes("GET / HTTP/1.0\r\n\r\n"));  // no sink: nothing
  EXPECT_EQ(lines,
            (std::vector<std::string>{"> cam:80 GET /CONFIG.CGI HTTP/1.0", "> cam:80 Authorization: ********",
                                      "> cam:80 proxy-authorization: ********", "< cam:80 HTTP/1.0 200 OK",
                                      "< cam:80 Content-Length: 4", "> cam:5100 12 bytes"}));
}

// Datagrams are traced where they leave and arrive: their peer and length.
TEST_F(Traced, DatagramsByPeerAndLength) {
  net::DatagramSocket rx, tx;
  ASSERT_EQ(rx.Create(0, 9, "127.0.0.1", "127.0.0.1"), 0);
  sockaddr_in a{};
  socklen_t len = sizeof a;
  // Asks the socket which port it really got, since tx needs it as its destination.
  getsockname(rx.fd(), reinterpret_cast<sockaddr*>(&a), &len);
  ASSERT_EQ(tx.Create(0, ntohs(a.sin_port), "127.0.0.1"), 0);
  int n = 18;
  ASSERT_EQ(tx.Send(std::string(18, 'x').data(), n), 0);
  char buf[64];
  int got = sizeof buf;
  sockaddr_in from{};
  ASSERT_EQ(rx.Receive(buf, got, 2, &from), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"> 127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + " 18 bytes",
                                             "< " + net::PeerText(from) + " 18 bytes"}));
  EXPECT_EQ(net::PeerText(from), "127.0.0.1:" + std::to_string(ntohs(from.sin_port)));
}

}  // namespace
