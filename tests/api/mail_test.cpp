// tavik::SendMail against a real SMTP server (aiosmtpd): the mail arrives,
// a refused login and a bad header text are told as such.
#include "tavik/mail.h"

#include <gtest/gtest.h>

#include <fstream>

#include "mail_smtp_server.h"

namespace {

using mailtest::SmtpServer;

TEST(ApiMail, SendsAndSaysWhyNot) {
  SmtpServer server({"--login", "camuser", "--password", "s3cret!"});
  const std::string file = (server.dir() / "snap.jpg").string();
  std::ofstream(file, std::ios::binary) << "\xFF\xD8 picture \xFF\xD9";
  tavik::MailServer smtp{.host = server.address(), .login = "camuser", .password = "s3cret!"};
  tavik::MailMessage m{.from = "cam@example.org",
                       .to = {"a@example.org", "b@example.org"},
                       .subject = "Motion",
                       .text = "See the picture.",
                       .attachment = file};
  tavik::Status s = tavik::SendMail(smtp, m);
  ASSERT_TRUE(s.ok()) << s.message();
  ASSERT_EQ(server.WaitLine("MESSAGE", 10000), "MESSAGE 0");
  EXPECT_EQ(server.File(0, "envelope"),
            "FROM cam@example.org\nRCPT a@example.org\nRCPT b@example.org\nLOGIN camuser\n");
  EXPECT_EQ(server.File(0, "subject"), "Motion");
  EXPECT_EQ(server.File(0, "att.name"), "snap.jpg");

  smtp.password = "wrong";
  s = tavik::SendMail(smtp, m);
  EXPECT_EQ(s.cause(), tavik::Cause::kLoginRefused) << s.message();
  EXPECT_EQ(s.message().find("wrong"), std::string::npos);  // the password is never shown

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
  EXPECT_FALSE(server.File(1, "eml"));  // none of them reached the server
}

}  // namespace
