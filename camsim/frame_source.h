// The pictures a simulated camera sends: a generated moving test pattern
// (a bright square sliding over a gradient, so motion detection has
// something to find) or JPEG files, cycled. Frames are encoded once, when the
// source is made, and shared read-only by every stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace camsim {

struct VideoOptions {
  int width = 320;
  int height = 240;
  int fps = 10;       // parts per second on /VIDEO.CGI; the TCP greeting's frame-rate value is separate
  bool grey = false;  // one-component JPEG
  int quality = 80;
  int cycle = 40;                       // generated frames before the pattern repeats
  std::vector<std::string> jpeg_files;  // when given, sent in turn instead of the pattern
};

class FrameSource {
 public:
  // Throws std::runtime_error when a file cannot be read, is not a JPEG,
  // or the encoder fails.
  explicit FrameSource(const VideoOptions& options);
  size_t count() const { return frames_.size(); }
  // Frame index modulo count().
  const std::string& Frame(size_t index) const { return frames_[index % frames_.size()]; }
  int fps() const { return fps_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // The test pattern's pixels for frame `index` (RGB or grey, top row first).
  static std::vector<unsigned char> PatternPixels(int width, int height, bool grey, int index, int cycle);

 private:
  std::vector<std::string> frames_;
  int fps_, width_, height_;
};

// `jpeg` with a second start-of-image marker right after its first: the
// picture a camera sends when it restarts its encoder mid-picture.
std::string WithSecondStartOfImage(const std::string& jpeg);

// Picture `index` (0-based, counted per connection) as the faults shape it:
// damaged when `damaged_every` > 0 and index + 1 is a multiple of it.
std::string PictureToSend(const FrameSource& frames, uint64_t index, int damaged_every);

}  // namespace camsim
