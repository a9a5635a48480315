/*
 * Sends two HTTP messages and one binary frame through the trace and compares the exact lines the
 * sink collected, including what must be left out: the credential and the body.
 */
#include "transport/wire_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::span<const uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(WireTrace, HeaderLinesWithTheCredentialMaskedAndFramesByLength) {
  std::vector<std::string> lines;
  transport::SetWireTraceSink([&](std::string_view l) { lines.emplace_back(l); });
  transport::TraceSent("cam:80",
                       Bytes("GET /CONFIG.CGI HTTP/1.0\r\nAuthorization: Basic YWRtaW46YWRtaW4=\r\n\r\n"));
  transport::TraceReceived("cam:80", Bytes("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbody"));
  // The explicit length keeps the two zero bytes, 10 + 2 = 12; without it the string would end at
  // the first zero.
  transport::TraceSent("cam:5100", Bytes(std::string("Quillorand\0\0", 12)));
  // The sink refers to the local lines, so it must be gone before the test returns.
  transport::SetWireTraceSink(nullptr);
  transport::TraceSent("cam:80", Bytes("GET / HTTP/1.0\r\n\r\n"));  // no sink: nothing
  EXPECT_EQ(lines, (std::vector<std::string>{"> cam:80 GET /CONFIG.CGI HTTP/1.0",
                                             "> cam:80 Authorization: ********", "< cam:80 HTTP/1.0 200 OK",
                                             "< cam:80 Content-Length: 4", "> cam:5100 12 bytes"}));
}

}  // namespace
