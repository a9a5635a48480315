#include "transport/exchange.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/scripted_peer.h"
#include "transport/connect.h"

namespace transport {
namespace {

TEST(Answer, TextSearchesAndContentLength) {
  struct Case {
    std::string answer;
    std::optional<size_t> header_end;
    std::optional<size_t> length;
    bool has_204;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\nContent-Length: 2048\r\n\r\nbody", 37, 2048, true},  // "204" in 2048
      {"HTTP/1.0 200 OK\r\nContent-Length:12x\r\n\r\n", 35, 12, false},
      {"HTTP/1.0 200 OK\r\ncontent-length: 5\r\n", std::nullopt, std::nullopt, false},
      {std::string("HTTP/1.0 200\0 204\r\n\r\n", 21), std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> buf(c.answer.begin(), c.answer.end());
    buf.push_back(0);
    Answer a(buf, c.answer.size(), nullptr);
    EXPECT_EQ(a.HeaderEnd(), c.header_end) << c.answer;
    EXPECT_EQ(a.ContentLength(), c.length) << c.answer;
    EXPECT_EQ(a.Contains("204"), c.has_204) << c.answer;
  }
}

// A peer that speaks first (as a TCP-mode camera greets every connection):
// its first words are dropped before the request goes out, or, when the
// policy keeps them, lead the answer. The exchange starts only once they are
// in, the order in which a slow client meets them.
TEST(Transact, KeepsWhatThePeerSaidFirstOnlyWhenAsked) {
  using testsupport::Script;
  const Script speaks_first = Script().Send("0301greeting").ReadRequest().Send("0400").Close();
  testsupport::ScriptedPeer peer({speaks_first, speaks_first});
  const std::string request = "GET /DevInfo.CGI HTTP/1.0\r\n\r\n";
  Target t;
  t.host = "127.0.0.1";
  t.port = peer.port();
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "dropped");
    auto link = std::make_unique<net::SocketClient>();
    ASSERT_TRUE(Connect(*link, t, Route::kDirect, 5));
    ASSERT_TRUE(link->WaitForData(5000));
    ReadPolicy policy = ReadPolicy::UntilQuiet(1023, 30, 5);
    policy.keep_received = keep;
    Answer a = Transact(std::move(link), PeerOf(t, Route::kDirect), AsBytes(request), policy);
    ASSERT_TRUE(a.answered());
    EXPECT_EQ(a.text(), keep ? "0301greeting0400" : "0400");
  }
  EXPECT_EQ(peer.Received(0), request);
  EXPECT_EQ(peer.Received(1), request);
}

}  // namespace
}  // namespace transport
