/*
 * Feeds fixed status lines and greeting ends to the failure makers and checks the cause, and for
 * status lines also the place and detail, that an observer would be given.
 */
#include "session/stream_failure.h"

#include <gtest/gtest.h>

namespace session {
namespace {

TEST(StreamFailure, TheAnswersStatusLineNamesTheCause) {
  struct Case {
    const char* first_bytes;
    std::optional<Cause> cause;  // nullopt: nothing wrong (yet)
  };
  const Case cases[] = {
      {"HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=b\r\n", std::nullopt},
      {"HTTP/1.0 401 Unauthorized\r\n", Cause::kLoginRefused},
      {"HTTP/1.1 404 Not Found\r\n", Cause::kBadAnswer},
      {"HTTP/1.0 503 Busy\r\n\r\n", Cause::kBadAnswer},
      {"HTTP/1.0 401 Unauth", std::nullopt},  // the line is not all in yet
      {"0200", std::nullopt},                 // not an HTTP answer: the reader decides
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    auto f = AnswerFailure(c.first_bytes, "127.0.0.1:8481");
    // ASSERT rather than EXPECT, since c.cause is dereferenced below whenever f holds a value.
    ASSERT_EQ(f.has_value(), c.cause.has_value()) << c.first_bytes;
    if (f) {
      EXPECT_EQ(f->cause, *c.cause) << c.first_bytes;
      EXPECT_EQ(f->where, "127.0.0.1:8481");
    }
  }
  // The detail is the status line up to, but without, its line end.
  EXPECT_EQ(AnswerFailure("HTTP/1.0 404 Not Found\r\n", "h:1")->detail, "HTTP/1.0 404 Not Found");
}

TEST(StreamFailure, ARefusedGreetingIsARefusedLogin) {
  using E = picture_protocol::GreetingState::End;
  EXPECT_EQ(GreetingFailure(E::kRefused, "c:1").cause, Cause::kLoginRefused);
  EXPECT_EQ(GreetingFailure(E::kUnknownCode, "c:1").cause, Cause::kBadAnswer);
  // A short read and an unknown code share one cause; only their detail text tells them apart.
  EXPECT_EQ(GreetingFailure(E::kShortRead, "c:1").cause, Cause::kBadAnswer);
}

}  // namespace
}  // namespace session
