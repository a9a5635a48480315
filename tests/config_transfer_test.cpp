// GetConfig / SetConfig against the simulated camera (HTTP and datagrams)
// and against scripted peers for the answers a healthy camera never gives.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "codec/block_codec.h"
#include "config_test_fixture.h"
#include "platform/com/variant.h"
#include "support/scripted_peer.h"

namespace configtest {
namespace {

using testsupport::Script;
using testsupport::ScriptedPeer;

// Reads and writes the control's configuration block over HTTP and over datagrams, and checks its
// image, the result, ErrCode and the requests sent. Aim picks the path by TCPMode: 1 is the
// 8192-byte block over HTTP, 2 the older 1856-byte block, 0 the datagram exchange. Http200 and
// SealedBlock build answers for scripted peers, with a declared length that may differ from the
// body's. Tests preset ErrCode to 77 and the image to 0xAB, so that a value left untouched can be
// recognised. A result of -1 means success.
std::string Http200(const std::vector<uint8_t>& body, size_t declared) {
  std::string s = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                  std::to_string(declared) + "\r\n\r\n";
  s.append(reinterpret_cast<const char*>(body.data()), body.size());
  return s;
}

std::vector<uint8_t> SealedBlock(uint8_t fill_from = 1) {
  std::vector<uint8_t> b(8192);
  // Filling starts at 2 because bytes 0 and 1 hold the checksum, stamped once the contents are
  // final. Another fill_from gives other contents.
  for (size_t i = 2; i < b.size(); ++i) b[i] = uint8_t(i * 31 + fill_from);
  config::StampBlockChecksum(b);
  return b;
}

class ConfigHttp : public SimCameraTest {};

TEST_F(ConfigHttp, ReadEditWriteRoundTrip) {
  CGif89a3 c;
  Aim(c, 1);
  LONG r = 0;
  c.conn.ErrCode = 77;
  ASSERT_EQ(c.GetConfig(&r), S_OK);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(c.conn.ErrCode.load(), 77);  // a good HTTP read leaves ErrCode alone
  std::vector<uint8_t> block = state_->ConfigBlock();
  // The control's image is shorter than the camera's block, so the comparison runs over the
  // image's length.
  EXPECT_TRUE(std::equal(c.config.m_byConfig.begin(), c.config.m_byConfig.end(), block.begin()));
  auto reqs = http_->requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].bytes,
            "GET /CONFIG.CGI HTTP/1.0\r\nUser-Agent: admin\r\nAuthorization: Basic YWRtaW46YWRtaW4=\r\n\r\n");

  com::Bstr name(u"SysName");
  ASSERT_EQ(c.SetConfigValue(name.get(), com::Variant::Str(u"renamed").get()), S_OK);
  ASSERT_EQ(c.SetConfig(0, 0, &r), S_OK);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(state_->GetIdentity().name, "renamed");

  // The body: exactly 8192 bytes, the image then zeros, the checksum over 2..8191.
  reqs = http_->requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].target, "/CONFIG.CGI");
  EXPECT_NE(reqs[1].bytes.find("\r\nContent-Length: 8192\r\n\r\n"), std::string::npos);
  std::string body = BodyOf(reqs[1].bytes);
  ASSERT_EQ(body.size(), 8192u);
  const auto* b = reinterpret_cast<const uint8_t*>(body.data());
  for (size_t i = 3612; i < 8192; ++i) ASSERT_EQ(b[i], 0) << i;
  // The sum covers 3610 bytes, from 2 to the end of the 3612-byte image. The rest of the body was
  // just found to be zero and adds nothing, so this equals the sum up to 8191.
  uint16_t expect = uint16_t(0x55AA - config::Sum16(std::span<const uint8_t>(b + 2, 3610)));
  EXPECT_EQ(config::GetU16(std::span<const uint8_t>(b, 2), 0), expect);
  // The checksum is also stamped into the image.
  EXPECT_EQ(config::GetU16(c.config.m_byConfig, 0), expect);
}

TEST_F(ConfigHttp, AnswersThatAreNotABlock) {
  struct Case {
    const char* what;
    std::string answer;
    LONG result;
    LONG err;       // 77: unchanged
    bool replaced;  // image now holds the served bytes
  };
  std::vector<uint8_t> bad = SealedBlock();
  // Flips one bit of the stored checksum; the contents stay intact, so only the checksum
  // comparison can fail.
  bad[0] ^= 1;
  std::vector<uint8_t> good = SealedBlock(9);
  std::vector<uint8_t> longer = good;
  longer.resize(9000, 0xEE);
  // Status, header and length are judged before the image is touched, so those failures give 15
  // and keep it. The block checksum is judged after the copy: a mismatch gives result 0 with the
  // new bytes already in place and ErrCode unchanged.
  const Case cases[] = {
      {"wrong block checksum: image replaced, result 0", Http200(bad, 8192), 0, 77, true},
      {"declared longer than the block: read up to 8192", Http200(longer, 9000), -1, 77, true},
      {"body shorter than declared: bad answer",
       Http200(std::vector<uint8_t>(good.begin(), good.begin() + 4000), 8192), 0, 15, false},
      {"no Content-Length", "HTTP/1.0 200 OK\r\n\r\nxxxx", 0, 15, false},
      {"not 200, though a whole block follows",
       "HTTP/1.0 401 Unauthorized\r\nContent-Length: 8192\r\n\r\n" + std::string(good.begin(), good.end()), 0,
       15, false},
      {"header does not end in the first 1024 bytes",
       "HTTP/1.0 200 OK\r\nContent-Length: 8192\r\nX: " + std::string(1100, 'a'), 0, 15, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ScriptedPeer peer({Script().ReadRequest().Send(k.answer).Close()});
    CGif89a3 c;
    Aim(c, 1, peer.port());
    c.conn.Timeout = 1;
    c.config.m_byConfig.fill(0xAB);
    c.conn.ErrCode = 77;
    // Neither success nor failure, so it shows whether GetConfig sets the result.
    LONG r = 5;
    c.GetConfig(&r);
    EXPECT_EQ(r, k.result);
    EXPECT_EQ(c.conn.ErrCode.load(), k.err);
    // Points just past the first blank line of the answer. It is used only for the cases marked
    // replaced, and those have one.
    const uint8_t* served = reinterpret_cast<const uint8_t*>(k.answer.data()) + k.answer.find("\r\n\r\n") + 4;
    if (k.replaced)
      EXPECT_EQ(std::memcmp(c.config.m_byConfig.data(), served, 3612), 0);
    else
      EXPECT_EQ(c.config.m_byConfig[100], 0xAB);
  }
}

TEST_F(ConfigHttp, WriteNeeds204) {
  // A write counts as done only on 204. A plain 200 gives result 0 and ErrCode 15, while success
  // leaves ErrCode at 77.
  for (auto [answer, result] :
       {std::pair{"HTTP/1.0 204 No Content\r\n\r\n", -1}, {"HTTP/1.0 200 OK\r\n\r\n", 0}}) {
    ScriptedPeer peer({Script().ReadRequest().Send(answer).Close()});
    CGif89a3 c;
    Aim(c, 1, peer.port());
    c.conn.ErrCode = 77;
    LONG r = 5;
    c.SetConfig(1, 0, &r);
    EXPECT_EQ(r, result) << answer;
    EXPECT_EQ(c.conn.ErrCode.load(), result == -1 ? 77 : 15) << answer;
  }
}

// The block write builds its own POST (the block does not fit a request of
// the exchange): through the proxy it still takes the proxy form.
TEST_F(ConfigHttp, WriteThroughTheProxy) {
  ScriptedPeer proxy({Script().ReadRequest().Send("HTTP/1.0 204 No Content\r\n\r\n").Close()});
  CGif89a3 c;
  // The test has no listener for this port: it only has to appear in the request line, since the
  // connection goes to the proxy.
  Aim(c, 1, 8481);
  c.conn.ProxyFlag = 1;
  c.conn.ProxyServer.set("127.0.0.1");
  c.conn.ProxyPort = proxy.port();
  LONG r = 0;
  c.SetConfig(0, 0, &r);
  EXPECT_EQ(r, -1);
  // Waits until the peer has finished its script, so that the request read below is complete.
  ASSERT_TRUE(proxy.WaitFinished(1, 5000));
  std::string req = proxy.Received(0);
  EXPECT_EQ(
      req.substr(0, req.find("\r\n\r\n") + 4),
      "POST HTTP://127.0.0.1:8481/CONFIG.CGI HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\nHost: 127.0.0.1\r\n"
      "User-Agent: admin\r\nAuthorization: Basic YWRtaW46YWRtaW4=\r\nContent-Length: 8192\r\n\r\n");
  EXPECT_EQ(BodyOf(req).size(), 8192u);
}

TEST_F(ConfigHttp, OlderBlockReadConvertsAndWritesBack) {
  // In this layout the name is at 16 and the addresses are dotted text at 192 and 208. The
  // control's image holds the name at 44 and the addresses as four bytes each at 162 and 166, so
  // reading has to convert.
  std::vector<uint8_t> old(1856, 0);
  std::memcpy(&old[16], "old-cam", 7);
  std::memcpy(&old[192], "10.0.0.300", 10);
  std::memcpy(&old[208], "255.255.255.0", 13);
  old[1000] = 0x5C;  // a byte the control does not know: sent back as read
  ScriptedPeer peer({Script().ReadRequest().Send(Http200(old, 1856)).Close(),
                     Script().ReadRequest().Send("HTTP/1.0 204 No Content\r\n\r\n").Close()});
  CGif89a3 c;
  Aim(c, 2, peer.port());
  c.config.m_byConfig[165] = 0x42;  // fourth byte of SysIPAddress
  LONG r = 0;
  c.GetConfig(&r);
  EXPECT_EQ(r, -1);  // no checksum on the older block
  // 300 does not fit a byte, so the fourth byte keeps the 0x42 set before the read, which is 66.
  EXPECT_EQ(config::GetDotted(c.config.m_byConfig, 162), "10.0.0.66");
  EXPECT_EQ(config::GetDotted(c.config.m_byConfig, 166), "255.255.255.0");
  EXPECT_EQ(config::GetText(c.config.m_byConfig, 44, 32), "old-cam");

  com::Bstr ip(u"SysIPAddress");
  c.SetConfigValue(ip.get(), com::Variant::Str(u"127.7.7.9").get());
  c.SetConfig(0, 0, &r);
  EXPECT_EQ(r, -1);
  ASSERT_TRUE(peer.WaitFinished(2, 5000));
  std::string body = BodyOf(peer.Received(1));
  ASSERT_EQ(body.size(), 8192u);
  EXPECT_EQ(std::string(body.data() + 192), "127.7.7.9");
  EXPECT_EQ(uint8_t(body[1000]), 0x5C);
  EXPECT_EQ(std::string(body.data() + 16), "old-cam");
  // The older block is still sent as 8192 bytes, with zeros after its own 1856.
  for (size_t i = 1856; i < 8192; ++i) ASSERT_EQ(body[i], 0) << i;
}

TEST_F(ConfigHttp, UnsettledModeSendsNothing) {
  CGif89a3 c;
  // 99 stands for a mode that selects no path. Both calls return result 0, the read sets ErrCode
  // 12, and neither the web server nor the datagram responder sees a request.
  Aim(c, 99);
  LONG r = 5;
  c.GetConfig(&r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c.conn.ErrCode.load(), 12);
  c.SetConfig(0, 0, &r);
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(http_->requests().empty());
  EXPECT_TRUE(dgram_->Received().empty());
}

class ConfigDatagram : public SimCameraTest {};

TEST_F(ConfigDatagram, ReadsEightChunks) {
  CGif89a3 c;
  Aim(c, 0);
  LONG r = 0;
  c.GetConfig(&r);
  EXPECT_EQ(r, -1);
  // Here success sets ErrCode to -1, whereas a good HTTP read leaves it as it was.
  EXPECT_EQ(c.conn.ErrCode.load(), -1);
  std::vector<uint8_t> block = state_->ConfigBlock();
  EXPECT_TRUE(std::equal(c.config.m_byConfig.begin(), c.config.m_byConfig.end(), block.begin()));
  auto reqs = Datagrams(11);
  ASSERT_EQ(reqs.size(), 8u);
  for (uint16_t n = 0; n < 8; ++n) {
    // The chunk number is at byte 3 and the command, 11 for a read, at byte 5. The camera's MAC
    // and the host address set by Aim follow, and the last two bytes are zero for a read.
    const std::vector<uint8_t> expect = {0xFD, 0xFD, 0,    uint8_t(n), 0, 11, 0x00, 0x50, 0xC2,
                                         0x01, 0x02, 0x03, 127,        0, 0,  1,    0,    0};
    EXPECT_EQ(reqs[n].bytes, expect) << n;
  }
}

TEST_F(ConfigDatagram, WrongBlockChecksumKeepsTheCopy) {
  camsim::DatagramConfig::Faults f;
  f.bad_block_checksum = true;
  dconf_->SetFaults(f);
  CGif89a3 c;
  Aim(c, 0);
  LONG r = 5;
  c.GetConfig(&r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c.conn.ErrCode.load(), -1);  // left by the last chunk
  std::vector<uint8_t> block = state_->ConfigBlock();
  // The first two bytes are left out because the fault spoils the checksum there. The rest
  // matches, so the image was replaced although the result is 0.
  EXPECT_TRUE(std::equal(c.config.m_byConfig.begin() + 2, c.config.m_byConfig.end(), block.begin() + 2));
}

TEST_F(ConfigDatagram, AnswerFromAnotherCameraEndsAtOnce) {
  camsim::DatagramConfig::Faults f;
  f.wrong_mac.chunk = 2;
  dconf_->SetFaults(f);
  CGif89a3 c;
  Aim(c, 0);
  c.config.m_byConfig.fill(0xAB);
  LONG r = 5;
  // The time limit shows that the read gives up at the foreign answer instead of waiting out a
  // time-out or trying again.
  auto t0 = std::chrono::steady_clock::now();
  c.GetConfig(&r);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c.conn.ErrCode.load(), 0);
  EXPECT_EQ(Datagrams(11).size(), 3u);  // chunks 0, 1, 2; no retry of 2
  // Chunks 0 and 1 had arrived by then, yet the image is untouched: it is filled only after the
  // last chunk is in.
  EXPECT_EQ(c.config.m_byConfig[0], 0xAB);
}

TEST_F(ConfigDatagram, ChunkChecksumIsRetriedThenGivesSeventeen) {
  camsim::DatagramConfig::Faults f;
  f.bad_chunk_checksum = {4, 2};  // chunk 4 is spoiled twice, the third attempt is sound
  dconf_->SetFaults(f);
  CGif89a3 c;
  Aim(c, 0);
  LONG r = 5;
  c.GetConfig(&r);
  EXPECT_EQ(r, -1);
  // Eight chunks plus two repeats of chunk 4.
  EXPECT_EQ(Datagrams(11).size(), 10u);

  // Three spoiled answers use up the three tries for the chunk, so the read ends with 17.
  f.bad_chunk_checksum = {4, 3};
  dconf_->SetFaults(f);
  c.config.m_byConfig.fill(0xAB);
  c.GetConfig(&r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c.conn.ErrCode.load(), 17);
  EXPECT_EQ(c.config.m_byConfig[0], 0xAB);  // a read that ends early leaves the image
}

TEST_F(ConfigDatagram, WriteCarriesApplyFlagsInChunkSeven) {
  CGif89a3 c;
  Aim(c, 0);
  LONG r = 0;
  // The write sends the whole image, so it is read first; otherwise the camera would get this
  // session's blanks along with the new location.
  c.GetConfig(&r);
  ASSERT_EQ(r, -1);
  com::Bstr name(u"SysLocation");
  c.SetConfigValue(name.get(), com::Variant::Str(u"upstairs").get());
  c.conn.ErrCode = 77;
  // The second argument is cut to its low byte: 0x1234 travels as 0x34.
  c.SetConfig(2, 0x1234, &r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(c.conn.ErrCode.load(), -1);
  auto reqs = Datagrams(12);
  ASSERT_EQ(reqs.size(), 8u);
  for (size_t n = 0; n < 8; ++n) {
    // Eight chunks share the 8192 bytes, so 1024 of these belong to the block and 20 surround it.
    ASSERT_EQ(reqs[n].bytes.size(), 1044u);
    EXPECT_EQ(reqs[n].bytes[16], n == 7 ? 2 : 0) << n;
    EXPECT_EQ(reqs[n].bytes[17], n == 7 ? 0x34 : 0) << n;
  }
  EXPECT_EQ(dconf_->LastApplyBytes(), (std::array<uint8_t, 2>{2, 0x34}));
  EXPECT_EQ(state_->GetIdentity().location, "upstairs");

  // The second argument goes along with flag 2 but is sent as zero with flag 1. A flag of 5 is
  // sent as 0. back() is chunk 7, the last one sent and the one that carries the flags.
  c.SetConfig(1, 0x1234, &r);
  EXPECT_EQ(Datagrams(12).back().bytes[16], 1);
  EXPECT_EQ(Datagrams(12).back().bytes[17], 0);
  c.SetConfig(5, 0x1234, &r);
  EXPECT_EQ(Datagrams(12).back().bytes[16], 0);
}

TEST_F(ConfigDatagram, RefusedChunkThreeTimesGivesSixteen) {
  camsim::DatagramConfig::Faults f;
  f.refuse.chunk = 3;
  dconf_->SetFaults(f);
  CGif89a3 c;
  Aim(c, 0);
  LONG r = 0;
  c.SetConfig(0, 0, &r);
  // A failed datagram write returns the error code itself as the result, where a failed HTTP write
  // returns 0.
  EXPECT_EQ(r, 16);
  EXPECT_EQ(c.conn.ErrCode.load(), 16);
  // Chunks 4 to 7 are not sent once chunk 3 has used up its tries.
  EXPECT_EQ(Datagrams(12).size(), 3u + 3u);  // chunks 0-2 once, chunk 3 three times
}

TEST_F(ConfigDatagram, SilenceGivesFifteen) {
  camsim::DatagramCamera::Faults f;
  f.silent = true;
  dgram_->SetFaults(f);
  CGif89a3 c;
  Aim(c, 0);
  c.conn.m_nDatagramTimeout = 1;  // keep the test short: three 1-second waits
  LONG r = 0;
  c.SetConfig(0, 0, &r);
  EXPECT_EQ(r, 15);
  EXPECT_EQ(c.conn.ErrCode.load(), 15);
  c.GetConfig(&r);
  // The same silence is reported differently by the two calls: the write returns 15, the read
  // returns 0 and leaves the 15 in ErrCode.
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c.conn.ErrCode.load(), 15);
}

}  // namespace
}  // namespace configtest
