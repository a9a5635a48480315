// Mail over TLS against a real server (aiosmtpd) with certificates of a test
// CA: STARTTLS and SMTPS deliver when the certificate chains to the CA and
// names the server; a certificate the CA did not sign, one for another name,
// an unknown CA, and a server that offers no STARTTLS are all refused before
// anything is sent.
#include <gtest/gtest.h>

#include "mail/mail_job.h"
#include "mail/smtp_client.h"
#include "mail_smtp_server.h"
#include "tavik/mail.h"
#include "test_ca.h"

namespace {

using mail::Outcome;
using mail::Security;

testca::TestCa& Ca() {
  static testca::TestCa ca;
  return ca;
}

mail::MailJob Job(const mailtest::SmtpServer& server, Security security, const std::string& ca_file) {
  mail::MailJob job;
  job.server = server.address();
  job.from = "cam@example.com";
  job.send_to = "me@example.com";
  job.subject = "motion";
  job.text = "motion at the door";
  job.attachment_name = "motion.jpg";
  job.attachment_data = std::string("\xFF\xD8 picture \xFF\xD9", 13);
  job.login = "user";
  job.password = "secret";
  job.security = security;
  job.ca_file = ca_file;
  job.connect_timeout_s = 5;
  job.receive_timeout_s = 10;
  return job;
}

struct TlsCase {
  const char* what;
  const char* server_tls;  // "starttls", "smtps" or "" (plain)
  const char* cert;        // the server's certificate
  Security client;
  bool use_test_ca;  // else the system's CA store
  Outcome expected;
};

class MailTls : public ::testing::TestWithParam<TlsCase> {};

TEST_P(MailTls, DeliversOnlyToAVerifiedServer) {
  const TlsCase& c = GetParam();
  std::vector<std::string> args = {"--login", "user", "--password", "secret"};
  if (*c.server_tls) {
    args.insert(args.end(), {"--tls", c.server_tls, "--cert", Ca().cert(c.cert), "--key", Ca().key(c.cert)});
  }
  mailtest::SmtpServer server(args);
  mail::SmtpClient client;
  Outcome o = mail::RunMailJob(Job(server, c.client, c.use_test_ca ? Ca().ca() : ""), client);
  EXPECT_EQ(o, c.expected) << c.what << ": " << mail::OutcomeName(o) << " (" << client.last_reply() << ")";
  if (c.expected == Outcome::kSent) {
    ASSERT_FALSE(server.WaitLine("MESSAGE 0", 5000).empty());
    EXPECT_EQ(server.File(0, "att.data"), std::string("\xFF\xD8 picture \xFF\xD9", 13));
    EXPECT_EQ(server.File(0, "att.name"), "motion.jpg");
    EXPECT_NE(server.File(0, "envelope")->find("LOGIN user"), std::string::npos);
  } else {
    EXPECT_TRUE(server.WaitLine("AUTH", 300).empty()) << "no login went to a server that was not trusted";
    EXPECT_FALSE(server.File(0, "eml"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MailTls,
    ::testing::Values(TlsCase{"starttls", "starttls", "server", Security::kStartTls, true, Outcome::kSent},
                      TlsCase{"smtps", "smtps", "server", Security::kImplicit, true, Outcome::kSent},
                      TlsCase{"starttls_not_signed_by_the_ca", "starttls", "rogue", Security::kStartTls, true,
                              Outcome::kTlsFailed},
                      TlsCase{"smtps_not_signed_by_the_ca", "smtps", "rogue", Security::kImplicit, true,
                              Outcome::kTlsFailed},
                      TlsCase{"certificate_for_another_name", "starttls", "other", Security::kStartTls, true,
                              Outcome::kTlsFailed},
                      TlsCase{"ca_not_in_the_system_store", "smtps", "server", Security::kImplicit, false,
                              Outcome::kTlsFailed},
                      TlsCase{"no_starttls_offered", "", "server", Security::kStartTls, true,
                              Outcome::kTlsFailed}),
    [](const auto& info) { return std::string(info.param.what); });

// The refusal says why, in words.
TEST(MailTlsReason, UntrustedCertificateIsNamed) {
  mailtest::SmtpServer server({"--tls", "smtps", "--cert", Ca().cert("rogue"), "--key", Ca().key("rogue")});
  mail::SmtpClient client;
  EXPECT_EQ(mail::RunMailJob(Job(server, Security::kImplicit, Ca().ca()), client), Outcome::kTlsFailed);
  EXPECT_NE(client.last_reply().find("certificate"), std::string::npos) << client.last_reply();
}

// The public API's mail speaks TLS too, against the system's CA store: a
// server that store does not vouch for is refused, in words.
TEST(MailTlsReason, PublicApiRefusesAnUntrustedServer) {
  mailtest::SmtpServer server({"--tls", "smtps", "--cert", Ca().cert("server"), "--key", Ca().key("server")});
  tavik::MailServer s;
  s.host = server.address();
  s.security = tavik::MailSecurity::kTls;
  tavik::MailMessage m;
  m.from = "cam@example.com";
  m.to = {"me@example.com"};
  tavik::Status st = tavik::SendMail(s, m);
  EXPECT_EQ(st.cause(), tavik::Cause::kNetwork) << st.message();
  EXPECT_EQ(st.message().rfind("TLS with " + server.address() + " failed: certificate not trusted", 0), 0u)
      << st.message();
  EXPECT_FALSE(server.File(0, "eml"));
}

}  // namespace
