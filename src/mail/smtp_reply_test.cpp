/*
 * Checks the reply reader on whole replies, on a stream cut at random places and on input that
 * outgrows the size limit.
 */
#include "mail/smtp_reply.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace mail {
namespace {

using State = SmtpReplyReader::State;

TEST(SmtpReplyReader, RepliesOfOneAndManyLines) {
  struct Case {
    std::string bytes;
    State state;
    int code;
    std::string last;
  } cases[] = {
      {"220 mail.example ESMTP\r\n", State::kDone, 220, "220 mail.example ESMTP"},
      {"250-mail.example\r\n250-AUTH LOGIN PLAIN\r\n250 HELP\r\n", State::kDone, 250, "250 HELP"},
      {"334\r\n", State::kDone, 334, "334"},
      {"354 go\n", State::kDone, 354, "354 go"},  // bare LF
      {"250-first\r\n250-second\r\n", State::kNeedMore, 0, ""},
      {"250 no line end yet", State::kNeedMore, 0, ""},
      {"HTTP/1.0 200 OK\r\n", State::kBad, 0, ""},
      {"25\r\n", State::kBad, 0, ""},
      {"250+odd\r\n", State::kBad, 0, ""},
  };
  // Code 0 and an empty last line are expected unless the state is kDone, because Parse sets both
  // only at the line that ends a reply.
  for (const auto& c : cases) {
    SmtpReplyReader r;
    EXPECT_EQ(r.Feed(c.bytes), c.state) << c.bytes;
    EXPECT_EQ(r.code(), c.code) << c.bytes;
    EXPECT_EQ(r.last_line(), c.last) << c.bytes;
  }
}

// The same replies, cut at random places, give the same results; what follows
// a reply is kept for the next.
TEST(SmtpReplyReader, AnyChunkingAndBytesAfterAReply) {
  const std::string stream = "220 hi\r\n250-a\r\n250-b\r\n250 c\r\n334 VXNlcm5hbWU6\r\n235 ok\r\n";
  const int codes[] = {220, 250, 334, 235};
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    SmtpReplyReader r;
    std::vector<int> got;
    size_t pos = 0;
    while (pos < stream.size()) {
      size_t n = std::uniform_int_distribution<size_t>(1, 9)(rng);
      State s = r.Feed(std::string_view(stream).substr(pos, n));
      pos += n;
      // One piece can finish two replies: the '\n' ending the 334 line and the 8 bytes of "235
      // ok\r\n" fit into 9 bytes. An if would leave the second one unread.
      while (s == State::kDone) {
        got.push_back(r.code());
        r.Next();
        s = r.Parse();
      }
      ASSERT_NE(s, State::kBad);
    }
    EXPECT_EQ(got, std::vector<int>(std::begin(codes), std::end(codes)));
  }
}

TEST(SmtpReplyReader, EndlessReplyIsBad) {
  SmtpReplyReader r;
  State s = State::kNeedMore;
  // Each line has 24 bytes, so the 2731st brings the reply to 65544 bytes, past the limit of
  // 65536, long before the loop's own end.
  for (int i = 0; i < 10000 && s == State::kNeedMore; ++i) s = r.Feed("250-more and more text\r\n");
  EXPECT_EQ(s, State::kBad);
  SmtpReplyReader r2;
  // Without a '\n' no line is ever checked; the buffer's size alone must give kBad.
  EXPECT_EQ(r2.Feed(std::string(SmtpReplyReader::kMaxReply + 1, 'x')), State::kBad);
}

}  // namespace
}  // namespace mail
