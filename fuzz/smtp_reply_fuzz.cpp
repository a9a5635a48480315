// Replies of an SMTP server, cut out of the bytes as they arrive. Fed whole
// and in pieces of sizes the fuzzer chooses, the reader must give the same
// replies (code and last line) and the same verdict on a broken server.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "check.h"
#include "mail/smtp_reply.h"
#include "splits.h"

namespace {

using mail::SmtpReplyReader;

struct Reply {
  int code;
  std::string last_line;
  bool operator==(const Reply&) const = default;
};
struct Outcome {
  std::vector<Reply> replies;
  bool bad = false;
  bool operator==(const Outcome&) const = default;
};

Outcome Read(const std::string& bytes, const std::vector<size_t>& chunks) {
  SmtpReplyReader r;
  Outcome o;
  for (size_t pos = 0, c = 0; pos < bytes.size() && !o.bad; ++c) {
    const size_t n = std::min(chunks[c % chunks.size()], bytes.size() - pos);
    SmtpReplyReader::State s = r.Feed(std::string_view(bytes).substr(pos, n));
    pos += n;
    // Every reply already whole in what was fed, as a client reading
    // several answers to pipelined commands would take them.
    while (s == SmtpReplyReader::State::kDone) {
      FUZZ_CHECK(r.code() >= 0 && r.code() <= 999 && r.last_line().size() >= 3);
      o.replies.push_back({r.code(), r.last_line()});
      r.Next();
      s = r.Parse();
    }
    o.bad = s == SmtpReplyReader::State::kBad;
  }
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::vector<size_t> chunks = fuzz::ConsumeSplits(in, 6, 300);
  const std::string bytes = in.ConsumeRemainingBytesAsString();
  FUZZ_CHECK(Read(bytes, {bytes.size() + 1}) == Read(bytes, chunks));
  return 0;
}
