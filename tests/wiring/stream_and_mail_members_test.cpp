// Play and Stop against the simulated camera's picture stream, and Send
// against a scripted SMTP server: each reaches its own worker, which talks to
// the peer with the session's settings.
#include <chrono>
#include <cstdlib>

#include "config_test_fixture.h"
#include "support/scripted_peer.h"
#include "wiring/member_wiring.h"

namespace wiring {
namespace {

using control::Kind;
using testsupport::Script;
using testsupport::ScriptedPeer;

// Gives each test one control object aimed at the simulated camera, with recording, snapshots and
// motion detection switched off so that a running stream has no side jobs.
class StreamWiring : public configtest::SimCameraTest {
 protected:
  void SetUp() override {
    // Both spellings are cleared so that a proxy set in the developer's environment cannot take
    // part in the test.
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    SimCameraTest::SetUp();
    SetSentinels(c);
    Aim(c, 1);
    // These assignments come after SetSentinels and Aim, so they win over whatever those two put
    // in the same fields.
    c.cred.DeviceSerialNo.set("");
    c.cred.AuthType = 0;
    c.conn.Timeout = 2;
    c.conn.m_lConnectTimeout = 2;
    // Nothing the pictures would write to files.
    c.rec.Recording = 0;
    c.snapshots.m_bCaptureRequest = 0;
    c.motion.MotionDetectMode = 0;
  }
  CGif89a3 c;
};

// The stream thread writes the picture and clock fields while it runs.
const std::vector<std::pair<std::string, std::string>> kWhileStreaming = {
    {"video.Status", "1"},        {"video.IsConnected", "*"}, {"video.m_nFrameCount", "*"},
    {"cred.DeviceSerialNo", "*"}, {"clock_io.Second", "*"},   {"clock_io.Minute", "*"},
    {"clock_io.Hour", "*"},       {"clock_io.Date", "*"},     {"clock_io.Month", "*"},
    {"clock_io.Day", "*"},        {"clock_io.Year", "*"},     {"clock_io.TimeString", "*"},
    {"cred.AuthType", "*"},
};

const std::vector<Row>& StreamRows() {
  // The test below picks rows by position, 0 for Play and 1 for Stop, so the order matters.
  static const std::vector<Row> rows = {
      {"Play", Kind::kMethod, {}, kWhileStreaming},
      {"Stop",
       Kind::kMethod,
       {},
       [] {
         // Stop expects the same changes as Play except for entry 0, video.Status, which goes from
         // "1" to "0"; that entry must therefore stay first in kWhileStreaming.
         auto changes = kWhileStreaming;
         changes[0].second = "0";
         return changes;
       }()},
  };
  return rows;
}

TEST_F(StreamWiring, PlayStartsTheCamerasPictureStreamAndStopEndsIt) {
  ExpectRow(c, StreamRows()[0]);
  // The request arrives from another thread, so the test waits up to five seconds; the ASSERT
  // keeps requests()[0] from being read on an empty list.
  ASSERT_TRUE(http_->WaitForRequests(1, std::chrono::seconds(5)));
  EXPECT_EQ(http_->requests()[0].target, "/VIDEO.CGI");
  ExpectRow(c, StreamRows()[1]);
  EXPECT_FALSE(c.video.workers.HasStream());
}

const std::vector<Row>& MailRows() {
  static const std::vector<Row> rows = {{"Send", Kind::kMethod}};
  return rows;
}

TEST(MailWiring, SendHandsTheSessionsMailToTheMailWorker) {
  // The greeting goes first, then each ReadUntil takes one client command and the next Send
  // answers it. The fourth command gets 354, after which the peer reads the whole message up to
  // the line holding a single dot. There is no step for a login, so a client that tried one would
  // fall out of step with the replies.
  ScriptedPeer smtp({Script()
                         .Send("220 mx\r\n")
                         .ReadUntil("\r\n")
                         .Send("250 mx\r\n")
                         .ReadUntil("\r\n")
                         .Send("250 ok\r\n")
                         .ReadUntil("\r\n")
                         .Send("250 ok\r\n")
                         .ReadUntil("\r\n")
                         .Send("354 go\r\n")
                         .ReadUntil("\r\n.\r\n")
                         .Send("250 queued\r\n")
                         .ReadUntil("\r\n")
                         .Send("221 bye\r\n")
                         .Close()});
  CGif89a3 c;
  SetSentinels(c);
  c.mail.MailServer.set("127.0.0.1:" + std::to_string(smtp.port()));
  c.mail.SendMailID.set("");  // no login
  c.mail.Attachments.set("");
  c.mail.SendTo.set("to@test");
  c.mail.From.set("from@test");
  c.conn.Timeout = 2;
  ExpectRow(c, MailRows()[0]);
  // The worker is waited for first and the peer second, so that the transcript read below is
  // complete.
  ASSERT_TRUE(c.mail.sender.WaitIdle(10000));
  ASSERT_TRUE(smtp.WaitFinished(1, 5000));
  const std::string got = smtp.Received(0);
  EXPECT_NE(got.find("MAIL FROM:<from@test>"), std::string::npos) << got;
  EXPECT_NE(got.find("RCPT TO:<to@test>"), std::string::npos) << got;
  // Subject and MessageText are not set in this test; the values already in the object are what
  // the message must carry.
  EXPECT_NE(got.find("Subject: " + std::string(c.mail.Subject.get())), std::string::npos) << got;
  EXPECT_NE(got.find(c.mail.MessageText.get()), std::string::npos) << got;
}

}  // namespace

std::vector<MemberRef> StreamAndMailMembers() {
  auto out = MembersOf(StreamRows());
  for (const auto& m : MembersOf(MailRows())) out.push_back(m);
  return out;
}

}  // namespace wiring
