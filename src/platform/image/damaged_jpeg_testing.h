// Test support: JPEG pictures damaged in the ways a faulty camera damages
// them, made from one good picture. Each damage is one the codec meets while
// reading the header or while starting to decode, the places where a
// decoder's state can outlive the picture. Used by the imaging, pipeline and
// stream tests and to seed the fuzzers; not part of the library.
#pragma once
#include <turbojpeg.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace image::testing {

// A w x h picture of TurboJPEG pixel format `pf` (TJPF_BGR, TJPF_GRAY, ...)
// and sampling `samp`, with content that differs from pixel to pixel.
inline std::vector<uint8_t> TestJpeg(int w, int h, int pf, int samp, int flags = 0, int quality = 85) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * size_t(tjPixelSize[pf]));
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 7) ^ (i / 97));
  tjhandle c = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> out;
  if (c && tjCompress2(c, px.data(), w, 0, h, pf, &buf, &size, samp, quality, flags) == 0)
    out.assign(buf, buf + size);
  tjFree(buf);
  if (c) tjDestroy(c);
  return out;
}

struct DamagedJpeg {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Offset of the `nth` marker segment `code` (0xFFcode) before the scan, or
// npos. Walks the segment lengths, so table bytes never pass for markers.
inline size_t FindSegment(const std::vector<uint8_t>& j, uint8_t code, int nth = 0) {
  size_t at = 2;  // after SOI
  while (at + 4 <= j.size() && j[at] == 0xFF) {
    if (j[at + 1] == code && nth-- == 0) return at;
    if (j[at + 1] == 0xDA) break;
    at += 2 + (size_t(j[at + 2]) << 8 | j[at + 3]);
  }
  return std::string::npos;
}

// The damages, each of `good` (a baseline JFIF picture as TurboJPEG writes
// it: SOI, APP0, DQT..., SOF0, DHT..., SOS). A damage the picture has no place
// for (e.g. a missing segment) is left out.
inline std::vector<DamagedJpeg> DamagedVariants(const std::vector<uint8_t>& good) {
  struct Byte {
    size_t offset;  // from the segment's 0xFF
    uint8_t value;
  };
  std::vector<DamagedJpeg> out;
  auto edit = [&](const char* name, uint8_t code, std::initializer_list<Byte> bytes) {
    const size_t at = FindSegment(good, code);
    if (at == std::string::npos) return;
    std::vector<uint8_t> b = good;
    for (const Byte& e : bytes) {
      if (at + e.offset >= b.size()) return;
      b[at + e.offset] = e.value;
    }
    out.push_back({name, std::move(b)});
  };
  const size_t dqt = FindSegment(good, 0xDB);
  if (dqt != std::string::npos) {
    std::vector<uint8_t> b = good;
    const uint8_t soi[] = {0xFF, 0xD8};
    b.insert(b.begin() + ptrdiff_t(dqt), soi, soi + 2);
    out.push_back({"second start of image", std::move(b)});
  }
  // Segment layouts: DHT FF C4 len(2) class/id count[16]; DQT FF DB len(2)
  // precision/id; SOF0 FF C0 len(2) precision height(2) width(2) n
  // {id sampling table}.
  edit("huffman counts past the segment", 0xC4, {{5, 0xFF}});
  edit("huffman table index", 0xC4, {{4, 0x1F}});
  edit("quantisation table index", 0xDB, {{4, 0x05}});
  edit("undefined quantisation table", 0xC0, {{12, 3}});  // first component's: seen at decode start
  edit("zero width", 0xC0, {{7, 0}, {8, 0}});
  edit("12-bit precision", 0xC0, {{4, 12}});
  edit("sampling factors", 0xC0, {{11, 0x55}});
  edit("zero sampling factors", 0xC0, {{11, 0x00}});
  // Two 1-bit codes fill the code space, so every longer code over-subscribes
  // it; the count of symbols stays, so only the decoder's start sees it.
  if (const size_t at = FindSegment(good, 0xC4); at != std::string::npos && at + 21 < good.size()) {
    std::vector<uint8_t> b = good;
    for (size_t i = at + 6; i < at + 21; ++i)
      if (b[i] >= 2) {
        b[i] -= 2, b[at + 5] += 2;
        out.push_back({"huffman code over-subscribed", std::move(b)});
        break;
      }
  }
  const size_t dht = FindSegment(good, 0xC4, 1);
  if (dht != std::string::npos)
    out.push_back({"cut inside the tables", {good.begin(), good.begin() + ptrdiff_t(dht + 12)}});
  return out;
}

}  // namespace image::testing
