// The picture stream's multipart reader and its part headers. The stream is
// fed whole and in pieces of sizes the fuzzer chooses: the reader promises
// the same events for any split, so the two runs must agree event for event.
// Every header block read also goes through the Date line parser.
#include <fuzzer/FuzzedDataProvider.h>

#include <optional>
#include <string>
#include <vector>

#include "check.h"
#include "session/multipart_header.h"
#include "session/multipart_reader.h"
#include "splits.h"
#include "state/clock_io_state.h"

namespace {

using session::MultipartReader;

struct Seen {
  MultipartReader::Event::Kind kind;
  size_t length;
  std::string picture;
  session::PartHeader header;
  bool operator==(const Seen& o) const {
    return kind == o.kind && length == o.length && picture == o.picture &&
           header.reconnect == o.header.reconnect && header.part_length == o.header.part_length &&
           header.date_line == o.header.date_line && header.boundary == o.header.boundary;
  }
};

// The events of one connection's stream, fed in pieces of `chunks` sizes
// (cycled), until the reader asks for a new connection.
std::vector<Seen> Read(std::string_view stream, const std::vector<size_t>& chunks) {
  MultipartReader r;
  r.Reset();
  r.RequestSent();
  std::vector<Seen> seen;
  session::ClockIo clock;
  bool go_on = true;
  for (size_t pos = 0, c = 0; go_on && pos < stream.size(); ++c) {
    const size_t n = std::min(chunks[c % chunks.size()], stream.size() - pos);
    const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data() + pos);
    go_on = r.Feed(std::span<const uint8_t>(bytes, n), [&](const MultipartReader::Event& ev) {
      Seen s{ev.kind, ev.length, {}, ev.header};
      if (ev.kind == MultipartReader::Event::kPicture) {
        FUZZ_CHECK(ev.picture.size() >= MultipartReader::kMinPicture);
        FUZZ_CHECK(ev.picture.size() <= MultipartReader::kMaxPicture);
        s.picture.assign(reinterpret_cast<const char*>(ev.picture.data()), ev.picture.size());
      }
      if (ev.header.date_line) {
        FUZZ_CHECK(ev.header.date_line->size() <= session::kDateLineMax);
        session::ApplyCameraDate(session::ParseDateLine(*ev.header.date_line), clock);
      }
      if (ev.header.boundary) FUZZ_CHECK(ev.header.boundary->size() <= session::kBoundaryMax);
      // "A part of length 0 never completes" comes whenever a step finds
      // nothing else to do, so how often depends on the pieces: no outcome.
      if (ev.kind == MultipartReader::Event::kZeroLength) return true;
      seen.push_back(std::move(s));
      return true;
    });
    go_on = go_on && !r.OverLimit();
    pos += n;
  }
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::vector<size_t> chunks = fuzz::ConsumeSplits(in, 8, 2000);
  const std::string stream = in.ConsumeRemainingBytesAsString();
  const std::vector<Seen> whole = Read(stream, {stream.size() + 1});
  const std::vector<Seen> split = Read(stream, chunks);
  FUZZ_CHECK(whole == split);
  // The header parser alone, on the whole input as one block.
  session::PartHeader h = session::ParsePartHeader(stream);
  if (h.date_line) session::ParseDateLine(*h.date_line);
  return 0;
}
