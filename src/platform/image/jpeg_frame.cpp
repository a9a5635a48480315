#include "platform/image/jpeg_frame.h"

namespace image {
namespace {

constexpr int kMaxDimension = 65500;  // the codec's own limit
constexpr int kMaxComponents = 10, kMaxInScan = 4, kMaxSampling = 4;

uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// The frame types the codec decodes: baseline, extended, progressive,
// and the arithmetic-coded sequential and progressive ones.
bool DecodableFrame(uint8_t m) { return m == 0xC0 || m == 0xC1 || m == 0xC2 || m == 0xC9 || m == 0xCA; }
// Segments the header read passes over by their length (which the codec
// takes as none when it says less than itself): application data,
// comments, DNL.
bool Skipped(uint8_t m) { return m == 0xFE || m == 0xDC || (m >= 0xE0 && m <= 0xEF); }
// Tables (Huffman, arithmetic conditioning, quantisation), taken in whole.
bool Table(uint8_t m) { return m == 0xC4 || m == 0xCC || m == 0xDB; }
constexpr uint8_t kRestartInterval = 0xDD;
// Markers with no length: restarts and TEM.
bool Standalone(uint8_t m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD7); }

struct Frame {
  int width = 0, height = 0, components = 0;
  uint8_t ids[kMaxComponents] = {};
};

bool ReadFrame(const uint8_t* s, size_t n, Frame* f) {
  if (n < 6 || s[0] != 8) return false;  // 8-bit samples only
  f->height = Be16(s + 1);
  f->width = Be16(s + 3);
  f->components = s[5];
  if (f->width < 1 || f->height < 1 || f->width > kMaxDimension || f->height > kMaxDimension) return false;
  if (f->components < 1 || f->components > kMaxComponents || n != 6 + 3 * size_t(f->components)) return false;
  for (int c = 0; c < f->components; ++c) {
    const uint8_t* p = s + 6 + 3 * c;
    const int h = p[1] >> 4, v = p[1] & 15;
    if (h < 1 || h > kMaxSampling || v < 1 || v > kMaxSampling) return false;
    f->ids[c] = p[0];
  }
  // The codec names no colour space for 2 or more than 4 components.
  return f->components == 1 || f->components == 3 || f->components == 4;
}

bool ReadScan(const uint8_t* s, size_t n, const Frame& f) {
  if (n < 1) return false;
  const int count = s[0];
  if (count < 1 || count > kMaxInScan || n != 1 + 2 * size_t(count) + 3) return false;
  bool used[kMaxComponents] = {};
  for (int i = 0; i < count; ++i) {
    int c = 0;
    while (c < f.components && f.ids[c] != s[1 + 2 * i]) ++c;
    if (c == f.components || used[c]) return false;
    used[c] = true;
  }
  return true;
}

}  // namespace

Status ReadJpegFrame(const uint8_t* bytes, size_t len, JpegInfo* info) {
  if (!bytes || len < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return Status::kNotJpeg;
  Frame frame;
  bool have_frame = false;
  size_t at = 2;
  for (;;) {
    // A marker follows each segment, after any number of fill bytes; the
    // codec's header read refuses anything else there (its warning).
    if (at >= len || bytes[at] != 0xFF) return Status::kNotJpeg;
    while (at < len && bytes[at] == 0xFF) ++at;
    if (at >= len || bytes[at] == 0) return Status::kNotJpeg;
    const uint8_t m = bytes[at++];
    if (Standalone(m)) continue;
    if (m == 0xD8 || m == 0xD9) return Status::kNotJpeg;  // a second start, or an end before the picture
    if (at + 2 > len) return Status::kNotJpeg;
    size_t n = Be16(bytes + at);
    if (n < 2 && Skipped(m)) n = 2;
    if (n < 2 || at + n > len) return Status::kNotJpeg;
    const uint8_t* body = bytes + at + 2;
    at += n;
    if (Skipped(m) || Table(m) || (m == kRestartInterval && n == 4)) continue;
    if (DecodableFrame(m)) {
      if (have_frame || !ReadFrame(body, n - 2, &frame)) return Status::kNotJpeg;
      have_frame = true;
    } else if (m == 0xDA) {
      if (!have_frame || !ReadScan(body, n - 2, frame)) return Status::kNotJpeg;
      info->width = frame.width;
      info->height = frame.height;
      info->bits = frame.components == 1 ? 8 : 24;
      return Status::kOk;
    } else {
      return Status::kNotJpeg;  // other frames (lossless, hierarchical), unknown markers
    }
  }
}

}  // namespace image
