/*
 * Exercises the exchange from the inside out: first the encoder and the credential cache alone,
 * then the request text compared byte for byte, then whole exchanges over loopback. For the last
 * group a ScriptedPeer plays the camera: it reads the request, waits, sends or closes as its
 * Script says, and keeps what it received for comparison. Direct supplies the target and Creds the
 * session credentials, whose cache the calls under test may change.
 */
#include "camera/exchange.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "camera/base64.h"
#include "support/scripted_peer.h"

namespace camera {
namespace {

using testsupport::Script;
using testsupport::ScriptedPeer;

// For until-quiet requests connect_timeout_s also limits the wait for the first answer data, so
// the 2 seconds here bound a silent peer as well as a slow connect.
transport::Target Direct(uint16_t port) {
  transport::Target t;
  t.host = "127.0.0.1";
  t.port = port;
  t.connect_timeout_s = 2;
  t.timeout_s = 1;
  return t;
}

struct Creds {
  session::Credentials c;
  Creds(std::string_view user, std::string_view password, std::string_view cache = "") {
    c.UserName.set(user);
    c.Password.set(password);
    c.DeviceSerialNo.set(cache);
  }
};

TEST(Base64, Rfc2045AndPadding) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"ab:c", "YWI6Yw=="},    // 4 characters: two "="
      {"ab:cd", "YWI6Y2Q="},   // 5: one "="
      {"ab:cde", "YWI6Y2Rl"},  // 6: none
      {"\xff\xfe\x00", "//4A"},
  };
  for (const auto& c : cases) {
    std::string in = c.in;
    // The literal's zero byte ends the C string, so only two bytes arrive in the copy. The third
    // is put back, making a full group of three that encodes without padding.
    if (in == "\xff\xfe") in.push_back('\0');
    EXPECT_EQ(Base64Encode(in), c.out) << c.in;
  }
}

TEST(Credential, BuildsEncodesAndCaches) {
  struct Case {
    const char* user;
    const char* password;
    const char* cache;
    std::string sent;
    std::string cached_after;
  } cases[] = {
      {"admin", "", "", Base64Encode("admin:"), Base64Encode("admin:")},
      {"", "secret", "", Base64Encode(":secret"), Base64Encode(":secret")},
      {"abcdefghijklmnopqrst", "0123456789", "", Base64Encode("abcdefghijkl:01234567"),
       Base64Encode("abcdefghijkl:01234567")},
      {"", "", "", "", ""},                                 // only ":": nothing sent or stored
      {"admin", "pw", "cmVhZHk=", "cmVhZHk=", "cmVhZHk="},  // the cache wins
  };
  for (const auto& c : cases) {
    Creds cr(c.user, c.password, c.cache);
    EXPECT_EQ(Credential(cr.c), c.sent) << c.user;
    // Checked after the call, since Credential is what fills the cache. In the long-name row 20
    // and 10 characters are cut to 12 and 8 before encoding.
    EXPECT_EQ(cr.c.DeviceSerialNo.get(), c.cached_after) << c.user;
  }
}

// A cached value is not compared with the password it came from, so a new password takes effect
// only once the cache is cleared.
TEST(Credential, CacheOutlivesAPasswordChangeUntilEmptied) {
  Creds cr("user", "old");
  std::string first = Credential(cr.c);
  cr.c.Password.set("new");
  EXPECT_EQ(Credential(cr.c), first);
  cr.c.DeviceSerialNo.clear();
  EXPECT_EQ(Credential(cr.c), Base64Encode("user:new"));
}

// The fixed credential "CRED" keeps the expected texts independent of the encoder. Setting
// use_proxy turns the path into an absolute address and adds the Proxy-Connection and Host lines;
// the body "a=1" with two line ends counts 3 + 4 = 7.
TEST(BuildRequest, DirectAndProxyFormsByteForByte) {
  transport::Target direct = Direct(8481);
  transport::Target proxy = direct;
  proxy.host = "cam.local";
  proxy.port = 8481;
  proxy.use_proxy = true;
  struct Case {
    const char* name;
    const transport::Target* target;
    Request request;
    const char* user;
    const char* expected;
  } cases[] = {
      {"direct GET", &direct, Get("/IOCONTROL.CGI?CGIQUaere=Datetime"), "admin",
       "GET /IOCONTROL.CGI?CGIQUaere=Datetime HTTP/1.0\r\nUser-Agent: admin\r\n"
       "Authorization: Basic CRED\r\n\r\n"},
      {"proxy POST without body", &proxy, Post("/IOCONTROL.CGI?CGIQUaere=Reset"), "admin",
       "POST HTTP://cam.local:8481/IOCONTROL.CGI?CGIQUaere=Reset HTTP/1.0\r\n"
       "Proxy-Connection: Keep-Alive\r\nHost: cam.local\r\nUser-Agent: admin\r\n"
       "Authorization: Basic CRED\r\nContent-Length: 0\r\n\r\n"},
      {"direct POST with body, empty user", &direct, Post("/IOCONTROL.CGI", std::string_view("a=1\r\n\r\n")),
       "",
       "POST /IOCONTROL.CGI HTTP/1.0\r\nUser-Agent: \r\nAuthorization: Basic CRED\r\n"
       "Content-Length: 7\r\n\r\na=1\r\n\r\n"},
      {"user agent cut at 12", &direct, Get("/x"), "abcdefghijklmnopqrst",
       "GET /x HTTP/1.0\r\nUser-Agent: abcdefghijkl\r\nAuthorization: Basic CRED\r\n\r\n"},
  };
  for (const auto& c : cases) {
    auto r = BuildRequest(*c.target, c.user, "CRED", c.request);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(*r, c.expected) << c.name;
  }
  // Empty credential: the header ends right after "Basic ".
  auto r = BuildRequest(direct, "", "", Get("/"));
  EXPECT_NE(r->find("Authorization: Basic \r\n"), std::string::npos);
  // A request that does not fit the 1024-byte text is not sent.
  std::string big(1100, 'b');
  // The head alone fits, so it is the check after the 1100-byte body is added that refuses.
  EXPECT_FALSE(BuildRequest(direct, "u", "c", Post("/", std::string_view(big))));
}

TEST(BuildRequest, LineBreaksInHostGivenTextCannotStartAHeader) {
  transport::Target t = Direct(80);
  t.host = "cam\r\nX-Injected: 1";
  t.use_proxy = true;
  // The name is first cut to 12 characters, which still include the line break, and then at the
  // break, leaving "bob". In the credential the same 12 characters are encoded, so no break
  // survives there.
  Creds cr("bob\r\nX-Injected: 2", "pw", "");
  std::string cred = Credential(cr.c);
  auto r = BuildRequest(t, cr.c.UserName.get(), cred, Get("/a\nX-Injected: 3"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->find("X-Injected"), std::string::npos) << *r;
  EXPECT_EQ(r->rfind("GET HTTP://cam:80/a HTTP/1.0\r\n", 0), 0u) << *r;
  EXPECT_NE(r->find("\r\nHost: cam\r\nUser-Agent: bob\r\n"), std::string::npos) << *r;
  // A cached credential given by the host is cut the same way.
  Creds cached("u", "p", "abc\r\nX-Injected: 4");
  EXPECT_EQ(Credential(cached.c), "abc");
}

TEST(Exchange, SendsTheRequestAndReadsTheAnswer) {
  ScriptedPeer peer({Script().ReadRequest().Send("HTTP/1.0 200 OK\r\n\r\nhello").Close()});
  Creds cr("admin", "1234");
  transport::Answer a = Exchange(Direct(peer.port()), cr.c, Get("/DevInfo.CGI"));
  ASSERT_TRUE(a.answered());
  EXPECT_EQ(a.text(), "HTTP/1.0 200 OK\r\n\r\nhello");
  EXPECT_EQ(peer.Received(0),
            "GET /DevInfo.CGI HTTP/1.0\r\nUser-Agent: admin\r\n"
            "Authorization: Basic YWRtaW46MTIzNA==\r\n\r\n");
  EXPECT_EQ(cr.c.DeviceSerialNo.get(), "YWRtaW46MTIzNA==");
}

TEST(Exchange, Failures) {
  Creds cr("a", "b");
  EXPECT_EQ(Exchange(Direct(testsupport::UnusedPort()), cr.c, Request{}).outcome(),
            transport::Outcome::kConnectFailed);
  ScriptedPeer closes({Script().ReadRequest().Close()});
  EXPECT_EQ(Exchange(Direct(closes.port()), cr.c, Get("/")).outcome(), transport::Outcome::kNothingReceived);
  // A link that is gone by the time the request is sent.
  EXPECT_EQ(Transact(std::make_unique<net::SocketClient>(), Direct(80), cr.c, Get("/")).outcome(),
            transport::Outcome::kSendFailed);
  EXPECT_EQ(transport::ErrCodeOf(transport::Outcome::kConnectFailed), 12);
  EXPECT_EQ(transport::ErrCodeOf(transport::Outcome::kSendFailed), 14);
  EXPECT_EQ(transport::ErrCodeOf(transport::Outcome::kNothingReceived), 15);
}

// The answer comes after 1.5 s. The idle limit of 30 x 100 ms would allow that, but the first data
// is awaited for connect_timeout_s, here 1 s, so nothing counts as received.
TEST(Exchange, FirstDataAfterTheConnectTimeoutIsNoAnswer) {
  ScriptedPeer peer({Script().ReadRequest().Wait(1500).Send("HTTP/1.0 200 OK\r\n\r\n").Close()});
  Creds cr("a", "b");
  transport::Target t = Direct(peer.port());
  t.connect_timeout_s = 1;
  EXPECT_EQ(Exchange(t, cr.c, Get("/")).outcome(), transport::Outcome::kNothingReceived);
}

TEST(Exchange, AnswerLongerThanTheBufferIsCut) {
  std::string flood = "HTTP/1.0 200 OK\r\n\r\n" + std::string(5000, 'z');
  ScriptedPeer peer({Script().ReadRequest().Send(flood).Close()});
  Creds cr("a", "b");
  Request r = Get("/");
  r.answer_size = 256;
  transport::Answer a = Exchange(Direct(peer.port()), cr.c, r);
  ASSERT_TRUE(a.answered());
  EXPECT_EQ(a.size(), 255u);
  EXPECT_EQ(a.data()[255], 0);
}

TEST(Exchange, BodyByLengthJoinsPiecesAndKeepsToTheBuffer) {
  std::string body(300, '\0');
  // The values run 0 to 255 and start again at 0, so the body holds zero bytes and would come out
  // short if it were handled as a C string.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i);
  std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 300\r\n\r\n";
  ScriptedPeer peer({
      Script().ReadRequest().Send(head + body.substr(0, 10)).Wait(200).Send(body.substr(10)).Close(),
      Script().ReadRequest().Send(head + body).Close(),
  });
  Creds cr("a", "b");
  Request r = Get("/DevInfo.CGI");
  r.style = Style::kExact;
  r.wait_s = 1;
  {
    Request small = r;
    // The buffer takes 47 of the first 50 bytes sent, so BodyByLength has to fetch the rest from
    // the connection, across the 200 ms pause.
    small.answer_size = 48;  // 47 bytes in hand: the head and 6 body bytes
    transport::Answer a = Exchange(Direct(peer.port()), cr.c, small);
    ASSERT_TRUE(a.answered());
    std::vector<uint8_t> out(400, 0xAA);
    EXPECT_EQ(a.BodyByLength(out.data(), out.size(), 1), 300u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 300), body);
    EXPECT_EQ(out[300], 0xAA);
  }
  {
    transport::Answer a = Exchange(Direct(peer.port()), cr.c, r);
    ASSERT_TRUE(a.answered());
    // Eight filler bytes past the stated capacity show whether anything is written beyond it.
    std::vector<uint8_t> out(100 + 8, 0xAA);
    EXPECT_EQ(a.BodyByLength(out.data(), 100, 1), 100u);  // capacity 100 of 300
    EXPECT_EQ(std::string(out.begin(), out.begin() + 100), body.substr(0, 100));
    EXPECT_EQ(out[100], 0xAA);
  }
}

}  // namespace
}  // namespace camera
