// Mail on motion to a real server (aiosmtpd) speaking STARTTLS with a test
// CA's certificate: the picture arrives attached, at most one mail per
// interval; a server whose certificate the CA did not sign gets nothing.
#include "serve/mail/motion_mail.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "mail_smtp_server.h"
#include "test_ca.h"

namespace motionmail {
namespace {

using namespace std::chrono_literals;

// The login and password match those the first test gives its server, and the CA file makes the
// client check the server's certificate against the test CA.
MailServerSettings Server(const mailtest::SmtpServer& s, const testca::TestCa& ca) {
  MailServerSettings m;
  m.server = s.address();
  m.security = mail::Security::kStartTls;
  m.ca_file = ca.ca();
  m.login = "cam";
  m.password = "pw";
  m.from = "tavik@example.org";
  return m;
}

TEST(MotionMail, PictureArrivesOverStartTlsOncePerInterval) {
  // Notify formats times with localtime_r, so the expected "10:00:00" holds only in a fixed zone;
  // tzset makes the C library take up the change.
  setenv("TZ", "UTC", 1);
  tzset();
  testca::TestCa ca;
  mailtest::SmtpServer server({"--login", "cam", "--password", "pw", "--tls", "starttls", "--cert",
                               ca.cert("server"), "--key", ca.key("server")});
  // A hand-driven clock in seconds, so the interval is tested without sleeping.
  std::atomic<int64_t> now_s{1000};
  MotionMailer m(Server(server, ca), {{"door", {true, {"me@example.org", "you@example.org"}, 60s}}}, [&] {
    return std::chrono::steady_clock::time_point{} + std::chrono::seconds(now_s.load());
  });
  const auto wall = std::chrono::system_clock::from_time_t(1714557600);  // 2024-05-01 10:00:00 UTC
  const std::string jpeg("\xFF\xD8 motion \xFF\xD9", 12);
  EXPECT_TRUE(m.Notify("door", "Front door", wall, jpeg));
  now_s += 30;
  // Now 1030, 30 s after the first mail and under the 60 s interval. The wall time passed in plays
  // no part in this.
  EXPECT_FALSE(m.Notify("door", "Front door", wall + 30s, jpeg)) << "within the interval";
  EXPECT_FALSE(m.Notify("garage", "", wall, jpeg)) << "a camera without mail";
  // Now 1061, 61 s after the first mail. It is only 31 s after the refused call, so this also
  // shows that a refusal does not restart the interval.
  now_s += 31;
  EXPECT_TRUE(m.Notify("door", "Front door", wall + 61s, jpeg));
  // Notify only queues; the outcome and the server's files mean something once the worker is done.
  ASSERT_TRUE(m.sender().WaitIdle(10000));
  EXPECT_EQ(m.sender().last_outcome(), mail::Outcome::kSent);
  ASSERT_EQ(server.WaitLine("MESSAGE 0", 5000), "MESSAGE 0");
  ASSERT_EQ(server.WaitLine("MESSAGE 1", 5000), "MESSAGE 1");
  // Messages count from 0, so a missing number 2 shows that exactly two arrived.
  EXPECT_FALSE(server.File(2, "eml"));
  EXPECT_EQ(server.File(0, "subject"), "Motion: Front door at 10:00:00");
  EXPECT_EQ(server.File(0, "att.name"), "door-20240501-100000.jpg");
  EXPECT_EQ(server.File(0, "att.data"), jpeg);
  // Both recipients share one envelope, which covers the comma-joined list Notify builds.
  EXPECT_EQ(server.File(0, "envelope"),
            "FROM tavik@example.org\nRCPT me@example.org\nRCPT you@example.org\nLOGIN cam\n");
}

TEST(MotionMail, UntrustedServerGetsNothing) {
  testca::TestCa ca;
  mailtest::SmtpServer server({"--tls", "starttls", "--cert", ca.cert("rogue"), "--key", ca.key("rogue")});
  MotionMailer m(Server(server, ca), {{"door", {true, {"me@example.org"}, 60s}}});
  // Still true, because the result only says the mail was queued; the TLS failure shows up in
  // last_outcome.
  EXPECT_TRUE(m.Notify("door", "", std::chrono::system_clock::now(), "jpeg"));
  ASSERT_TRUE(m.sender().WaitIdle(10000));
  EXPECT_EQ(m.sender().last_outcome(), mail::Outcome::kTlsFailed);
  EXPECT_FALSE(server.File(0, "eml"));
}

}  // namespace
}  // namespace motionmail
