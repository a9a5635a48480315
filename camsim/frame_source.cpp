/*
 * Fills a list of complete JPEG pictures once, in the constructor, either from files or by drawing
 * and compressing a test pattern. After that the list is only read, so streams can share one
 * source without a lock. Senders ask for a picture by a running index that wraps round the list,
 * and may get a copy with an extra marker in place of the stored one. A failure during
 * construction throws, so no half-filled source is left behind.
 */
#include "camsim/frame_source.h"

#include <turbojpeg.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace camsim {

// Draws one frame from its index alone, without state. For 320x240 and a cycle of 40, side is 48,
// span 272 and half 20: step 10 puts the square at x 136, step 20 at 272, flush with the right
// edge, and step 30 back at 136.
std::vector<unsigned char> FrameSource::PatternPixels(int w, int h, bool grey, int index, int cycle) {
  const int comps = grey ? 1 : 3;
  std::vector<unsigned char> px(static_cast<size_t>(w) * h * comps);
  // The square goes left to right and back once per cycle.
  const int side = std::max(4, std::min(w, h) / 5);
  const int span = std::max(1, w - side);
  // A cycle of 1 would give a half of 0, and x0 divides by it.
  const int half = std::max(1, cycle / 2);
  const int step = index % std::max(1, cycle);
  const int x0 = (step < half ? step : cycle - step) * span / half;
  const int y0 = (h - side) / 2;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * comps];
      const bool in_square = x >= x0 && x < x0 + side && y >= y0 && y < y0 + side;
      if (grey) {
        p[0] = in_square ? 250 : static_cast<unsigned char>(20 + 120 * x / std::max(1, w - 1));
      } else if (in_square) {
        p[0] = p[1] = p[2] = 250;
      } else {
        p[0] = static_cast<unsigned char>(30 + 160 * x / std::max(1, w - 1));
        p[1] = static_cast<unsigned char>(30 + 160 * y / std::max(1, h - 1));
        p[2] = 90;
      }
    }
  }
  return px;
}

namespace {
// Expects rows packed without padding, which is what pitch 0 means. The library allocates the
// output because out starts as null, so it is copied and then released with tjFree.
std::string Encode(tjhandle tj, const std::vector<unsigned char>& px, int w, int h, bool grey, int quality) {
  unsigned char* out = nullptr;
  unsigned long size = 0;
  int rc = tjCompress2(tj, px.data(), w, 0, h, grey ? TJPF_GRAY : TJPF_RGB, &out, &size,
                       grey ? TJSAMP_GRAY : TJSAMP_420, quality, TJFLAG_FASTDCT);
  if (rc != 0) {
    tjFree(out);
    throw std::runtime_error(std::string("camsim: JPEG encode failed: ") + tjGetErrorStr2(tj));
  }
  std::string jpeg(reinterpret_cast<char*>(out), size);
  tjFree(out);
  return jpeg;
}
}  // namespace

// fps is raised to at least 1 because the video stream divides by it.
FrameSource::FrameSource(const VideoOptions& o)
    : fps_(std::max(1, o.fps)), width_(o.width), height_(o.height) {
  if (!o.jpeg_files.empty()) {
    tjhandle dec = tjInitDecompress();
    for (const std::string& path : o.jpeg_files) {
      std::ifstream in(path, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      int w = 0, h = 0, sub = 0, cs = 0;
      if (!in.good() && !in.eof()) bytes.clear();
      // The empty check comes first, so an unreadable file never reaches the decoder. Only the
      // header is parsed; damage further into a picture goes unnoticed here.
      if (bytes.empty() || tjDecompressHeader3(dec, reinterpret_cast<const unsigned char*>(bytes.data()),
                                               bytes.size(), &w, &h, &sub, &cs) != 0) {
        tjDestroy(dec);
        throw std::runtime_error("camsim: not a readable JPEG file: " + path);
      }
      // The first file sets the reported size, and later files may differ from it.
      if (frames_.empty()) width_ = w, height_ = h;
      frames_.push_back(std::move(bytes));
    }
    tjDestroy(dec);
    return;
  }
  if (o.width < 8 || o.height < 8 || o.width > 4096 || o.height > 4096)
    throw std::runtime_error("camsim: picture size out of range");
  tjhandle tj = tjInitCompress();
  try {
    // All frames stay in memory, hence the cap. The clamped value also goes to the pattern, so its
    // period equals the number of frames.
    const int cycle = std::clamp(o.cycle, 1, 1000);
    for (int i = 0; i < cycle; ++i)
      frames_.push_back(Encode(tj, PatternPixels(o.width, o.height, o.grey, i, cycle), o.width, o.height,
                               o.grey, std::clamp(o.quality, 1, 100)));
  } catch (...) {
    tjDestroy(tj);
    throw;
  }
  tjDestroy(tj);
}

// FF D8 followed by the rest becomes FF D8 FF D8 and the rest, two bytes longer. Input under two
// bytes has no marker to double and is returned as it is.
std::string WithSecondStartOfImage(const std::string& jpeg) {
  if (jpeg.size() < 2) return jpeg;
  return jpeg.substr(0, 2) + "\xFF\xD8" + jpeg.substr(2);
}

std::string PictureToSend(const FrameSource& frames, uint64_t index, int damaged_every) {
  const std::string& jpeg = frames.Frame(index);
  // With damaged_every 3, indexes 2, 5 and 8 are damaged. Testing for > 0 first keeps zero out of
  // the modulo.
  if (damaged_every > 0 && (index + 1) % uint64_t(damaged_every) == 0) return WithSecondStartOfImage(jpeg);
  return jpeg;
}

}  // namespace camsim
