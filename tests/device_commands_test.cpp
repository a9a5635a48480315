// The device commands through the members, in both routes, against the
// simulated camera and against scripted peers for the answers it never gives.
#include "camera/device_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "codec/login_response.h"
#include "config_test_fixture.h"
#include "support/scripted_peer.h"

namespace configtest {
namespace {

using testsupport::Script;
using testsupport::ScriptedPeer;
using Clock = std::chrono::steady_clock;

// Builds the exact bytes a request must have. A null body ends the header with a blank line and no
// Content-Length, as the GET commands send it. An empty string still adds "Content-Length: 0",
// which is what Reset posts, so nullptr and "" are not interchangeable here.
std::string Request(const char* line, const char* body = nullptr) {
  std::string s = std::string(line) + "\r\nUser-Agent: admin\r\nAuthorization: Basic YWRtaW46YWRtaW4=\r\n";
  if (body)
    s += "Content-Length: " + std::to_string(std::strlen(body)) + "\r\n\r\n" + body;
  else
    s += "\r\n";
  return s;
}

class DeviceHttp : public SimCameraTest {};

TEST_F(DeviceHttp, ResetAndFactoryResetPostAndWantA204) {
  CGif89a3 c;
  Aim(c, 1);
  // 77 is a marker. It must still be there after both calls, because a successful command on the
  // HTTP route leaves ErrCode alone. The datagram route differs: Reset writes -1 there on success.
  c.conn.ErrCode = 77;
  LONG r = 0;
  c.Reset(&r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(c.conn.ErrCode.load(), 77);
  c.FactoryReset(&r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(state_->FactoryResetCount(), 1u);
  auto reqs = http_->requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].bytes, Request("POST /IOCONTROL.CGI?CGIQUaere=Reset HTTP/1.0", ""));
  EXPECT_EQ(reqs[1].target, "/IOCONTROL.CGI?CGIQUaere=Factory");
  EXPECT_TRUE(dgram_->Received().empty());

  // A complete and well-formed 200 answer still counts as a bad answer for Reset. Only the 204 of
  // the simulated camera gave -1 above.
  ScriptedPeer peer({Script().ReadRequest().Send("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n").Close()});
  Aim(c, 1, peer.port());
  c.Reset(&r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c.conn.ErrCode.load(), 15);
}

TEST_F(DeviceHttp, SetTimeAndImageBodies) {
  CGif89a3 c;
  Aim(c, 1);
  LONG r = 0;
  // The arguments run second, minute, hour, date, month, day, year, so 5, 4, 3, 2, 1, 0, 2004
  // becomes 2004-1-2 and 3:4:5. The sixth value does not appear in the HTTP body at all.
  c.SetTime(5, 4, 3, 2, 1, 0, 2004, &r);
  EXPECT_EQ(r, -1);
  c.SetImageConfig(0, 0, 0, 0, 0, 0, 0, &r);
  EXPECT_EQ(r, -1);
  auto reqs = http_->requests();
  ASSERT_EQ(reqs.size(), 2u);
  const char* time_body = "Date_manual=2004-1-2&Time_manual=3:4:5 \r\n\r\n";
  // Guards the expected text itself, since Request takes Content-Length from it. The count
  // includes the space and both line ends after the last value, so trimming that tail would change
  // the header too.
  ASSERT_EQ(std::strlen(time_body), 43u);
  EXPECT_EQ(reqs[0].bytes, Request("POST /IOCONTROL.CGI?CGIQUaere=Datetime HTTP/1.0", time_body));
  const char* image_body =
      "Video_Mode=0&Compress=0&Frame_Rate=0&Bright_cntl=0&Contrast_cntl=0&Hue_cntl=0&Light_Freq=0 \r\n\r\n";
  ASSERT_EQ(std::strlen(image_body), 95u);
  EXPECT_EQ(reqs[1].bytes, Request("POST /IOCONTROL.CGI?CGIQUaere=Image HTTP/1.0", image_body));
  EXPECT_EQ(state_->Now().year, 2004);
  EXPECT_EQ(state_->Image(), (camsim::ImageSettings{0, 0, 0, 0, 0, 0, 0}));
}

TEST(DeviceBodies, ImageBodyIsCutToItsBuffer) {
  // Every value here prints as 6 characters instead of the 1 of an all-zero body. That body has 95
  // characters, so this one would need 95 + 7 x 5 = 130, and the last 3 are lost at 127. The cut
  // falls in the tail, while the start stays intact.
  camera::ImageSettings low{-10000, -10000, -10000, -10000, -10000, -32768, -32768};
  std::string body = camera::ImageConfigBody(low);
  EXPECT_EQ(body.size(), 127u);
  EXPECT_EQ(body.substr(0, 18), "Video_Mode=-10000&");
  camera::ImageSettings some{1, 2, 3, -4, 5, 6, 7};
  EXPECT_EQ(
      camera::ImageConfigBody(some),
      "Video_Mode=1&Compress=2&Frame_Rate=3&Bright_cntl=-4&Contrast_cntl=5&Hue_cntl=6&Light_Freq=7 \r\n\r\n");
  // Numbers are printed as they come, without range check or zero padding: second -1 stays -1 and
  // year 4 stays 4.
  EXPECT_EQ(camera::SetTimeBody({-1, 0, 0, 1, 1, 0, 4}), "Date_manual=4-1-1&Time_manual=0:0:-1 \r\n\r\n");
}

TEST(DeviceBodies, DatetimeAnswerParse) {
  camera::CameraTime t{};
  ASSERT_TRUE(camera::ParseDatetimeAnswer(
      "HTTP/1.0 200 OK\r\n\r\nDate_manual=2004-11-25&Time_manual=13:05:09\r\n", &t));
  EXPECT_EQ(t.year, 2004);
  EXPECT_EQ(t.month, 11);
  EXPECT_EQ(t.date, 25);
  // The text carries no separate value for day, so the parser fills it with the date. The datagram
  // form does have its own number for it.
  EXPECT_EQ(t.day, 25);
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 5);
  EXPECT_EQ(t.second, 9);
  // Each text lacks one thing the parser needs: the date mark, the rest of the date, the time
  // mark, the seconds. The last differs from the accepted text only in the missing line end, so a
  // cut-off answer is refused even when all six numbers seem to be there.
  for (const char* broken :
       {"no date here", "Date_manual=2004", "Date_manual=2004-11-25 13:05:09\r\n",
        "Date_manual=2004-11-25&Time_manual=13:05", "Date_manual=2004-11-25&Time_manual=13:05:09"}) {
    // Filled with ones so that a write on the failing path shows; a refused text must not change
    // the year the caller already holds.
    camera::CameraTime keep{1, 1, 1, 1, 1, 1, 1};
    EXPECT_FALSE(camera::ParseDatetimeAnswer(broken, &keep)) << broken;
    EXPECT_EQ(keep.year, 1) << broken;
  }
}

TEST_F(DeviceHttp, GetTime) {
  camsim::DateTime dt;
  dt.year = 2005, dt.month = 6, dt.date = 7, dt.hour = 8, dt.minute = 9, dt.second = 10;
  state_->SetClock(dt);
  CGif89a3 c;
  Aim(c, 1);
  SHORT s = 0, mi = 0, h = 0, d = 0, mo = 0, day = 0, y = 0;
  LONG r = 0;
  c.GetTime(&s, &mi, &h, &d, &mo, &day, &y, &r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(y, 2005);
  EXPECT_EQ(mo, 6);
  EXPECT_EQ(d, 7);
  EXPECT_EQ(day, 7);
  EXPECT_EQ(h, 8);
  EXPECT_EQ(mi, 9);
  // A lower bound only, which leaves room for the clock to move on between SetClock and the
  // answer.
  EXPECT_GE(s, 10);
  EXPECT_EQ(http_->requests().at(0).bytes, Request("GET /IOCONTROL.CGI?CGIQUaere=Datetime HTTP/1.0"));

  // A time without a date is refused as a whole. The year set to 1234 below must survive, so
  // callers keep their old values when pVal is 0.
  ScriptedPeer peer({Script().ReadRequest().Send("HTTP/1.0 200 OK\r\n\r\nTime_manual=1:2:3\r\n").Close()});
  Aim(c, 1, peer.port());
  y = 1234;
  c.GetTime(&s, &mi, &h, &d, &mo, &day, &y, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c.conn.ErrCode.load(), 15);
  EXPECT_EQ(y, 1234);

  // The status is not looked at: the date text alone decides.
  ScriptedPeer odd({Script()
                        .ReadRequest()
                        .Send("HTTP/1.0 500 Oops\r\n\r\nDate_manual=1999-3-4&Time_manual=5:6:7\r\n")
                        .Close()});
  Aim(c, 1, odd.port());
  c.GetTime(&s, &mi, &h, &d, &mo, &day, &y, &r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(y, 1999);
  EXPECT_EQ(s, 7);
}

// The idle limit of the answer, against a camera that answers and keeps the
// connection open: SetImageConfig waits Timeout x 100 ms, the others
// Timeout seconds.
TEST(DeviceHttpIdle, SetImageConfigWaitsATenthOfTheOthers) {
  using Call = void (*)(CGif89a3&);
  // The bounds follow from Timeout = 3. SetImageConfig should wait 3 x 100 = 300 ms, and 1500
  // leaves room for a slow machine while staying well below 3 s. SetTime should wait 3000 ms, with
  // 100 ms of slack at the lower end.
  struct Case {
    const char* name;
    Call call;
    int64_t min_ms, max_ms;
  } cases[] = {
      {"SetImageConfig",
       [](CGif89a3& c) {
         LONG r = 0;
         c.SetImageConfig(0, 0, 0, 0, 0, 0, 0, &r);
         EXPECT_EQ(r, -1);
       },
       0, 1500},
      {"SetTime",
       [](CGif89a3& c) {
         LONG r = 0;
         c.SetTime(1, 1, 1, 1, 1, 1, 2004, &r);
         EXPECT_EQ(r, -1);
       },
       2900, 6000},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // The header is complete but has no Content-Length and the peer never closes, so the client
    // cannot tell that the answer is over. It reads until the idle limit and then accepts what it
    // has, which is why both calls still give -1.
    ScriptedPeer peer({Script().ReadRequest().Send("HTTP/1.0 204 No Content\r\n\r\n").StayOpen()});
    CGif89a3 c;
    c.conn.m_sHostName.set("127.0.0.1");
    c.conn.ProxyFlag = 0;
    c.conn.TCPMode = 1;
    c.conn.Timeout = 3;
    c.conn.RemotePort = peer.port();
    auto start = Clock::now();
    k.call(c);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_GE(took, k.min_ms);
    EXPECT_LT(took, k.max_ms);
  }
}

TEST_F(DeviceHttp, IsRequireAuthenticationByStatus) {
  // 401 and 200 both give 2 and 404 gives 3. All three are valid answers, so ErrCode keeps its
  // marker 77.
  for (auto [answer, want] : {std::pair{"HTTP/1.0 401 Unauthorized\r\n\r\n", 2},
                              {"HTTP/1.0 200 OK\r\n\r\n", 2},
                              {"HTTP/1.0 404 Not Found\r\n\r\n", 3}}) {
    ScriptedPeer peer({Script().ReadRequest().Send(answer).Close()});
    CGif89a3 c;
    Aim(c, 1, peer.port());
    c.conn.ErrCode = 77;
    LONG r = 0;
    c.get_IsRequireAuthentication(&r);
    EXPECT_EQ(r, want) << answer;
    EXPECT_EQ(c.conn.ErrCode.load(), 77);
    EXPECT_EQ(c.conn.m_wDatagramSeq.load(), 1);  // the frame was built before the route choice
  }
}

TEST_F(DeviceHttp, CheckPasswordStoresTheNamesAndUsesTheCache) {
  CGif89a3 c;
  Aim(c, 1);
  LONG r = 0;
  com::Bstr user(u"admin"), good(u"admin"), bad(u"wrong");
  c.CheckPassword(user.get(), good.get(), &r);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(http_->requests().back().bytes, Request("GET /IOCONTROL.CGI HTTP/1.0"));

  // Emptied so that the next check uses the password passed to it. The call after that leaves the
  // field alone and therefore runs on the cached credential.
  c.cred.DeviceSerialNo.clear();
  c.CheckPassword(user.get(), bad.get(), &r);
  // On the HTTP route a wrong password looks like any bad answer, 0 with ErrCode 15. The datagram
  // route tells it apart: there the result is 2 and ErrCode is -1.
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c.conn.ErrCode.load(), 15);
  EXPECT_EQ(c.cred.Password.get(), "wrong");  // kept although the check failed
  // With the (wrong) credential now cached, a right password is not what is sent.
  c.CheckPassword(user.get(), good.get(), &r);
  EXPECT_EQ(r, 0);
  // Null strings are accepted and stored as empty ones, replacing the name kept from the earlier
  // calls.
  c.CheckPassword(nullptr, nullptr, &r);
  EXPECT_EQ(c.cred.UserName.get(), "");
}

// The failure cells of the HTTP route, the same for every command: no
// connection (12), no answer or no header end (15), pVal 0.
TEST(DeviceHttpFailures, EveryCommand) {
  using Call = LONG (*)(CGif89a3&);
  const std::pair<const char*, Call> commands[] = {
      {"Reset",
       [](CGif89a3& c) {
         // Each command starts from 9, so the expected 0 must have been written by the command and
         // cannot be left over.
         LONG r = 9;
         c.Reset(&r);
         return r;
       }},
      {"FactoryReset",
       [](CGif89a3& c) {
         LONG r = 9;
         c.FactoryReset(&r);
         return r;
       }},
      {"SetImageConfig",
       [](CGif89a3& c) {
         LONG r = 9;
         c.SetImageConfig(1, 1, 1, 1, 1, 1, 1, &r);
         return r;
       }},
      {"SetTime",
       [](CGif89a3& c) {
         LONG r = 9;
         c.SetTime(1, 1, 1, 1, 1, 1, 2004, &r);
         return r;
       }},
      {"GetTime",
       [](CGif89a3& c) {
         LONG r = 9;
         SHORT x[7];
         c.GetTime(x, x + 1, x + 2, x + 3, x + 4, x + 5, x + 6, &r);
         return r;
       }},
      {"IsRequireAuthentication",
       [](CGif89a3& c) {
         LONG r = 9;
         c.get_IsRequireAuthentication(&r);
         return r;
       }},
      {"CheckPassword",
       [](CGif89a3& c) {
         LONG r = 9;
         c.CheckPassword(nullptr, nullptr, &r);
         return r;
       }},
  };
  const uint16_t closed_port = testsupport::UnusedPort();
  for (const auto& [name, call] : commands) {
    SCOPED_TRACE(name);
    CGif89a3 c;
    c.conn.m_sHostName.set("127.0.0.1");
    c.conn.ProxyFlag = 0;
    c.conn.TCPMode = 1;
    c.conn.Timeout = 1;
    c.conn.RemotePort = closed_port;
    EXPECT_EQ(call(c), 0);
    EXPECT_EQ(c.conn.ErrCode.load(), 12);

    // The connection is made and the request read, then the peer closes without a byte. That is 15
    // and not 12: 12 is kept for a connection that never came about.
    ScriptedPeer silent({Script().ReadRequest().Close()});
    c.conn.RemotePort = silent.port();
    c.conn.ErrCode = 77;
    EXPECT_EQ(call(c), 0);
    EXPECT_EQ(c.conn.ErrCode.load(), 15);

    // One line end is sent but not the blank line that closes the header. Even a 204, which Reset
    // would accept, does not count until the header end has arrived.
    ScriptedPeer no_end({Script().ReadRequest().Send("HTTP/1.0 204 No Content\r\n").Close()});
    c.conn.RemotePort = no_end.port();
    // The same object runs through all three failures, so the marker is set again; otherwise the
    // 15 of the previous step would satisfy the check below.
    c.conn.ErrCode = 77;
    EXPECT_EQ(call(c), 0);
    EXPECT_EQ(c.conn.ErrCode.load(), 15);
  }
}

class DeviceDatagram : public SimCameraTest {};

TEST_F(DeviceDatagram, ResetFrameAndAnswer) {
  CGif89a3 c;
  Aim(c, 0);
  // The counter is raised before the frame is built, so 0x0102 goes out as 0x0103. Two different
  // bytes also show that the header carries it high byte first.
  c.conn.m_wDatagramSeq = 0x0102;
  const uint64_t gen = state_->ResetGeneration();
  LONG r = 0;
  c.Reset(&r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(c.conn.ErrCode.load(), -1);
  EXPECT_EQ(state_->ResetGeneration(), gen + 1);
  auto reqs = Datagrams(4);
  ASSERT_EQ(reqs.size(), 1u);
  const std::vector<uint8_t> expect = {0xFD, 0xFD, 0x01, 0x03, 0x00, 0x04, 0x00, 0x50, 0xC2,
                                       0x01, 0x02, 0x03, 127,  0,    0,    1,    0,    0};
  EXPECT_EQ(reqs[0].bytes, expect);
  c.FactoryReset(&r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(state_->FactoryResetCount(), 1u);
  EXPECT_TRUE(http_->requests().empty());
}

TEST_F(DeviceDatagram, ResetWithNoAnswerTriesThreeTimes) {
  camsim::DatagramCamera::Faults f;
  f.silent = true;
  dgram_->SetFaults(f);
  CGif89a3 c;
  Aim(c, 0);
  LONG r = 0;
  auto t0 = Clock::now();
  c.Reset(&r);
  auto took = Clock::now() - t0;
  // With no answer by datagram, Reset puts the error code itself into pVal. On the HTTP route the
  // same failure leaves 0 there, so callers cannot test pVal for zero alone.
  EXPECT_EQ(r, 15);
  EXPECT_EQ(c.conn.ErrCode.load(), 15);
  auto reqs = Datagrams(4);
  ASSERT_EQ(reqs.size(), 3u);
  // Three sends 2 s + 300 ms apart, the same frame each time.
  EXPECT_EQ(reqs[0].bytes, reqs[2].bytes);
  // Three waits of 2 s with only two pauses between them would take 6600 ms. The bound lies above
  // that, so the pause also follows the last try: 3 x 2300 = 6900 ms, less 100 ms of slack.
  EXPECT_GE(took, std::chrono::milliseconds(6800));
  EXPECT_LT(took, std::chrono::milliseconds(10000));
}

TEST_F(DeviceDatagram, AnswerFromElsewhereEndsAtOnce) {
  camsim::DatagramCamera::Faults f;
  f.wrong_seq = true;
  dgram_->SetFaults(f);
  CGif89a3 c;
  Aim(c, 0);
  // Starts at 5 so that the 0 is known to be written. An answer that does not match ends the
  // command after one send with ErrCode 0, while silence costs three tries and gives 15.
  LONG r = 5;
  c.Reset(&r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c.conn.ErrCode.load(), 0);
  EXPECT_EQ(Datagrams(4).size(), 1u);
  // The first fault is switched off again, so the wrong MAC alone has to cause the refusal.
  f.wrong_seq = false;
  f.wrong_mac = true;
  dgram_->SetFaults(f);
  c.SetTime(1, 2, 3, 4, 5, 6, 2007, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c.conn.ErrCode.load(), 0);
}

TEST_F(DeviceDatagram, RequestDownloadGoesByDatagramInEveryMode) {
  CGif89a3 c;
  Aim(c, 1);
  c.conn.ErrCode = 77;
  LONG r = 0;
  c.RequestDownload(&r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(c.conn.ErrCode.load(), 77);
  EXPECT_EQ(dconf_->DownloadRequests(), 1);
  EXPECT_TRUE(http_->requests().empty());

  camsim::DatagramConfig::Faults f;
  // The camera answers, but with a status other than success. This gives 0 and ErrCode 0, as a
  // mismatched answer does for Reset, and not the 15 of a missing one.
  f.download_status = 3;
  dconf_->SetFaults(f);
  c.RequestDownload(&r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c.conn.ErrCode.load(), 0);
  // Even while the mode is unsettled: no wait, the datagram goes out.
  c.conn.TCPMode = 99;
  auto t0 = Clock::now();
  c.RequestDownload(&r);
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(500));
  EXPECT_EQ(dconf_->DownloadRequests(), 3);
}

TEST_F(DeviceDatagram, SetTimeSetImageGetTimeData) {
  CGif89a3 c;
  Aim(c, 0);
  LONG r = 0;
  c.SetTime(5, 4, 3, 2, 1, 0, 2004, &r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(c.conn.ErrCode.load(), -1);
  auto set = Datagrams(30);
  ASSERT_EQ(set.size(), 1u);
  // 18 header bytes and seven 16-bit numbers, 18 + 7 x 2 = 32. The data goes low byte first, so
  // 2004 = 0x07D4 is sent as D4 07, although the header numbers are high byte first.
  ASSERT_EQ(set[0].bytes.size(), 32u);
  EXPECT_EQ(std::vector<uint8_t>(set[0].bytes.begin() + 18, set[0].bytes.end()),
            (std::vector<uint8_t>{0x05, 0, 0x04, 0, 0x03, 0, 0x02, 0, 0x01, 0, 0x00, 0, 0xD4, 0x07}));
  EXPECT_EQ(set[0].trailer, (std::array<uint8_t, 2>{0, 0}));

  c.SetImageConfig(1, 2, -3, 4, 5, 6, 7, &r);
  EXPECT_EQ(r, -1);
  auto img = Datagrams(32);
  ASSERT_EQ(img.size(), 1u);
  ASSERT_EQ(img[0].bytes.size(), 32u);
  // The third number starts at 18 + 2 x 2 = 22.
  EXPECT_EQ(img[0].bytes[22], 0xFD);  // -3 low byte first
  EXPECT_EQ(img[0].bytes[23], 0xFF);
  EXPECT_EQ(state_->Image(), (camsim::ImageSettings{1, 2, -3, 4, 5, 6, 7}));

  SHORT s = 0, mi = 0, h = 0, d = 0, mo = 0, day = 0, y = 0;
  // Reads back what SetTime stored above, so the order of the two calls matters. Seconds are left
  // unchecked.
  c.GetTime(&s, &mi, &h, &d, &mo, &day, &y, &r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(y, 2004);
  EXPECT_EQ(mo, 1);
  EXPECT_EQ(d, 2);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(mi, 4);

  // An answer that stops before the seven numbers: bad answer, nothing written.
  camsim::DatagramCamera::Faults f;
  // 24 - 18 = 6 bytes of data remain, three of the seven numbers. The getter must not hand out
  // those three.
  f.cut_to = 24;
  dgram_->SetFaults(f);
  y = 1;
  c.GetTime(&s, &mi, &h, &d, &mo, &day, &y, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c.conn.ErrCode.load(), 15);
  EXPECT_EQ(y, 1);
}

TEST_F(DeviceDatagram, AuthenticationTrailerByFirmwareAndPasswordCheck) {
  CGif89a3 c;
  Aim(c, 0);
  // Firmware bytes 26-29 of the current device: b1 letter, b2 minor, b3 major.
  c.conn.m_byCurrentDevice[27] = ' ';
  c.conn.m_byCurrentDevice[28] = 19;
  c.conn.m_byCurrentDevice[29] = 1;
  LONG r = 0;
  c.get_IsRequireAuthentication(&r);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(c.conn.ErrCode.load(), -1);
  EXPECT_EQ(Datagrams(18).back().trailer, (std::array<uint8_t, 2>{0, 0}));
  // The answer to this query brings the challenge that CheckPassword needs below, so the query has
  // to come first.
  EXPECT_TRUE(std::equal(c.disc.m_byAuthChallenge.begin(), c.disc.m_byAuthChallenge.end(),
                         state_->LastChallenge().begin()));

  c.conn.m_byCurrentDevice[27] = 'a';  // "1.19a"
  c.get_IsRequireAuthentication(&r);
  EXPECT_EQ(Datagrams(18).back().trailer, (std::array<uint8_t, 2>{0x77, 0x77}));

  com::Bstr user(u"admin"), good(u"admin"), bad(u"nope");
  c.CheckPassword(user.get(), good.get(), &r);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(c.conn.ErrCode.load(), -1);
  auto checks = Datagrams(19);
  ASSERT_EQ(checks.size(), 1u);
  // 18 header bytes leave 20 for the login response. The password itself is not sent; the response
  // is computed from the credential block and the stored challenge.
  ASSERT_EQ(checks[0].bytes.size(), 38u);
  EXPECT_EQ(checks[0].trailer, (std::array<uint8_t, 2>{0x77, 0x77}));
  auto expect =
      camera::ComputeLoginResponse(camera::MakeCredentialBlock("admin", "admin"), c.disc.m_byAuthChallenge);
  EXPECT_TRUE(std::equal(expect.begin(), expect.end(), checks[0].bytes.begin() + 18));

  c.CheckPassword(user.get(), bad.get(), &r);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(c.conn.ErrCode.load(), -1);
  EXPECT_EQ(c.cred.Password.get(), "nope");

  state_->SetRequiresAuth(false);
  c.get_IsRequireAuthentication(&r);
  EXPECT_EQ(r, 3);
}

// A datagram socket that cannot be opened (here: no camera address at all)
// ends the command at once; the reset commands put the code into pVal.
TEST_F(DeviceDatagram, SocketFailureGivesTwelve) {
  CGif89a3 c;
  Aim(c, 0);
  c.conn.m_sHostName.set("");
  LONG r = 0;
  c.Reset(&r);
  EXPECT_EQ(r, 12);
  EXPECT_EQ(c.conn.ErrCode.load(), 12);
  c.RequestDownload(&r);
  EXPECT_EQ(r, 12);
  c.SetTime(1, 1, 1, 1, 1, 1, 2004, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c.conn.ErrCode.load(), 12);
  // ErrCode already holds 12 from the calls above; the marker makes sure GetConfig sets it itself.
  c.conn.ErrCode = 77;
  c.GetConfig(&r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c.conn.ErrCode.load(), 12);
  c.SetConfig(0, 0, &r);
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(dgram_->Received().empty());
}

TEST_F(DeviceDatagram, UnsettledModeFailsAsConnectFailed) {
  CGif89a3 c;
  Aim(c, 99);
  LONG r = 5;
  // ErrCode is 12 as for a socket that cannot be opened, yet here Reset gives 0 and not 12 in
  // pVal, because the command fails before a route is chosen.
  c.Reset(&r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c.conn.ErrCode.load(), 12);
  c.SetTime(0, 0, 0, 1, 1, 0, 2004, &r);
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(dgram_->Received().empty());
  EXPECT_TRUE(http_->requests().empty());
}

}  // namespace
}  // namespace configtest
