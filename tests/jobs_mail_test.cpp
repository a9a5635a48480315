// The tavik mail job against a real SMTP server (aiosmtpd) on loopback.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands.h"
#include "mail_smtp_server.h"
#include "test_ca.h"

namespace {

using mailtest::SmtpServer;

// Calls the mail job inside the test process and compares its status and messages with what a real
// SMTP server, started by each test as a child, has received. Mail passes the arguments and
// captures the output. The password travels in the environment variable TAVIK_MAIL_PASSWORD, which
// all tests in the process share, so each test sets or unsets it before relying on it. The job
// returns 0 for a mail sent, 1 for one that failed and 2 for wrong usage.
struct Ran {
  int rc;
  std::string out, err;
};

Ran Mail(std::vector<std::string> args) {
  // Takes the place of argv[0], and goes in before argv is built because inserting moves the
  // strings.
  args.insert(args.begin(), "mail");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int rc = RunMailCommand(int(argv.size()), argv.data());
  std::fflush(stdout);
  return {rc, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

TEST(MailJob, SendsWithLoginAttachmentAndTwoRecipients) {
  SmtpServer server({"--login", "camuser", "--password", "s3cret!"});
  const std::string file = (server.dir() / "snap.jpg").string();
  // The length is given because the bytes contain a zero, where a plain C string would end. 2 + 15
  // + 4 bytes make 21; the 22nd is the literal's own closing zero, so the attachment ends in a
  // zero byte.
  const std::string picture("\xFF\xD8 picture bytes \x00\x01\xFF\xD9", 22);
  std::ofstream(file, std::ios::binary) << picture;
  setenv("TAVIK_MAIL_PASSWORD", "s3cret!", 1);
  Ran r =
      Mail({"--server", server.address(), "--from", "cam@example.org", "--to", "a@example.org,b@example.org",
            "--subject", "Motion", "--text", "See the picture.", "--attach", file, "--login", "camuser"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "sent to a@example.org,b@example.org\n");
  // The server's files are read only after it has announced message 0; reading sooner could find
  // them missing.
  ASSERT_EQ(server.WaitLine("MESSAGE", 10000), "MESSAGE 0");
  // The single --to option with a comma must turn into two RCPT commands within one message.
  EXPECT_EQ(server.File(0, "envelope"),
            "FROM cam@example.org\nRCPT a@example.org\nRCPT b@example.org\nLOGIN camuser\n");
  EXPECT_EQ(server.File(0, "subject"), "Motion");
  EXPECT_EQ(server.File(0, "text"), "See the picture.");
  EXPECT_EQ(server.File(0, "att.name"), "snap.jpg");
  // Compared inside EXPECT_TRUE so a failure does not print binary data. A missing file gives no
  // value, which is unequal to the picture as well.
  EXPECT_TRUE(server.File(0, "att.data") == picture);
  EXPECT_EQ(r.err.find("s3cret"), std::string::npos);
}

TEST(MailJob, ReportsWhyAMailWasNotSent) {
  SmtpServer server({"--login", "camuser", "--password", "s3cret!"});
  setenv("TAVIK_MAIL_PASSWORD", "n0t-1t!", 1);
  Ran r = Mail({"--server", server.address(), "--from", "cam@example.org", "--to", "a@example.org", "--login",
                "camuser"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tavik mail: login refused by the mail server (wrong login or password)\n");
  EXPECT_EQ(r.err.find("n0t-1t!"), std::string::npos) << r.err;  // the password is never shown
  // No value means that the server stored no message.
  EXPECT_FALSE(server.File(0, "eml"));

  // Without the login the server takes no mail either.
  unsetenv("TAVIK_MAIL_PASSWORD");
  r = Mail({"--server", server.address(), "--from", "cam@example.org", "--to", "a@example.org"});
  EXPECT_EQ(r.rc, 1);
  // Only the start is compared, up to the reply code 530; what follows is left open.
  EXPECT_EQ(r.err.rfind("tavik mail: the mail server refused the sender (530 ", 0), 0u) << r.err;
}

// --tls starttls with --ca-file: delivered to a server whose certificate the
// CA signed, refused (and said so) for one it did not; bad TLS options are
// usage errors.
TEST(MailJob, StartTlsVerifiesTheServer) {
  testca::TestCa ca;
  setenv("TAVIK_MAIL_PASSWORD", "s3cret!", 1);
  // Both rounds pass the same CA file, so the server's certificate alone decides the outcome.
  for (const char* who : {"server", "rogue"}) {
    SmtpServer server({"--login", "camuser", "--password", "s3cret!", "--tls", "starttls", "--cert",
                       ca.cert(who), "--key", ca.key(who)});
    Ran r = Mail({"--server", server.address(), "--from", "cam@example.org", "--to", "a@example.org",
                  "--login", "camuser", "--tls", "starttls", "--ca-file", ca.ca()});
    if (std::string(who) == "server") {
      EXPECT_EQ(r.rc, 0) << r.err;
      EXPECT_EQ(server.WaitLine("MESSAGE", 10000), "MESSAGE 0");
    } else {
      EXPECT_EQ(r.rc, 1);
      EXPECT_EQ(
          r.err.rfind("tavik mail: TLS with " + server.address() + " failed: certificate not trusted: ", 0),
          0u)
          << r.err;
      EXPECT_FALSE(server.File(0, "eml"));
    }
  }
  unsetenv("TAVIK_MAIL_PASSWORD");
  // Three usage errors in turn: an unknown TLS mode, a CA file without --tls, and a known mode
  // with a CA file that does not exist. Status 2 sets them apart from the 1 of a failed delivery.
  EXPECT_EQ(Mail({"--server", "127.0.0.1", "--from", "a@b", "--to", "c@d", "--tls", "ssl"}).rc, 2);
  EXPECT_EQ(Mail({"--server", "127.0.0.1", "--from", "a@b", "--to", "c@d", "--ca-file", ca.ca()}).rc, 2);
  EXPECT_EQ(Mail({"--server", "127.0.0.1", "--from", "a@b", "--to", "c@d", "--tls", "smtps", "--ca-file",
                  "/nonexistent/ca.pem"})
                .rc,
            2);
}

}  // namespace
