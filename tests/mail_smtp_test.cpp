// Send against a real SMTP server (aiosmtpd in a child process) and against
// byte-scripted peers for the exact client exchange, all on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "control/gif89a3.h"
#include "mail/encoding.h"
#include "mail_smtp_server.h"
#include "platform/com/bstr.h"
#include "platform/sys/debug.h"
#include "support/scripted_peer.h"

namespace {

using mail::Outcome;
using mailtest::SmtpServer;
using testsupport::Script;
using testsupport::ScriptedPeer;
using Clock = std::chrono::steady_clock;

// Whole milliseconds, rounded down, on the steady clock, so a change of the system time during a
// test cannot upset the time limits.
long MsSince(Clock::time_point t) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// A control with its mail settings, set through the members.
struct Mailer {
  // Held by pointer so that a test can destroy the control early with reset() and time it.
  std::unique_ptr<CGif89a3> c = std::make_unique<CGif89a3>();

  // Takes a pointer to the setter, so one helper serves each string property. The ASSERT needs a
  // void function and leaves only Set: the calling test goes on, with the failure recorded.
  void Set(HRESULT (CGif89a3::*put)(BSTR), const std::string& utf8) {
    com::Bstr b = com::BstrFromUtf8(utf8);
    ASSERT_EQ((c.get()->*put)(b.get()), S_OK);
  }
  void Attach(const std::string& path) {
    com::Bstr b = com::BstrFromUtf8(path);
    ASSERT_EQ(c->put_Attachments(0, b.get()), S_OK);
  }
  // Writes all five settings, so a test calls it first and then overrides single ones. It sets no
  // login; a test that wants AUTH adds SendMailID and SendMailPWD itself.
  void Basic(const std::string& server, const std::string& to = "a@example.org") {
    Set(&CGif89a3::put_MailServer, server);
    Set(&CGif89a3::put_From, "Camera <cam@example.org>");
    Set(&CGif89a3::put_SendTo, to);
    Set(&CGif89a3::put_Subject, "Motion");
    Set(&CGif89a3::put_MessageText, "Picture attached.");
  }
  // Send only starts the work, so the outcome is read after the sender has gone idle, for which it
  // gets 20 s. The checks are EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  Outcome SendAndWait() {
    EXPECT_EQ(c->Send(), S_OK);
    EXPECT_TRUE(c->mail.sender.WaitIdle(20000));
    return c->mail.sender.last_outcome();
  }
};

// A file in a fresh directory of its own, removed with the object. It must therefore live until
// the mail has been sent, which is why the tests declare it before the Mailer.
struct TempFile {
  std::string path;
  TempFile(const std::string& name, const std::string& bytes) {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/tavik_mailatt_XXXXXX";
    dir = mkdtemp(tmpl);
    path = dir + "/" + name;
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // bytes are in the file before the path is used.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  ~TempFile() { std::filesystem::remove_all(dir); }
  std::string dir;
};

std::string RandomBytes(size_t n) {
  // The fixed seed gives the same bytes in every run, so a failure can be repeated. The cast below
  // keeps the low 8 bits of each number.
  std::mt19937 rng(42);
  std::string s(n, '\0');
  for (auto& ch : s) ch = static_cast<char>(rng());
  return s;
}

// The whole mail: envelope, headers, text and the attachment decoded by the
// server's own MIME parser.
TEST(MailSmtp, MessageArrivesWithEnvelopeHeadersTextAndAttachment) {
  SmtpServer server;
  // 70001 is 3 * 23333 + 2, so the last Base64 group holds two bytes and ends in one padding
  // character.
  const std::string picture = RandomBytes(70001);  // many Base64 lines, an odd tail
  TempFile file("snap.jpg", picture);
  Mailer m;
  m.Basic(server.address(), "a@example.org, Bob <b@example.org>");
  // In SMTP a line with only a dot ends the message, and the receiver strips one leading dot from
  // other lines. Both lines arrive unchanged only if the client doubles the dot or encodes the
  // text.
  m.Set(&CGif89a3::put_MessageText, "First line\r\n.\r\n.hidden\r\nLast");
  m.Attach(file.path);
  // A marker other than zero, so that a mail which reset ErrCode would be noticed as well as one
  // which set it.
  m.c->conn.ErrCode = 7;

  EXPECT_EQ(m.SendAndWait(), Outcome::kSent);
  ASSERT_EQ(server.WaitLine("MESSAGE", 10000), "MESSAGE 0");
  EXPECT_EQ(server.File(0, "envelope"), "FROM cam@example.org\nRCPT a@example.org\nRCPT b@example.org\n");
  EXPECT_EQ(server.File(0, "subject"), "Motion");
  EXPECT_EQ(server.File(0, "text"), "First line\r\n.\r\n.hidden\r\nLast");
  EXPECT_EQ(server.File(0, "att.name"), "snap.jpg");
  // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not two 70001-byte
  // binary strings.
  EXPECT_TRUE(server.File(0, "att.data") == picture) << "the attachment does not decode to the file";

  const std::string eml = server.File(0, "eml").value_or("");
  // The + 2 keeps the CR LF of the last header, so the searches below can ask for a complete line
  // even there. Without a blank line npos + 2 wraps to 1, which leaves one character and makes the
  // checks fail.
  const std::string headers = eml.substr(0, eml.find("\r\n\r\n") + 2);
  EXPECT_NE(headers.find("From: Camera <cam@example.org>\r\n"), std::string::npos) << headers;
  EXPECT_NE(headers.find("To: a@example.org, Bob <b@example.org>\r\n"), std::string::npos) << headers;
  EXPECT_NE(headers.find("MIME-Version: 1.0\r\n"), std::string::npos) << headers;
  EXPECT_NE(headers.find("Content-Type: multipart/mixed; boundary="), std::string::npos) << headers;
  // The leading CR LF ties Date to the start of a header line, so a match inside another header's
  // value does not count. The day may have one or two digits.
  EXPECT_TRUE(std::regex_search(
      headers, std::regex("\r\nDate: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d{1,2} [A-Z][a-z]{2} \\d{4} "
                          "\\d\\d:\\d\\d:\\d\\d [+-]\\d{4}\r\n")))
      << headers;
  EXPECT_EQ(m.c->conn.ErrCode.load(), 7) << "a mail never touches ErrCode";
}

// Text in the system code page (not 7-bit): the server's MIME parser gets
// the same characters back from the encoded subject and text.
TEST(MailSmtp, EightBitSubjectAndTextDecode) {
  SmtpServer server;
  Mailer m;
  m.Basic(server.address());
  // The literal is split before the final d because a hex escape takes every hex digit that
  // follows: \xbcd would be read as one escape. The same goes for \x9f before the e in the text
  // below.
  m.Set(&CGif89a3::put_Subject,
        "Bewegung an der T\xc3\xbcr \xe2\x80\x93 Kamera 1 im Erdgeschoss, Eingang S\xc3\xbc"
        "d");
  // The equals sign and the trailing space are characters that quoted-printable must escape to
  // survive. The bare line feed is expected back as CR LF.
  m.Set(&CGif89a3::put_MessageText,
        "Gr\xc3\xbc\xc3\x9f"
        "e = Hallo\nZeile 2 ");
  EXPECT_EQ(m.SendAndWait(), Outcome::kSent);
  ASSERT_EQ(server.WaitLine("MESSAGE", 10000), "MESSAGE 0");
  EXPECT_EQ(server.File(0, "subject"),
            "Bewegung an der T\xc3\xbcr \xe2\x80\x93 Kamera 1 im Erdgeschoss, Eingang S\xc3\xbc"
            "d");
  EXPECT_EQ(server.File(0, "text"),
            "Gr\xc3\xbc\xc3\x9f"
            "e = Hallo\r\nZeile 2 ");
}

TEST(MailSmtp, EmptyAttachmentsSendsTheTextAlone) {
  SmtpServer server;
  Mailer m;
  m.Basic(server.address());
  EXPECT_EQ(m.SendAndWait(), Outcome::kSent);
  ASSERT_EQ(server.WaitLine("MESSAGE", 10000), "MESSAGE 0");
  EXPECT_EQ(server.File(0, "text"), "Picture attached.");
  // No attachment name at all, as opposed to an empty one: the mail must not carry an empty
  // attachment part.
  EXPECT_FALSE(server.File(0, "att.name"));
}

TEST(MailSmtp, UnreadableAttachmentSendsNothing) {
  // The peer has no script and serves to count connections. Zero at the end shows that the
  // attachment is read before the client connects, so a bad path costs the server nothing.
  ScriptedPeer peer({});
  Mailer m;
  m.Basic("127.0.0.1:" + std::to_string(peer.port()));
  m.Attach("/nonexistent/snap.jpg");
  EXPECT_EQ(m.SendAndWait(), Outcome::kAttachmentUnreadable);
  EXPECT_EQ(peer.connections(), 0u);
}

// AUTH LOGIN against a server that takes mail only after a login. The
// one-character password is sent in Base64 like any other.
TEST(MailSmtp, AuthLoginRightAndWrongPassword) {
  // The second pair differs in the last character only, so a login that compared or sent a
  // shortened password would show up.
  struct Case {
    std::string server_pw, our_pw;
    bool ok;
  } cases[] = {
      {"s3cret!", "s3cret!", true},
      {"s3cret!", "s3cret?", false},
      {"x", "x", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.our_pw);
    SmtpServer server({"--login", "camuser", "--password", c.server_pw});
    std::vector<std::string> debug;
    // The sink writes to the local vector by reference, so the old sink goes back in before the
    // vector ends. That happens after SendAndWait, when the worker is idle, so the loop below
    // reads the lines without a lock.
    sys::DebugSink old = sys::SetDebugSink([&](std::string_view l) { debug.emplace_back(l); });
    Mailer m;
    m.Basic(server.address());
    m.Set(&CGif89a3::put_SendMailID, "camuser");
    m.Set(&CGif89a3::put_SendMailPWD, c.our_pw);
    Outcome o = m.SendAndWait();
    sys::SetDebugSink(old);

    EXPECT_EQ(server.WaitLine("AUTH", 5000), std::string(c.ok ? "AUTH ok" : "AUTH fail") + " camuser");
    if (c.ok) {
      EXPECT_EQ(o, Outcome::kSent);
      ASSERT_EQ(server.WaitLine("MESSAGE", 10000), "MESSAGE 0");
      EXPECT_EQ(server.File(0, "envelope"), "FROM cam@example.org\nRCPT a@example.org\nLOGIN camuser\n");
    } else {
      EXPECT_EQ(o, Outcome::kLoginRefused);
      EXPECT_FALSE(server.File(0, "eml"));
    }
    // The password never reaches the debug output, in the clear or encoded.
    ASSERT_FALSE(debug.empty());
    for (const auto& line : debug) {
      // For the password x this forbids the letter x in every debug line of a send, so rewording a
      // debug message can fail this case.
      EXPECT_EQ(line.find(c.our_pw), std::string::npos) << line;
      EXPECT_EQ(line.find(mail::Base64Encode(c.our_pw)), std::string::npos) << line;
    }
  }
}

TEST(MailSmtp, UnreachableServerEndsQuietly) {
  Mailer m;
  // Nothing listens on this port, so the loopback connection is refused at once; the 5 s limit
  // below catches a client that waits or keeps retrying.
  m.Basic("127.0.0.1:" + std::to_string(testsupport::UnusedPort()));
  m.c->conn.ErrCode = 0;
  auto t0 = Clock::now();
  EXPECT_EQ(m.SendAndWait(), Outcome::kConnectFailed);
  EXPECT_LT(MsSince(t0), 5000);
  EXPECT_EQ(m.c->conn.ErrCode.load(), 0);
  // A MailServer whose port is no port is not tried at all.
  m.Set(&CGif89a3::put_MailServer, "127.0.0.1:99999");
  EXPECT_EQ(m.SendAndWait(), Outcome::kBadServer);
}

// Commas, line breaks and tabs separate recipients; one the server refuses is
// left out and the others still get the mail.
TEST(MailSmtp, RecipientListSplittingAndARefusedRecipient) {
  SmtpServer server({"--refuse", "c@example.org"});
  Mailer m;
  // Each separator occurs once. CR LF is two separators in a row and must not produce an empty
  // recipient between b and c.
  m.Basic(server.address(), "a@example.org,b@example.org\r\nc@example.org\td@example.org");
  EXPECT_EQ(m.SendAndWait(), Outcome::kSent);
  ASSERT_EQ(server.WaitLine("MESSAGE", 10000), "MESSAGE 0");
  EXPECT_EQ(server.File(0, "envelope"),
            "FROM cam@example.org\nRCPT a@example.org\nRCPT b@example.org\nRCPT d@example.org\n");
}

TEST(MailSmtp, OnlyRefusedRecipientsSendNoMessage) {
  SmtpServer server({"--refuse", "c@example.org"});
  Mailer m;
  m.Basic(server.address(), "c@example.org");
  // The sender address was accepted, but with no recipient left the client must not go on to DATA.
  EXPECT_EQ(m.SendAndWait(), Outcome::kNoRecipient);
  EXPECT_FALSE(server.File(0, "eml"));
}

// CR LF in the settings must neither add SMTP commands nor headers.
TEST(MailSmtp, LineBreakInjectionIsCut) {
  SmtpServer server;
  // A Linux file name may contain CR LF. The full path is still needed to open the file, while the
  // name in the mail stops at the line break: the checks below expect the name snap and the data
  // JPEG.
  TempFile file("snap\r\nX-Evil: 1.jpg", "JPEG");
  Mailer m;
  m.Basic(server.address());
  m.Set(&CGif89a3::put_From, "cam@example.org\r\nRCPT TO:<evil@example.org>");
  m.Set(&CGif89a3::put_Subject, "Motion\r\nBcc: evil@example.org");
  m.Attach(file.path);
  EXPECT_EQ(m.SendAndWait(), Outcome::kSent);
  ASSERT_EQ(server.WaitLine("MESSAGE", 10000), "MESSAGE 0");
  EXPECT_EQ(server.File(0, "envelope"), "FROM cam@example.org\nRCPT a@example.org\n");
  EXPECT_EQ(server.File(0, "subject"), "Motion");
  EXPECT_EQ(server.File(0, "att.name"), "snap");
  EXPECT_EQ(server.File(0, "att.data"), "JPEG");
  // A missing mail becomes an empty string, in which the three searches below would all pass; the
  // subject and attachment checks above already fail in that case.
  const std::string eml = server.File(0, "eml").value_or("");
  EXPECT_EQ(eml.find("Bcc:"), std::string::npos);
  EXPECT_EQ(eml.find("X-Evil"), std::string::npos);
  EXPECT_EQ(eml.find("evil@"), std::string::npos);
}

// Two Sends in a row: both mails go out, in order, each with the settings of
// its own Send.
TEST(MailSmtp, SecondSendWhileOneRunsIsQueued) {
  SmtpServer server;
  Mailer m;
  m.Basic(server.address());
  m.Set(&CGif89a3::put_Subject, "one");
  EXPECT_EQ(m.c->Send(), S_OK);
  // Changed right after the first Send without waiting for it. The first mail must still say
  // "one", so Send has to take its own copy of the settings before it returns.
  m.Set(&CGif89a3::put_Subject, "two");
  EXPECT_EQ(m.c->Send(), S_OK);
  EXPECT_TRUE(m.c->mail.sender.WaitIdle(20000));
  EXPECT_EQ(m.c->mail.sender.finished(), 2u);
  ASSERT_EQ(server.WaitLine("MESSAGE", 10000), "MESSAGE 0");
  // Each WaitLine call moves on past the line it returned, so the same prefix now yields the
  // second message.
  ASSERT_EQ(server.WaitLine("MESSAGE", 10000), "MESSAGE 1");
  EXPECT_EQ(server.File(0, "subject"), "one");
  EXPECT_EQ(server.File(1, "subject"), "two");
}

// The client's exact exchange, written down as data.
TEST(MailSmtpWire, ExchangeWithLoginInOrder) {
  // Every ReadUntil takes one client step before the next answer goes out: EHLO, AUTH LOGIN, name,
  // password, MAIL, two RCPT, DATA, the message up to the lone dot, and QUIT. The hyphen in 250-mx
  // marks a reply that continues, so the client has to read the second line before it sends AUTH.
  ScriptedPeer peer({Script()
                         .Send("220 mx ESMTP\r\n")
                         .ReadUntil("\r\n")
                         .Send("250-mx\r\n250 AUTH LOGIN\r\n")
                         .ReadUntil("\r\n")
                         .Send("334 VXNlcm5hbWU6\r\n")
                         .ReadUntil("\r\n")
                         .Send("334 UGFzc3dvcmQ6\r\n")
                         .ReadUntil("\r\n")
                         .Send("235 ok\r\n")
                         .ReadUntil("\r\n")
                         .Send("250 ok\r\n")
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
  Mailer m;
  m.Basic("127.0.0.1:" + std::to_string(peer.port()), "a@example.org, b@example.org");
  m.Set(&CGif89a3::put_SendMailID, "cam");
  m.Set(&CGif89a3::put_SendMailPWD, "pw");
  EXPECT_EQ(m.SendAndWait(), Outcome::kSent);
  ASSERT_TRUE(peer.WaitFinished(1, 5000));
  const std::string got = peer.Received(0);
  // The exact comparison stops at the From header, since later headers such as the date differ
  // from run to run. Y2Ft and cHc= are the Base64 of the login cam and the password pw set above.
  // MAIL FROM carries the bare address, the From header the display name too.
  const std::string head =
      "EHLO localhost\r\n"
      "AUTH LOGIN\r\n"
      "Y2Ft\r\n"
      "cHc=\r\n"
      "MAIL FROM:<cam@example.org>\r\n"
      "RCPT TO:<a@example.org>\r\n"
      "RCPT TO:<b@example.org>\r\n"
      "DATA\r\n"
      "From: Camera <cam@example.org>\r\n";
  EXPECT_EQ(got.substr(0, head.size()), head);
  const std::string tail = "--\r\n.\r\nQUIT\r\n";
  // An ASSERT because a shorter exchange would make the subtraction below wrap around, and substr
  // would throw.
  ASSERT_GE(got.size(), tail.size());
  EXPECT_EQ(got.substr(got.size() - tail.size()), tail);
}

// RCPT answers: 250 and 251 (user not local, will forward) accept the
// recipient, 550 refuses it; the message goes when one was accepted.
TEST(MailSmtpWire, RecipientAnswers) {
  struct Case {
    std::vector<std::string> answers;  // one per recipient a@, b@, ...
    Outcome outcome;
  } cases[] = {
      {{"251 will forward"}, Outcome::kSent},
      {{"550 no such user"}, Outcome::kNoRecipient},
      {{"550 no such user", "251 will forward"}, Outcome::kSent},
      {{"550 no", "550 no"}, Outcome::kNoRecipient},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers.front() + " / " + c.answers.back());
    // The EHLO reply offers no AUTH and the Mailer has no login, so MAIL follows directly.
    Script s = Script().Send("220 mx\r\n").ReadUntil("\r\n").Send("250 mx\r\n");
    s.ReadUntil("\r\n").Send("250 ok\r\n");  // MAIL FROM
    std::string to, rcpts;
    for (size_t i = 0; i < c.answers.size(); ++i) {
      const std::string who = std::string(1, char('a' + i)) + "@example.org";
      to += (i ? "," : "") + who;
      rcpts += "RCPT TO:<" + who + ">\r\n";
      s.ReadUntil("\r\n").Send(c.answers[i] + "\r\n");
    }
    // One accepted recipient leads to DATA and the message. With none the client drops the
    // transaction with RSET, which the script answers before the QUIT.
    const bool sent = c.outcome == Outcome::kSent;
    if (sent)
      s.ReadUntil("\r\n").Send("354 go\r\n").ReadUntil("\r\n.\r\n").Send("250 queued\r\n");
    else
      s.ReadUntil("\r\n").Send("250 reset\r\n");
    s.ReadUntil("\r\n").Send("221 bye\r\n").Close();
    ScriptedPeer peer({s});
    Mailer m;
    m.Basic("127.0.0.1:" + std::to_string(peer.port()), to);
    EXPECT_EQ(m.SendAndWait(), c.outcome);
    ASSERT_TRUE(peer.WaitFinished(1, 5000));
    const std::string head = "EHLO localhost\r\nMAIL FROM:<cam@example.org>\r\n" + rcpts +
                             (sent ? "DATA\r\n" : "RSET\r\nQUIT\r\n");
    EXPECT_EQ(peer.Received(0).substr(0, head.size()), head);
  }
}

// A server that refuses EHLO is greeted with HELO; no login is set, so there
// is no AUTH.
TEST(MailSmtpWire, HeloWhenEhloIsRefused) {
  ScriptedPeer peer({Script()
                         .Send("220 old\r\n")
                         .ReadUntil("\r\n")
                         .Send("502 what\r\n")
                         .ReadUntil("\r\n")
                         .Send("250 old\r\n")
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
  Mailer m;
  m.Basic("127.0.0.1:" + std::to_string(peer.port()));
  EXPECT_EQ(m.SendAndWait(), Outcome::kSent);
  ASSERT_TRUE(peer.WaitFinished(1, 5000));
  // MAIL directly after HELO is what shows that no AUTH was sent.
  const std::string head = "EHLO localhost\r\nHELO localhost\r\nMAIL FROM:<cam@example.org>\r\n";
  EXPECT_EQ(peer.Received(0).substr(0, head.size()), head);
}

// A server that greets and then says nothing: the wait for its reply ends
// after m_lMailReceiveTimeout, and the connection is closed.
TEST(MailSmtpWire, SilentServerTimesOut) {
  ScriptedPeer peer({Script().Send("220 mx\r\n").StayOpen()});
  Mailer m;
  m.Basic("127.0.0.1:" + std::to_string(peer.port()));
  // The timeout is in seconds. The wait must last at least 900 ms, which allows some slack in
  // timing, and stay below 1900 ms, because a second wait for QUIT would bring it to about 2000.
  m.c->mail.m_lMailReceiveTimeout = 1;
  auto t0 = Clock::now();
  EXPECT_EQ(m.SendAndWait(), Outcome::kTimedOut);
  EXPECT_GE(MsSince(t0), 900);
  EXPECT_LT(MsSince(t0), 1900) << "no second wait for an answer to QUIT";
  EXPECT_TRUE(peer.WaitFinished(1, 5000)) << "the client kept the connection open";
  EXPECT_EQ(peer.Received(0), "EHLO localhost\r\n");
}

// Send returns before any traffic; destroying the control while the worker
// waits for a reply (100 s by default) ends the worker at once.
TEST(MailSmtpWire, SendReturnsAtOnceAndDestructionEndsTheWorker) {
  // The greeting is held back for 300 ms. Send has to return within 200 ms, so a Send that waited
  // for the greeting would fail.
  ScriptedPeer peer({Script().Wait(300).Send("220 mx\r\n").ReadUntil("\r\n").StayOpen()});
  Mailer m;
  m.Basic("127.0.0.1:" + std::to_string(peer.port()));
  auto t0 = Clock::now();
  EXPECT_EQ(m.c->Send(), S_OK);
  EXPECT_LT(MsSince(t0), 200);
  EXPECT_EQ(peer.Received(0), "");
  // Once the EHLO is in, the worker is inside its reply wait.
  ASSERT_TRUE(peer.WaitFinished(1, 5000));
  ASSERT_EQ(peer.Received(0), "EHLO localhost\r\n");
  t0 = Clock::now();
  // The destructor has to wake the worker out of its reply wait. The 1 s limit is far below the
  // default timeout, so merely waiting for the worker to time out would fail.
  m.c.reset();
  EXPECT_LT(MsSince(t0), 1000);
}

}  // namespace
