// tavik::SendMail against a real SMTP server (aiosmtpd): the mail arrives,
// a refused login and a bad header text are told as such; over TLS only to
// a server the CA vouches for; each way of not reaching the server has its
// cause.
#include "tavik/mail.h"

#include <gtest/gtest.h>

#include <fstream>

#include "mail_smtp_server.h"
#include "platform/net/resolver.h"
#include "support/scripted_peer.h"
#include "test_ca.h"

namespace {

using mailtest::SmtpServer;

TEST(ApiMail, SendsAndSaysWhyNot) {
  SmtpServer server({"--login", "camuser", "--password", "s3cret!"});
  const std::string file = (server.dir() / "snap.jpg").string();
  // The space after \xD8 ends the hex escape, which would otherwise take in any hex digits that
  // follow. The unnamed stream closes at the end of the statement, so the file is complete before
  // SendMail reads it.
  std::ofstream(file, std::ios::binary) << "\xFF\xD8 picture \xFF\xD9";
  tavik::MailServer smtp{.host = server.address(), .login = "camuser", .password = "s3cret!"};
  tavik::MailMessage m{.from = "cam@example.org",
                       .to = {"a@example.org", "b@example.org"},
                       .subject = "Motion",
                       .text = "See the picture.",
                       .attachment = file};
  tavik::Status s = tavik::SendMail(smtp, m);
  ASSERT_TRUE(s.ok()) << s.message();
  // Messages are numbered from 0. The test waits for the server to announce this one before it
  // reads the files kept for it.
  ASSERT_EQ(server.WaitLine("MESSAGE", 10000), "MESSAGE 0");
  // Each entry of .to becomes a recipient of its own, and the login appears in the envelope. The
  // attachment below is named by its file name alone, without the directory.
  EXPECT_EQ(server.File(0, "envelope"),
            "FROM cam@example.org\nRCPT a@example.org\nRCPT b@example.org\nLOGIN camuser\n");
  EXPECT_EQ(server.File(0, "subject"), "Motion");
  EXPECT_EQ(server.File(0, "att.name"), "snap.jpg");

  smtp.password = "n0t-1t!";
  s = tavik::SendMail(smtp, m);
  EXPECT_EQ(s.cause(), tavik::Cause::kLoginRefused) << s.message();
  EXPECT_EQ(s.message(), "login refused by the mail server (wrong login or password)");

  // Each message has a single defect. The line break in the subject would start a Bcc header, and
  // the comma would turn one recipient into two.
  struct Case {
    const char* what;
    tavik::MailMessage message;
  } refused[] = {
      {"a second header in the subject", {.from = "a@b", .to = {"c@d"}, .subject = "Hi\r\nBcc: x@y"}},
      {"two recipients in one", {.from = "a@b", .to = {"c@d,e@f"}}},
      {"no recipient", {.from = "a@b"}},
      {"an attachment that is not there", {.from = "a@b", .to = {"c@d"}, .attachment = "/no/such/file"}},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    s = tavik::SendMail({.host = server.address()}, c.message);
    EXPECT_FALSE(s.ok());
    EXPECT_TRUE(s.cause() == tavik::Cause::kInvalidArgument || s.cause() == tavik::Cause::kFileError)
        << s.message();
  }
  // Message 0 was the good mail above, so a missing message 1 also covers the attempt with the
  // wrong password.
  EXPECT_FALSE(server.File(1, "eml"));  // none of them reached the server
}

TEST(ApiMail, OverTlsOnlyToAServerTheCaSigned) {
  testca::TestCa ca;
  const tavik::MailMessage m{.from = "cam@example.org", .to = {"a@example.org"}};
  for (auto security : {tavik::MailSecurity::kStartTls, tavik::MailSecurity::kTls}) {
    for (const char* who : {"server", "rogue"}) {
      SCOPED_TRACE(std::string(who) + (security == tavik::MailSecurity::kTls ? " smtps" : " starttls"));
      // A new server is started for each combination, so its first mail is number 0 again. Only
      // the certificate differs between "server" and "rogue"; the client is given the same CA file
      // for both.
      SmtpServer server({"--tls", security == tavik::MailSecurity::kTls ? "smtps" : "starttls", "--cert",
                         ca.cert(who), "--key", ca.key(who)});
      tavik::Status s =
          tavik::SendMail({.host = server.address(), .security = security, .ca_file = ca.ca()}, m);
      if (std::string(who) == "server") {
        EXPECT_TRUE(s.ok()) << s.message();
        EXPECT_EQ(server.WaitLine("MESSAGE", 10000), "MESSAGE 0");
      } else {
        EXPECT_EQ(s.cause(), tavik::Cause::kNetwork);
        // rfind with position 0 matches only at the start of the text, so this checks the
        // beginning of the message and leaves the detail after it open.
        EXPECT_EQ(s.message().rfind("TLS with " + server.address() + " failed: certificate not trusted", 0),
                  0u)
            << s.message();
        EXPECT_FALSE(server.File(0, "eml"));
      }
    }
  }
}

bool NoNames(const std::string&, uint32_t*) { return false; }

TEST(ApiMail, NotReachingTheServerNamesWhy) {
  // The resolver is shared by the whole process and must be put back at the end. The loop uses
  // EXPECT, not ASSERT, so a failing case cannot return before that happens.
  net::SetNameResolver(NoNames);  // no name query leaves the machine
  // This peer takes the connection and says nothing, so the wait for the server's greeting runs
  // out. The reply timeout of 1 s in its case keeps the test short.
  testsupport::ScriptedPeer silent({testsupport::Script().StayOpen()});
  const std::string refused = "127.0.0.1:" + std::to_string(testsupport::UnusedPort());
  struct Case {
    tavik::MailServer server;
    tavik::Cause cause;
  } cases[] = {
      {{.host = refused}, tavik::Cause::kRefused},
      {{.host = "mail.example.invalid"}, tavik::Cause::kUnresolved},
      {{.host = "127.0.0.1:" + std::to_string(silent.port()), .reply_timeout = std::chrono::seconds(1)},
       tavik::Cause::kTimedOut},
      {{.host = "127.0.0.1:99999"}, tavik::Cause::kInvalidArgument},
  };
  // The four cases fail at different points: 99999 is above 65535, the highest port, the .invalid
  // name finds no address, the unused port refuses the connection, and the silent peer accepts it
  // but never replies.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server.host);
    tavik::Status s = tavik::SendMail(c.server, {.from = "a@b", .to = {"c@d"}});
    EXPECT_EQ(s.cause(), c.cause) << s.message();
  }
  net::SetNameResolver(nullptr);
}

}  // namespace
