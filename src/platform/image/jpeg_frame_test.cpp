// The marker walk against the codec's own header read, which is the judge:
// on every kind of picture, on every cut of a header, and on damaged ones.
#include "platform/image/jpeg_frame.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <string>
#include <vector>

#include "platform/image/damaged_jpeg_testing.h"
#include "platform/image/jpeg.h"

namespace image {
namespace {

using testing::DamagedVariants;
using testing::FindSegment;
using testing::TestJpeg;
using Bytes = std::vector<uint8_t>;

// One reader's answer, status and info together, so that the two readers can be compared field by
// field.
struct Read {
  Status status;
  JpegInfo info;
};
// The whole vector goes in, so its size alone tells the reader where the data ends; an empty
// vector is the cut at 0 and gives kNotJpeg.
Read Walk(const Bytes& b) {
  Read r;
  r.status = ReadJpegFrame(b.data(), b.size(), &r.info);
  return r;
}
Read Codec(const Bytes& b) {
  Read r;
  r.status = ReadJpegInfo(b.data(), b.size(), &r.info);
  return r;
}
// The fields are compared only when both say kOk, because the walk writes info only on success. A
// failed ASSERT leaves just this helper, so the caller's loop goes on to its next case, and the
// trace tells which one disagreed.
void ExpectAgree(const Bytes& b, const std::string& what) {
  SCOPED_TRACE(what);
  const Read walk = Walk(b), codec = Codec(b);
  ASSERT_EQ(walk.status, codec.status);
  if (codec.status != Status::kOk) return;
  EXPECT_EQ(walk.info.width, codec.info.width);
  EXPECT_EQ(walk.info.height, codec.info.height);
  EXPECT_EQ(walk.info.bits, codec.info.bits);
}

// Returns a copy with `in` put before the byte at `at`. Nothing behind it needs adjusting:
// segments are found one after another by their lengths, not by offsets from the start.
Bytes Spliced(const Bytes& b, size_t at, const Bytes& in) {
  Bytes out = b;
  out.insert(out.begin() + ptrdiff_t(at), in.begin(), in.end());
  return out;
}

TEST(JpegFrame, AgreesWithTheCodecOnEveryKindAndEveryCutOfTheHeader) {
  // Covers one, three and four components (8 bits for grey, 24 for the others), the progressive
  // frame marker, and sizes such as 65 x 47 that must come back as they are, not rounded up to
  // whole blocks.
  const std::vector<std::pair<std::string, Bytes>> kinds = {
      {"4:2:0", TestJpeg(64, 48, TJPF_BGR, TJSAMP_420)},
      {"4:2:2", TestJpeg(65, 47, TJPF_BGR, TJSAMP_422)},
      {"4:4:4", TestJpeg(640, 480, TJPF_BGR, TJSAMP_444)},
      {"4:4:0", TestJpeg(16, 16, TJPF_BGR, TJSAMP_440)},
      {"4:1:1", TestJpeg(33, 9, TJPF_BGR, TJSAMP_411)},
      {"grey", TestJpeg(64, 48, TJPF_GRAY, TJSAMP_GRAY)},
      {"progressive", TestJpeg(64, 48, TJPF_BGR, TJSAMP_420, TJFLAG_PROGRESSIVE)},
      {"cmyk", TestJpeg(64, 48, TJPF_CMYK, TJSAMP_444)},
  };
  for (const auto& [name, jpeg] : kinds) {
    ASSERT_FALSE(jpeg.empty()) << name;
    // Agreement alone would also hold if both readers refused the picture, so the walk has to
    // accept it first.
    ASSERT_EQ(Walk(jpeg).status, Status::kOk) << name;
    ExpectAgree(jpeg, name);
    const size_t scan = FindSegment(jpeg, 0xDA);
    ASSERT_NE(scan, std::string::npos) << name;
    // A scan header is 2 marker bytes, 2 of length, 1 count, 2 per component and 3 more: 14 bytes
    // for three components, 16 for CMYK's four. Going to scan + 16 therefore takes in the cut
    // where the answer turns from kNotJpeg to kOk.
    for (size_t cut = 0; cut <= scan + 16 && cut <= jpeg.size(); ++cut)
      ExpectAgree(Bytes(jpeg.begin(), jpeg.begin() + ptrdiff_t(cut)),
                  name + " cut at " + std::to_string(cut));
  }
}

TEST(JpegFrame, AgreesWithTheCodecOnDamagedHeaders) {
  const Bytes good = TestJpeg(64, 48, TJPF_BGR, TJSAMP_420);
  const size_t sof = FindSegment(good, 0xC0), sos = FindSegment(good, 0xDA), dqt = FindSegment(good, 0xDB);
  ASSERT_NE(sof, std::string::npos);
  // Overwrites bytes in a copy of the good picture without changing its size; `at` is taken by
  // value, so it can serve as the running position.
  auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    Bytes b = good;
    for (uint8_t v : bytes) b[at++] = v;
    return b;
  };
  // Offsets count from a segment's 0xFF: +1 is the marker code and +3 the low length byte. In the
  // frame, +5 is the height, +7 the width and +9 the component count; in the scan, +4 is the
  // count, +5 and +7 the first two component ids. The copied segments are 14 and 19 bytes, marker
  // included, for three components.
  std::vector<std::pair<std::string, Bytes>> cases = {
      {"not a JPEG", Bytes(500, 0x42)},
      {"bytes before the first marker", Spliced(good, 0, {0x00})},
      {"stray bytes between segments", Spliced(good, dqt, {0x12, 0x34})},
      {"stuffed zero between segments", Spliced(good, dqt, {0xFF, 0x00})},
      {"restart interval", Spliced(good, dqt, {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x10})},
      {"restart interval of a wrong length", Spliced(good, dqt, {0xFF, 0xDD, 0x00, 0x03, 0x00})},
      {"table segment length 1", Spliced(good, dqt, {0xFF, 0xDB, 0x00, 0x01})},
      {"fill bytes before a marker", Spliced(good, dqt, {0xFF, 0xFF, 0xFF})},
      {"restart marker in the header", Spliced(good, dqt, {0xFF, 0xD0})},
      {"end of image before the scan", Spliced(good, dqt, {0xFF, 0xD9})},
      {"comment", Spliced(good, dqt, {0xFF, 0xFE, 0x00, 0x05, 'h', 'i', '!'})},
      {"unknown marker", Spliced(good, dqt, {0xFF, 0xF0, 0x00, 0x02})},
      {"segment length 1", Spliced(good, dqt, {0xFF, 0xE1, 0x00, 0x01})},
      {"segment past the end", with(dqt + 2, {0xFF, 0xF0})},
      {"lossless frame", with(sof + 1, {0xC3})},
      {"hierarchical frame", with(sof + 1, {0xC5})},
      {"arithmetic-coded frame marker on huffman data", with(sof + 1, {0xC9})},
      {"frame length off by one", with(sof + 3, {uint8_t(good[sof + 3] + 1)})},
      {"two components", with(sof + 9, {2})},
      {"zero height", with(sof + 5, {0, 0})},
      {"too wide", with(sof + 7, {0xFF, 0xFF})},
      {"scan names a component the frame lacks", with(sos + 5, {0x77})},
      {"scan names a component twice", with(sos + 7, {good[sos + 5]})},
      {"scan of no components", with(sos + 4, {0})},
      {"scan before the frame",
       Spliced(good, dqt, Bytes(good.begin() + ptrdiff_t(sos), good.begin() + ptrdiff_t(sos) + 14))},
      {"a second frame",
       Spliced(good, sos, Bytes(good.begin() + ptrdiff_t(sof), good.begin() + ptrdiff_t(sof) + 19))},
  };
  for (auto& d : DamagedVariants(good)) cases.emplace_back(d.name, d.bytes);
  // Cases are sorted by words in their names, so renaming one can change which check it gets. The
  // arithmetic-coded marker on huffman data lands among the tables too: the walk takes 0xC9 as a
  // decodable frame.
  for (const auto& [name, bytes] : cases) {
    // It does not look into the tables, where the codec may find fault.
    const bool tables =
        name.find("huffman") != std::string::npos || name.find("quantisation") != std::string::npos;
    if (tables) {
      EXPECT_EQ(Walk(bytes).status, Status::kOk) << name;
      continue;
    }
    ExpectAgree(bytes, name);
  }
}

}  // namespace
}  // namespace image
