// A damaged picture fails alone: the thread's decoder state never carries
// its error into the pictures that follow, on every decode path.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/damaged_jpeg_testing.h"
#include "platform/image/dib.h"
#include "platform/image/jpeg.h"
#include "platform/image/jpeg420.h"
#include "platform/image/ycc420.h"

namespace image {
namespace {

// What the pipeline does with one picture: header, then decode.
Status ReadAndDecode(const std::vector<uint8_t>& bytes, Dib& d) {
  JpegInfo info;
  if (Status s = ReadJpegInfo(bytes.data(), bytes.size(), &info); s != Status::kOk) return s;
  if (Status s = d.Allocate(info.width, info.height, info.bits); s != Status::kOk) return s;
  return DecodeJpeg(bytes.data(), bytes.size(), info, d);
}

TEST(JpegDamage, EveryLaterPictureStillDecodes) {
  struct Path {
    const char* name;
    int pf, samp;
    bool band;  // 4:2:0 through the band decoder (where the processor allows it)
  } paths[] = {
      {"4:2:0 band decoder", TJPF_BGR, TJSAMP_420, true},
      {"4:2:0 codec", TJPF_BGR, TJSAMP_420, false},
      {"4:4:4 codec", TJPF_BGR, TJSAMP_444, false},
      {"grey codec", TJPF_GRAY, TJSAMP_GRAY, false},
  };
  const bool band_usable = AllowYcc420Conversion(true);
  // Each path on a thread of its own: its decoders start fresh, and the
  // damages meet them one after the other, as a stream's pictures would.
  for (const Path& p : paths) {
    if (p.band && !band_usable) continue;  // no AVX2: the codec path cases cover this machine
    std::thread([&] {
      SCOPED_TRACE(p.name);
      AllowYcc420Conversion(p.band);
      const std::vector<uint8_t> good = testing::TestJpeg(64, 48, p.pf, p.samp);
      ASSERT_FALSE(good.empty());
      Dib want, got;
      ASSERT_EQ(ReadAndDecode(good, want), Status::kOk);
      const std::vector<testing::DamagedJpeg> damaged = testing::DamagedVariants(good);
      ASSERT_GE(damaged.size(), 10u);
      for (const testing::DamagedJpeg& d : damaged) {
        SCOPED_TRACE(d.name);
        EXPECT_NE(ReadAndDecode(d.bytes, got), Status::kOk) << "the damage went unnoticed";
        // The band decoder sees only what passes the header read; given the
        // damage itself, it must not keep it either.
        Status band = Status::kOk;
        if (p.band) {
          ASSERT_EQ(got.Allocate(64, 48, 24), Status::kOk);
          if (Decode420InBands(d.bytes.data(), d.bytes.size(), got, &band)) {
            EXPECT_NE(band, Status::kOk);
          }
        }
        for (int i = 0; i < 2; ++i) {
          ASSERT_EQ(ReadAndDecode(good, got), Status::kOk);
          ASSERT_EQ(got.size_bytes(), want.size_bytes());
          EXPECT_EQ(std::memcmp(got.pixels(), want.pixels(), want.size_bytes()), 0);
          // A decoder that fails quietly would leave the picture to the
          // codec, same bytes: ask the band decoder itself.
          if (p.band) {
            ASSERT_TRUE(Decode420InBands(good.data(), good.size(), got, &band));
            EXPECT_EQ(band, Status::kOk);
          }
        }
      }
    }).join();
  }
  AllowYcc420Conversion(true);
}

}  // namespace
}  // namespace image
