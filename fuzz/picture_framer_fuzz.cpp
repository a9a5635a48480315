// The TCP picture protocol's framing: "0110" requests answered by a 4-byte
// length and the picture. The camera's bytes are read whole and cut into
// segments the fuzzer chooses: the pictures must be the same either way,
// none longer than the protocol's limit.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "byte_link.h"
#include "check.h"
#include "session/picture_protocol.h"
#include "splits.h"

namespace {

namespace pp = session::picture_protocol;

struct Outcome {
  std::vector<std::string> pictures;
  pp::Fetch::Kind last = pp::Fetch::kNone;
  bool operator==(const Outcome&) const = default;
};

Outcome Fetch(const std::string& camera, std::vector<size_t> segments) {
  fuzz::ByteLink link(camera, std::move(segments));
  std::vector<uint8_t> picture(pp::kMaxPictureLength);
  Outcome o;
  // Each fetch consumes bytes or ends the run, so this is bounded.
  while (!link.drained()) {
    const pp::Fetch f = pp::FetchPicture(link, picture, 1);
    o.last = f.kind;
    if (f.kind == pp::Fetch::kReconnect) break;
    if (f.kind == pp::Fetch::kPicture) {
      FUZZ_CHECK(f.length > 0 && f.length <= pp::kMaxPictureLength);
      o.pictures.emplace_back(reinterpret_cast<const char*>(picture.data()), f.length);
    }
  }
  for (const std::string& s : link.sent()) FUZZ_CHECK(s == pp::kRequestPicture);
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::vector<size_t> segments = fuzz::ConsumeSplits(in, 6, 5000);
  const std::string camera = in.ConsumeRemainingBytesAsString();
  FUZZ_CHECK(Fetch(camera, {}) == Fetch(camera, segments));
  return 0;
}
