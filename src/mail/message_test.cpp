/*
 * Checks the mail text functions against exact bytes, without a network. The message tests start
 * from the one sample that Parts returns and change just the fields they are about, so an edit to
 * the sample shifts several expected strings. The dot-stuffing tests run DotStuff alone and on
 * built messages, the way RunMailJob chains the two. The last tests cover the address helpers that
 * decide what reaches the SMTP commands.
 */
#include "mail/message.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "mail/address.h"

namespace mail {
namespace {

MessageParts Parts() {
  MessageParts p;
  p.from = "Camera 1 <cam@example.org>";
  p.to = {"a@example.org", "Bob <b@example.org>"};
  p.subject = "Motion";
  p.text = "Hello\nsecond line";
  p.attachment_name = "snap.jpg";
  // The length is given explicitly for these raw bytes. Four bytes make two Base64 groups, the
  // second holding one byte and two pads: "/9j/4A==".
  p.attachment = std::string("\xff\xd8\xff\xe0", 4);
  p.date = "Tue, 22 Dec 2026 18:31:02 +0100";
  p.boundary = "B0UND";
  p.charset = "windows-1252";
  return p;
}

// Compares the message whole, so a change in header order, spacing or line ends shows up here. The
// sample text has a lone LF and no final line end; both come out as CR LF.
TEST(MailMessage, WholeMessageBytes) {
  EXPECT_EQ(BuildMessage(Parts()),
            "From: Camera 1 <cam@example.org>\r\n"
            "To: a@example.org, Bob <b@example.org>\r\n"
            "Subject: Motion\r\n"
            "Date: Tue, 22 Dec 2026 18:31:02 +0100\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: multipart/mixed; boundary=\"B0UND\"\r\n"
            "\r\n"
            "This is a multi-part message in MIME format.\r\n"
            "--B0UND\r\n"
            "Content-Type: text/plain; charset=\"us-ascii\"\r\n"
            "Content-Transfer-Encoding: 7bit\r\n"
            "\r\n"
            "Hello\r\n"
            "second line\r\n"
            "--B0UND\r\n"
            "Content-Type: application/octet-stream; name=\"snap.jpg\"\r\n"
            "Content-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment; filename=\"snap.jpg\"\r\n"
            "\r\n"
            "/9j/4A==\r\n"
            "--B0UND--\r\n");
}

TEST(MailMessage, NoAttachmentPartWithoutName) {
  MessageParts p = Parts();
  p.attachment_name.clear();
  std::string m = BuildMessage(p);
  EXPECT_EQ(m.find("application/octet-stream"), std::string::npos);
  // The closing boundary follows the text directly, with no empty part in between.
  EXPECT_NE(m.find("second line\r\n--B0UND--\r\n"), std::string::npos);
}

TEST(MailMessage, EightBitTextAndSubjectAreEncoded) {
  MessageParts p = Parts();
  // One byte above 127 is enough to move the text part from 7bit to quoted-printable and to name
  // the charset given in the parts.
  p.text = "Bewegung erkannt: T\xfcr";
  p.subject = "T\xfcr";
  std::string m = BuildMessage(p);
  // The bytes 54 FC 72 fill one Base64 group exactly, hence "VPxy" without padding.
  EXPECT_NE(m.find("Subject: =?windows-1252?B?VPxy?=\r\n"), std::string::npos);
  EXPECT_NE(m.find("Content-Type: text/plain; charset=\"windows-1252\"\r\n"
                   "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                   "Bewegung erkannt: T=FCr\r\n"),
            std::string::npos);
}

// A CR or LF in a header value must not start a header of its own.
TEST(MailMessage, LineBreaksInHeaderValuesAreCut) {
  // The four values use CR LF, a lone LF and a lone CR, since each of them must end the value.
  MessageParts p = Parts();
  p.from = "cam@example.org\r\nBcc: victim@example.org";
  p.to = {"a@example.org\nX-Injected: 1"};
  p.subject = "Hi\rContent-Type: text/html";
  p.attachment_name = "snap.jpg\"\r\nX-Evil: 1";
  std::string m = BuildMessage(p);
  EXPECT_EQ(m.find("Bcc:"), std::string::npos);
  EXPECT_EQ(m.find("X-Injected"), std::string::npos);
  EXPECT_EQ(m.find("text/html"), std::string::npos);
  EXPECT_EQ(m.find("X-Evil"), std::string::npos);
  // The three headers follow one another directly, which shows that the cut leaves neither a
  // remainder nor an empty line; an empty line would end the headers early.
  EXPECT_NE(m.find("From: cam@example.org\r\nTo: a@example.org\r\nSubject: Hi\r\n"), std::string::npos);
  // A quote in the name is escaped inside the quoted parameter.
  EXPECT_NE(m.find("name=\"snap.jpg\\\"\""), std::string::npos);
}

// Covers a dot at the very start, on a line of its own, before other text and in mid-line, where
// it stays single. The last case has no line end and gets one before the closing dot.
TEST(MailDotStuff, LinesStartingWithADotAndTheEnd) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a\r\n", "a\r\n.\r\n"},
      {".\r\n", "..\r\n.\r\n"},
      {"a\r\n.\r\nb\r\n", "a\r\n..\r\nb\r\n.\r\n"},
      {"..x\r\n.y\r\n", "...x\r\n..y\r\n.\r\n"},
      {"a.b\r\n", "a.b\r\n.\r\n"},
      {"no end", "no end\r\n.\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(DotStuff(c.in), c.out) << c.in;
}

// A message text of a lone "." line cannot end DATA early.
TEST(MailDotStuff, MessageTextDotLine) {
  MessageParts p = Parts();
  // The two dot lines are closed by different line ends, and the second one follows a lone CR.
  // Line ends are unified before dot-stuffing, so both dots are seen at a line start and doubled.
  p.text = "before\n.\nafter\r.\r\n";
  std::string data = DotStuff(BuildMessage(p));
  EXPECT_NE(data.find("before\r\n..\r\nafter\r\n..\r\n--B0UND"), std::string::npos);
  // The end mark with the CR LF before it is five bytes long. Finding its first match at size
  // minus 5 proves that there is no earlier one.
  EXPECT_EQ(data.find("\r\n.\r\n"), data.size() - 5);
}

// Whatever the text and the attachment hold, the end of data appears once,
// at the end, and no line is longer than SMTP allows.
TEST(MailDotStuff, RandomTextNeverEndsDataEarly) {
  // The fixed seed makes each run draw the same texts, so a failure can be repeated.
  std::mt19937 rng(3);
  // The dot is listed twice to make dot lines more frequent. The last byte is not ASCII, so texts
  // that contain it take the quoted-printable path and the rest go out as 7bit.
  const char alphabet[] = {'.', '.', '\r', '\n', 'a', ' ', '\xe9'};
  for (int round = 0; round < 200; ++round) {
    MessageParts p = Parts();
    p.text.clear();
    // The length is drawn once, when the loop starts; i then counts down from it. A length of 0
    // tests the empty text.
    for (int i = std::uniform_int_distribution<int>(0, 259)(rng); i > 0; --i)
      p.text += alphabet[std::uniform_int_distribution<size_t>(0, sizeof alphabet - 1)(rng)];
    // Up to 3000 bytes become about 4000 Base64 characters, so the length check below also proves
    // that the encoder breaks its lines.
    p.attachment.assign(std::uniform_int_distribution<size_t>(0, 3000)(rng), '.');
    std::string data = DotStuff(BuildMessage(p));
    ASSERT_EQ(data.find("\r\n.\r\n"), data.size() - 5) << p.text;
    // Each step jumps past the CR LF just found, so e - i is the line length without its line end,
    // which is what the limit of 998 counts.
    for (size_t i = 0, e; (e = data.find("\r\n", i)) != std::string::npos; i = e + 2) ASSERT_LE(e - i, 998u);
  }
}

// Day, hour, minute and second have one digit here to show that the day is printed unpadded and
// the time with leading zeros.
TEST(MailDate, Rfc822FormWithNumericZone) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 2;
  t.tm_wday = 3;
  t.tm_hour = 8;
  t.tm_min = 5;
  t.tm_sec = 9;
  EXPECT_EQ(Rfc822Date(t, 0), "Wed, 2 Dec 2026 08:05:09 +0000");
  // 19800 seconds are 330 minutes, 5 hours and 30 minutes, which gives +0530.
  EXPECT_EQ(Rfc822Date(t, 5 * 3600 + 1800), "Wed, 2 Dec 2026 08:05:09 +0530");
  EXPECT_EQ(Rfc822Date(t, -8 * 3600), "Wed, 2 Dec 2026 08:05:09 -0800");
  EXPECT_NE(NewBoundary(), NewBoundary());
}

TEST(MailAddress, RecipientListSplitting) {
  struct Case {
    std::string in;
    std::vector<std::string> out;
  } cases[] = {
      {"a@x.org", {"a@x.org"}},
      {"a@x.org,b@x.org", {"a@x.org", "b@x.org"}},
      {" a@x.org , b@x.org ,", {"a@x.org", "b@x.org"}},
      {"a@x.org\r\nb@x.org\tc@x.org\nd@x.org", {"a@x.org", "b@x.org", "c@x.org", "d@x.org"}},
      {"Ann <a@x.org>, Bob <b@x.org>", {"Ann <a@x.org>", "Bob <b@x.org>"}},
      {",, \t\r\n", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitRecipients(c.in), c.out) << c.in;
}

// An empty string and nullopt mean different things: Prepare goes on with an empty sender but
// answers nullopt with kSenderRefused. Text after the closing bracket, a missing bracket, an inner
// space and a line break each give nullopt, because the address is pasted into MAIL FROM and RCPT
// TO.
TEST(MailAddress, EnvelopeAddressRefusesCommandParameters) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"a@x.org", "a@x.org"},
      {"  Ann <a@x.org> ", "a@x.org"},
      {"\"A, B\" < a@x.org >", "a@x.org"},
      {"", ""},
      {"a@x.org> SIZE=1", std::nullopt},
      {"Ann <a@x.org", std::nullopt},
      {"a b@x.org", std::nullopt},
      {"a@x.org\r\nRSET", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(EnvelopeAddress(c.in), c.out) << c.in;
}

// Ports run from 1 to 65535. A colon with no number after it is an error and doesn't fall back to
// the default port.
TEST(MailAddress, ServerWithAndWithoutPort) {
  struct Case {
    std::string in;
    bool ok;
    std::string host;
    int port;
  } cases[] = {
      {"mail.example.org", true, "mail.example.org", 25},
      {" 127.0.0.1:2525 ", true, "127.0.0.1", 2525},
      {"host:65535", true, "host", 65535},
      {"host:0", false, "", 0},
      {"host:70000", false, "", 0},
      {"host:25x", false, "", 0},
      {"host:", false, "", 0},
      {":25", false, "", 0},
      {"", false, "", 0},
  };
  for (const auto& c : cases) {
    auto s = ParseServer(c.in, 25);
    // The assertion ends the test on a mismatch, so past the next line s holds a value.
    ASSERT_EQ(s.has_value(), c.ok) << c.in;
    if (!s) continue;
    EXPECT_EQ(s->host, c.host);
    EXPECT_EQ(s->port, c.port);
  }
  EXPECT_EQ(ParseServer("h", 587)->port, 587);
}

// Both slash and backslash end a directory, whatever the system, and a line break cuts the name.
TEST(MailAddress, AttachmentNameOfAPath) {
  EXPECT_EQ(AttachmentName("/tmp/pics/snap.jpg"), "snap.jpg");
  EXPECT_EQ(AttachmentName("C:\\pics\\snap.jpg"), "snap.jpg");
  EXPECT_EQ(AttachmentName("snap.jpg"), "snap.jpg");
  EXPECT_EQ(AttachmentName("/tmp/a\r\nb.jpg"), "a");
}

}  // namespace
}  // namespace mail
