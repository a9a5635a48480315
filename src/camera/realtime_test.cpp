/*
 * Drives the real-time calls against a scripted camera and checks the bytes the camera received,
 * the values left in ClockIo, and ErrCode with the return value. The parsers and the login
 * response are tested alone first; the fixture tests then cover HTTP mode, where a script stands
 * for one exchange, and TCP mode, where one connection carries the greeting and several commands.
 * The fixture's session parts are passed by reference, so what one call stores is seen by the
 * next.
 */
#include "camera/realtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "camera/base64.h"
#include "camera/state_line.h"
#include "codec/login_response.h"
#include "support/scripted_peer.h"

namespace camera {
namespace {

using testsupport::Script;
using testsupport::ScriptedPeer;

// Matches the name and password that SetUp stores; change them together. kStateGet below is built
// from it and so must stay after it.
const std::string kAuth = "User-Agent: admin\r\nAuthorization: Basic " + Base64Encode("admin:1234") + "\r\n";
const std::string kStateGet = "GET /IOCONTROL.CGI HTTP/1.0\r\n" + kAuth + "\r\n";

std::string Ok(std::string body) { return "HTTP/1.0 200 OK\r\n\r\n" + body; }
// Plays one connection: reads a request, gives the answer and closes. HTTP mode connects anew for
// an exchange, so a query needs one of these and a switch with read-back two.
Script Answers(std::string answer) { return Script().ReadRequest().Send(std::move(answer)).Close(); }

// Starts in HTTP mode with no credential cached, so the first request encodes admin and 1234
// itself. Tests set TCPMode to 0 for the other route and call At so that the calls reach their
// peer.
class RealTime : public ::testing::Test {
 protected:
  void SetUp() override {
    cred.UserName.set("admin");
    cred.Password.set("1234");
    conn.m_sHostName.set("127.0.0.1");
    conn.TCPMode = 1;
    conn.Timeout = 1;
    conn.m_lConnectTimeout = 2;
    // Marker values the scripted answers do not use, so a field that must stay untouched can be
    // told from one that was written.
    io.IOIn1 = 7;
    io.IOIn2 = 8;
    io.EmailImage = 9;
  }
  RealTimeParts parts() { return {conn, cred, io, links}; }
  void At(const ScriptedPeer& peer) { conn.RemotePort = peer.port(); }

  session::Connection conn;
  session::Credentials cred;
  session::ClockIo io;
  session::Connections links;
};

// The time comes back with slashes and two-digit fields: 2004-1-2 3:4:5 becomes 2004/01/02
// 03:04:05. With the flag false ImageEmail is left unset even though the line has it.
TEST(StateLine, Parses) {
  auto s = ParseStateLine("Trigger1=1&Trigger2=0&ImageUpload=1&ImageEmail=0&CurrentTime=2004-11-05 09:07:03\r\n", true);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Trigger1, 1);
  EXPECT_EQ(s->ImageUpload, 1);
  EXPECT_EQ(s->ImageEmail, 0);
  EXPECT_EQ(StateTimeString(*s), "2004/11/05 09:07:03");
  // Not looked for: the upload value is read from "1&ImageEmail=0".
  auto n = ParseStateLine("Trigger1=0&Trigger2=1&ImageUpload=1&ImageEmail=0&CurrentTime=2004-1-2 3:4:5\r\n", false);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->ImageUpload, 1);
  EXPECT_FALSE(n->ImageEmail);
  EXPECT_EQ(StateTimeString(*n), "2004/01/02 03:04:05");

  const char* bad[] = {
      "Trigger2=0&ImageUpload=1&CurrentTime=2004-11-05 09:07:03\r\n",
      "Trigger1=1&ImageUpload=1&CurrentTime=2004-11-05 09:07:03\r\n",
      "Trigger1=1&Trigger2=0&ImageUpload=1\r\n",
      "Trigger1=1&Trigger2=0&ImageUpload=1&CurrentTime=2004-11-05 09:07\r\n",
      "Trigger1=1&Trigger2=0&ImageUpload=1&CurrentTime=2004-11-05 09:07:03",
  };
  for (const char* b : bad) EXPECT_FALSE(ParseStateLine(b, true)) << b;
  std::string long_value = "Trigger1=" + std::string(128, '1') + "&Trigger2=0&ImageUpload=1&CurrentTime=1-2-3 4:5:6\r\n";
  EXPECT_FALSE(ParseStateLine(long_value, true));
}

// Cut and damaged lines, in every split: the parser only ever refuses or
// parses, never reads outside the text (the sanitizer build checks).
TEST(StateLine, DamagedLinesAreRefusedOrParsed) {
  const std::string good = "Trigger1=1&Trigger2=0&ImageUpload=1&ImageEmail=0&CurrentTime=2004-11-05 09:07:03\r\n";
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  // The longest cut still lacks the final line feed, so none of these may parse.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    std::string_view part(good.data(), cut);
    EXPECT_FALSE(ParseStateLine(part, true)) << cut;  // the end "\r\n" is missing
  }
  // Three bytes are overwritten per round, possibly the same one twice, and the ImageEmail flag
  // alternates. Some lines may still parse; those must give a time text.
  for (int i = 0; i < 2000; ++i) {
    std::string line = good;
    for (int k = 0; k < 3; ++k) line[next() % line.size()] = static_cast<char>(next() >> 8);
    auto s = ParseStateLine(line, (i & 1) != 0);
    if (s) {
      EXPECT_FALSE(StateTimeString(*s).empty());
    }
  }
}

// Byte 0 has the selector bit in both halves, so all of byte 40 is applied: 0x11 ^ 0xAB = 0xBA. In
// byte 1 neither half has it, so 0x22 stays unchanged despite the 0xFF in byte 41.
TEST(LoginResponse, SelectorBitPicksTheHalvesToMask) {
  LoginChallenge ch{};
  ch[0] = 0x11;  // both halves carry the selector bit after the first XOR
  ch[40] = 0xAB;
  ch[1] = 0x22;  // neither half does
  ch[41] = 0xFF;
  auto out = ComputeLoginResponse(CredentialBlock{}, ch);
  EXPECT_EQ(out[0], 0xBA);
  EXPECT_EQ(out[1], 0x22);
  EXPECT_EQ(out[2], 0x00);
  auto block = MakeCredentialBlock("abcdefghijklmnop", "0123456789");
  EXPECT_EQ(std::string(block.begin(), block.end()), "abcdefghijkl01234567");
}

TEST_F(RealTime, HttpStateLineWithAndWithoutImageEmail) {
  ScriptedPeer peer({
      Answers(Ok("Trigger1=1&Trigger2=0&ImageUpload=1&ImageEmail=1&CurrentTime=2004-11-05 09:07:03\r\n")),
      Answers(Ok("Trigger1=0&Trigger2=1&ImageUpload=0&CurrentTime=2005-01-02 03:04:05\r\n")),
  });
  At(peer);
  EXPECT_EQ(GetRealTimeData(parts()), -1);
  EXPECT_EQ(peer.Received(0), kStateGet);
  EXPECT_EQ(io.IOOut1.load(), 1);
  EXPECT_EQ(io.IOOut2.load(), 0);
  EXPECT_EQ(io.ImageUpload.load(), 1);
  EXPECT_EQ(io.EmailImage.load(), 1);
  EXPECT_EQ(io.Date.load(), 5);
  EXPECT_EQ(io.Day.load(), 5);
  EXPECT_EQ(io.Year.load(), 2004);
  EXPECT_EQ(io.TimeString.get(), "2004/11/05 09:07:03");
  EXPECT_EQ(io.IOIn1.load(), 7);  // the HTTP state line carries no inputs
  EXPECT_EQ(io.IOIn2.load(), 8);

  EXPECT_EQ(GetRealTimeData(parts()), -1);
  EXPECT_EQ(io.IOOut2.load(), 1);
  EXPECT_EQ(io.ImageUpload.load(), 0);
  EXPECT_EQ(io.EmailImage.load(), 1);  // no key: unchanged
  EXPECT_EQ(io.TimeString.get(), "2005/01/02 03:04:05");
}

TEST_F(RealTime, HttpBadAnswersChangeNothing) {
  // The dates are 1-2-3, which keeps "200" out of the state lines and leaves it to the status
  // line. The last answer begins with a zero byte, so its length is given: 2 + 19 + 10 = 31.
  struct Case { const char* name; std::string answer; } cases[] = {
      {"no header end", "HTTP/1.0 200 OK\r\nTrigger1=1&Trigger2=0&ImageUpload=1&CurrentTime=1-2-3 4:5:6\r\n"},
      {"no 200", "HTTP/1.0 401 Unauthorized\r\n\r\nTrigger1=1&Trigger2=0&ImageUpload=1&CurrentTime=1-2-3 4:5:6\r\n"},
      {"no state line", Ok("hello")},
      {"missing key", Ok("Trigger1=1&ImageUpload=1&CurrentTime=1-2-3 4:5:6\r\n")},
      {"value too long", Ok("Trigger1=1&Trigger2=" + std::string(300, '0') + "&ImageUpload=1&CurrentTime=1-2-3 4:5:6\r\n")},
      {"more than the buffer", Ok("Trigger1=1&Trigger2=" + std::string(5000, '0'))},
      {"binary", std::string("\x00\x01HTTP/1.0 200 OK\r\n\r\nTrigger1=1", 31)},
  };
  for (const auto& c : cases) {
    ScriptedPeer peer({Answers(c.answer)});
    At(peer);
    conn.ErrCode = 0;
    EXPECT_EQ(GetRealTimeData(parts()), 0) << c.name;
    EXPECT_EQ(conn.ErrCode.load(), 15) << c.name;
    EXPECT_EQ(io.IOOut1.load(), 0) << c.name;
  }
  ScriptedPeer silent({Script().ReadRequest().Close()});
  At(silent);
  EXPECT_EQ(GetRealTimeData(parts()), 0);
  EXPECT_EQ(conn.ErrCode.load(), 15);
  conn.RemotePort = testsupport::UnusedPort();
  EXPECT_EQ(GetRealTimeData(parts()), 0);
  EXPECT_EQ(conn.ErrCode.load(), 12);
}

// The body is 48 characters and two line ends, 52 bytes. It carries the stored values for the
// three switches that are not being set, which is why they are given first.
TEST_F(RealTime, HttpSwitchPostsTheBodyAndReadsBack) {
  io.IOOut2 = 0;
  io.ImageUpload = 1;
  io.EmailImage = 0;
  ScriptedPeer peer({
      Answers("HTTP/1.0 204 No Content\r\n\r\n"),
      Answers(Ok("Trigger1=1&Trigger2=0&ImageUpload=1&ImageEmail=1&CurrentTime=2004-11-05 09:07:03\r\n")),
  });
  At(peer);
  EXPECT_TRUE(Switch(parts(), SwitchItem::kIOOut1, 1));
  EXPECT_EQ(peer.Received(0), "POST /IOCONTROL.CGI HTTP/1.0\r\n" + kAuth +
                                  "Content-Length: 52\r\n\r\n"
                                  "Trigger1=1&Trigger2=0&ImageUpload=1&ImageEmail=0\r\n\r\n");
  EXPECT_EQ(peer.Received(1), kStateGet);
  EXPECT_EQ(io.IOOut1.load(), 1);
  EXPECT_EQ(io.ImageUpload.load(), 1);
  EXPECT_EQ(io.EmailImage.load(), 0);  // IOOut1's read-back does not look for the key
  EXPECT_EQ(io.TimeString.get(), "2004/11/05 09:07:03");
  EXPECT_EQ(conn.ErrCode.load(), 0);   // a read-back keeps ErrCode

  ScriptedPeer second({
      Answers("HTTP/1.0 204 No Content\r\n\r\n"),
      Answers(Ok("Trigger1=1&Trigger2=1&ImageUpload=0&ImageEmail=1&CurrentTime=2004-11-05 09:07:03\r\n")),
  });
  At(second);
  EXPECT_TRUE(Switch(parts(), SwitchItem::kIOOut2, 1));
  EXPECT_EQ(io.IOOut2.load(), 1);
  EXPECT_EQ(io.EmailImage.load(), 1);  // the others' read-back does
}

// The connections column tells how far a switch got: 1 means it ended with the POST, 2 that the
// read-back was tried. An err of 0 means ErrCode was left as the test reset it, and -1 is the
// success code that a "204" in the read-back sets.
TEST_F(RealTime, HttpSwitchOutcomes) {
  struct Case {
    const char* name;
    std::vector<Script> camera;
    int32_t err;
    size_t connections;
  } cases[] = {
      {"POST answered 200 without 204", {Answers(Ok(""))}, 15, 1},
      {"POST answer without header end", {Answers("HTTP/1.0 204")}, 0, 1},
      {"read-back with 200 and 204", {Answers("HTTP/1.0 204 No Content\r\n\r\n"), Answers("HTTP/1.0 200 OK\r\nX: 204\r\n\r\nTrigger1=1&Trigger2=1&ImageUpload=1&CurrentTime=1-2-3 4:5:6\r\n")}, -1, 2},
      {"read-back without state", {Answers("HTTP/1.0 204 No Content\r\n\r\n"), Answers(Ok("none"))}, 15, 2},
      {"read-back without 200", {Answers("HTTP/1.0 204 No Content\r\n\r\n"), Answers("HTTP/1.0 500 Oops\r\n\r\n")}, 15, 2},
      {"read-back silent", {Answers("HTTP/1.0 204 No Content\r\n\r\n"), Script().ReadRequest().Close()}, 15, 2},
  };
  for (auto& c : cases) {
    ScriptedPeer peer(c.camera);
    At(peer);
    conn.ErrCode = 0;
    io.IOOut1 = 0;
    EXPECT_TRUE(Switch(parts(), SwitchItem::kImageUpload, 1)) << c.name;
    EXPECT_EQ(conn.ErrCode.load(), c.err) << c.name;
    EXPECT_EQ(io.IOOut1.load(), 0) << c.name;       // nothing parsed
    EXPECT_EQ(io.ImageUpload.load(), 0) << c.name;  // changes only through a read-back
    EXPECT_TRUE(peer.WaitFinished(c.connections, 2000));
    EXPECT_EQ(peer.connections(), c.connections) << c.name;
  }
}

// The idle limit of both receives of a switch, against a camera that answers
// and keeps the connection open: 100 ms for IOOut2, Timeout x 100 ms for the
// others (1 s here).
TEST_F(RealTime, HttpSwitchIdleLimits) {
  // Timeout counts 100 ms steps in a switch, so 10 gives an idle limit of 1 s. The POST and the
  // read-back both wait it out, hence at least 2000 ms for IOOut1; IOOut2 waits 100 ms twice plus
  // the pause of 100 ms between the two, well below 900.
  conn.Timeout = 10;
  struct Case {
    SwitchItem item;
    int64_t min_ms, max_ms;
  } cases[] = {{SwitchItem::kIOOut2, 0, 900}, {SwitchItem::kIOOut1, 2000, 6000}};
  for (const auto& c : cases) {
    // StayOpen matters: a camera that closed would end the receive itself and hide the idle limit.
    ScriptedPeer peer({
        Script().ReadRequest().Send("HTTP/1.0 204 No Content\r\n\r\n").StayOpen(),
        Script().ReadRequest().Send(Ok("Trigger1=1&Trigger2=1&ImageUpload=0&CurrentTime=1-2-3 4:5:6\r\n")).StayOpen(),
    });
    At(peer);
    io.IOOut2 = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Switch(parts(), c.item, 1));
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(took.count(), c.min_ms) << int(c.item);
    EXPECT_LT(took.count(), c.max_ms) << int(c.item);
    EXPECT_EQ(io.IOOut2.load(), 1) << int(c.item);  // read back
  }
}

// The first answer lacks "204", so the call returns 0 and sets 15, yet the new value is stored.
// The second body proves it by carrying ImageEmail=1. Two connections for two calls show that no
// state is read back.
TEST_F(RealTime, SetAlarmActionStoresWithoutReadBack) {
  ScriptedPeer peer({Answers(Ok("")), Answers("HTTP/1.0 204 No Content\r\n\r\n")});
  At(peer);
  EXPECT_EQ(SetAlarmAction(parts(), SwitchItem::kEmailImage, 1), 0);
  EXPECT_EQ(conn.ErrCode.load(), 15);
  EXPECT_EQ(io.EmailImage.load(), 1);
  conn.ErrCode = 0;
  EXPECT_EQ(SetAlarmAction(parts(), SwitchItem::kImageUpload, 1), -1);
  EXPECT_EQ(io.ImageUpload.load(), 1);
  EXPECT_EQ(conn.ErrCode.load(), 0);
  EXPECT_EQ(peer.connections(), 2u);
  EXPECT_NE(peer.Received(1).find("Trigger1=0&Trigger2=0&ImageUpload=1&ImageEmail=1\r\n\r\n"), std::string::npos);
}

TEST_F(RealTime, AlarmActionsDoNothingInTcpMode) {
  ScriptedPeer peer({});
  At(peer);
  conn.TCPMode = 0;
  EXPECT_TRUE(Switch(parts(), SwitchItem::kImageUpload, 1));
  EXPECT_TRUE(Switch(parts(), SwitchItem::kEmailImage, 1));
  EXPECT_EQ(SetAlarmAction(parts(), SwitchItem::kImageUpload, 1), 0);
  EXPECT_EQ(SetAlarmAction(parts(), SwitchItem::kEmailImage, 1), 0);
  EXPECT_EQ(peer.connections(), 0u);
  EXPECT_EQ(io.ImageUpload.load(), 0);
}

// TCP mode --------------------------------------------------------------

std::string Granted() { return "0200" + std::string(126, 'g'); }

// Lays out a 70-byte record by offset: inputs at 4 and 5, outputs at 8 and 9, numbers from 12, the
// time text from 26.
std::string Record() {
  std::string r(70, '\0');
  r[4] = '\xFF';  // IOIn1 -1
  r[5] = 1;
  r[8] = 1;
  r[9] = 0;
  // Two bytes, low one first: 2004 is 0x07D4 and is stored as D4 07.
  auto u16 = [&](size_t off, int v) { r[off] = static_cast<char>(v & 0xFF); r[off + 1] = static_cast<char>(v >> 8); };
  u16(12, 3); u16(14, 7); u16(16, 9); u16(18, 5); u16(20, 11); u16(22, 5); u16(24, 2004);
  // The 19 characters end at offset 44 and the zero bytes after them terminate the text.
  r.replace(26, 19, "2004/11/05 09:07:03");
  return r;
}

TEST_F(RealTime, TcpQueryKeepsTheConnection) {
  conn.TCPMode = 0;
  ScriptedPeer peer({Script().Send(Granted()).Read(4).Send(Record()).Read(4).Send(Record()).StayOpen()});
  At(peer);
  EXPECT_FALSE(IsRealTimeDataConnected(links));
  EXPECT_EQ(GetRealTimeData(parts()), -1);
  EXPECT_EQ(io.IOIn1.load(), -1);
  EXPECT_EQ(io.IOIn2.load(), 1);
  EXPECT_EQ(io.IOOut1.load(), 1);
  EXPECT_EQ(io.Second.load(), 3);
  EXPECT_EQ(io.Minute.load(), 7);
  EXPECT_EQ(io.Hour.load(), 9);
  EXPECT_EQ(io.Month.load(), 11);
  EXPECT_EQ(io.Year.load(), 2004);
  EXPECT_EQ(io.TimeString.get(), "2004/11/05 09:07:03");
  EXPECT_TRUE(IsRealTimeDataConnected(links));
  EXPECT_EQ(GetRealTimeData(parts()), -1);  // no second greeting
  EXPECT_EQ(peer.connections(), 1u);
  EXPECT_EQ(peer.Received(0), "01110111");
}

TEST_F(RealTime, TcpGreetings) {
  conn.TCPMode = 0;
  LoginChallenge challenge;
  for (size_t i = 0; i < challenge.size(); ++i) challenge[i] = static_cast<uint8_t>(i * 7 + 3);
  // The expected answer is computed with ComputeLoginResponse, whose own result is checked above.
  // Here the framing counts: 4 code bytes and 20 answer bytes make the 24 the camera reads.
  auto answer = ComputeLoginResponse(MakeCredentialBlock("admin", "1234"), challenge);
  std::string challenge_text(challenge.begin(), challenge.end());
  std::string key = Base64Encode("admin:1234");
  // The key is zero-filled to 260 bytes; with the 4-byte code that makes the 264 the camera reads.
  std::string key_field = key + std::string(260 - key.size(), '\0');
  struct Case {
    const char* name;
    int32_t auth_type;
    Script camera;
    std::string expected;  // what the camera received
    int32_t pval;
    bool left_open;
  } cases[] = {
      {"0501 passed over", 0, Script().Send("0501" + std::string(30, 'p')).Read(4).Send(Record()).StayOpen(), "0111", -1, true},
      {"refused greeting", 0, Script().Send("0999" + std::string(126, 'x')).StayOpen(), "", 0, false},
      {"challenge answered", 0,
       Script().Send("0301" + challenge_text + std::string(46, 'c')).Read(24).Send(Granted()).Read(4).Send(Record()).StayOpen(),
       "0001" + std::string(answer.begin(), answer.end()) + "0111", -1, true},
      {"challenge answer refused", 0,
       Script().Send("0301" + challenge_text + std::string(46, 'c')).Read(24).Send("0401").StayOpen(),
       "0001" + std::string(answer.begin(), answer.end()), 0, true},
      {"key sent", 1, Script().Send("0301" + std::string(126, 'k')).Read(264).Send(Granted()).Read(4).Send(Record()).StayOpen(),
       "0003" + key_field + "0111", -1, true},
      {"key refused", 1, Script().Send("0301" + std::string(126, 'k')).Read(264).Send("0401").StayOpen(), "0003" + key_field, 0, false},
      {"other method goes on", 5, Script().Send("0301").Read(4).Send(Record()).StayOpen(), "0111", -1, true},
  };
  for (auto& c : cases) {
    session::Connections fresh;
    cred.AuthType = c.auth_type;
    cred.DeviceSerialNo.set(key);
    ScriptedPeer peer({c.camera});
    At(peer);
    EXPECT_EQ(GetRealTimeData({conn, cred, io, fresh}), c.pval) << c.name;
    EXPECT_EQ(IsRealTimeDataConnected(fresh), c.left_open) << c.name;
    // Closed before the wait because the scripts end in StayOpen; what the camera received is
    // compared once it has finished.
    fresh.realtime.Close();
    ASSERT_TRUE(peer.WaitFinished(1, 3000)) << c.name;
    EXPECT_EQ(peer.Received(0), c.expected) << c.name;
  }
}

// Three switches share one connection and one greeting. The 30 bytes after 0210 and 0502 must be
// read to the end, or the next command would take them for its answer code.
TEST_F(RealTime, TcpOutputSwitch) {
  conn.TCPMode = 0;
  ScriptedPeer peer({Script().Send(Granted()).Read(6).Send("0210" + std::string(30, 'o'))
                         .Read(6).Send("0502" + std::string(30, 'n')).Read(6).Send("0777").StayOpen()});
  At(peer);
  EXPECT_TRUE(Switch(parts(), SwitchItem::kIOOut1, 1));
  EXPECT_EQ(io.IOOut1.load(), 1);
  EXPECT_FALSE(Switch(parts(), SwitchItem::kIOOut2, 1));
  EXPECT_EQ(io.IOOut2.load(), 0);
  EXPECT_FALSE(Switch(parts(), SwitchItem::kIOOut2, 0x101));
  // The literal is split so that the digits of the next command are not read as part of the hex
  // escape before them. Three commands of 6 bytes make 18.
  EXPECT_EQ(peer.Received(0), std::string("0002\x01\x01" "0002\x02\x01" "0002\x02\x01", 18));

  session::Connections none;
  conn.RemotePort = testsupport::UnusedPort();
  EXPECT_FALSE(Switch({conn, cred, io, none}, SwitchItem::kIOOut1, 0));
  EXPECT_EQ(GetRealTimeData({conn, cred, io, none}), 0);
}

// No peer is needed: the wait for a settled mode gives up on 99 and the query ends before a route
// is chosen.
TEST_F(RealTime, UnsettledModeFailsAsConnectFailed) {
  conn.TCPMode = 99;
  EXPECT_EQ(GetRealTimeData(parts()), 0);
  EXPECT_EQ(conn.ErrCode.load(), 12);
}

}  // namespace
}  // namespace camera
