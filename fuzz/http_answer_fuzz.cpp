// The readers of an HTTP answer, over any bytes: the header end, the
// Content-Length value, the body taken by that length into a buffer of the
// harness's size, the first line, and the status-line judgements (an
// exchange's answer, and the picture stream's first bytes however they
// arrive). Each agrees with a plain reading of the text, and the body never
// leaves its buffer.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "check.h"
#include "session/stream_failure.h"
#include "splits.h"
#include "transport/exchange.h"
#include "transport/failures.h"

namespace {

// "HTTP/x 401 ...": the second word begins with 401.
bool Says401(std::string_view line) {
  const size_t blank = line.find(' ');
  return line.substr(0, 5) == "HTTP/" && blank != std::string_view::npos &&
         line.substr(blank + 1, 3) == "401";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const size_t capacity = in.ConsumeIntegralInRange<size_t>(0, 4096);
  const std::vector<size_t> pieces = fuzz::ConsumeSplits(in, 4, 64);
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  // An exchange's answer as the buffer holds it: the bytes and a zero after.
  std::vector<uint8_t> buffer(bytes.begin(), bytes.end());
  buffer.push_back(0);
  transport::Answer a(buffer, bytes.size(), nullptr);
  const std::string_view text = a.text();
  FUZZ_CHECK(text == std::string_view(bytes).substr(0, bytes.find('\0')));

  const std::optional<size_t> end = a.HeaderEnd();
  FUZZ_CHECK(end.has_value() == (text.find("\r\n\r\n") != std::string_view::npos));
  if (end) FUZZ_CHECK(*end == text.find("\r\n\r\n"));

  const std::optional<size_t> length = a.ContentLength();
  const size_t key = text.find("Content-Length:");
  FUZZ_CHECK(length.has_value() == (key != std::string_view::npos));
  if (length && *length <= (size_t{1} << 40)) {
    // The digits after the blanks, as a number.
    size_t p = key + 15, v = 0;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9' && v <= (size_t{1} << 40))
      v = v * 10 + size_t(text[p++] - '0');
    FUZZ_CHECK(v == *length);
  }

  // The body into exactly `capacity` bytes of its own (ASan sees any write
  // past them): no more than the length, the room, or the bytes after the
  // header end, and those bytes as they came.
  std::vector<uint8_t> body(capacity);
  const size_t got = a.BodyByLength(capacity ? body.data() : nullptr, capacity, 0);
  if (!end || !length || capacity == 0) {
    FUZZ_CHECK(got == 0);
  } else {
    const size_t after = bytes.size() > *end + 4 ? bytes.size() - (*end + 4) : 0;
    FUZZ_CHECK(got == std::min({*length, capacity, after}));
    FUZZ_CHECK(std::memcmp(body.data(), bytes.data() + *end + 4, got) == 0);
  }

  const std::string_view first = a.FirstLine();
  FUZZ_CHECK(text.substr(0, first.size()) == first && first.find_first_of("\r\n") == std::string_view::npos);
  const session::Failure judged = transport::UnexpectedStatusLine(first, "cam:80");
  FUZZ_CHECK((judged.cause == session::Cause::kLoginRefused) == Says401(first));
  FUZZ_CHECK(judged.cause == session::Cause::kLoginRefused || judged.cause == session::Cause::kBadAnswer);

  // The picture stream judges its first 64 bytes as they come: the first
  // verdict it reaches is the one the whole status line gives.
  const std::string_view head = std::string_view(bytes).substr(0, 64);
  std::optional<session::Failure> whole = session::AnswerFailure(head, "cam:80");
  std::optional<session::Failure> seen;
  for (size_t at = 0, i = 0; at < head.size() && !seen; ++i) {
    at = std::min(head.size(), at + pieces[i % pieces.size()]);
    seen = session::AnswerFailure(head.substr(0, at), "cam:80");
  }
  FUZZ_CHECK(seen.has_value() == whole.has_value());
  if (seen) FUZZ_CHECK(seen->cause == whole->cause && seen->detail == whole->detail);
  if (whole)
    FUZZ_CHECK((whole->cause == session::Cause::kLoginRefused) == Says401(head.substr(0, head.find("\r\n"))));
  return 0;
}
