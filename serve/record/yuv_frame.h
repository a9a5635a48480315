// YuvFrame: the encoder's 4:2:0 picture, filled from a camera JPEG. The usual
// 4:2:0 picture of even size decodes straight into the frame's planes; grey,
// 4:2:2 and 4:4:4 pictures and odd sizes go through scratch planes and are
// brought to 4:2:0 (chroma averaged, grey given neutral chroma, an odd last
// row or column left out). Levels stay the JPEG's full range. A picture
// the recording turned or stamped comes as decoded rows instead (FromDib).
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/avi/av_library.h"
#include "platform/image/dib.h"
#include "platform/image/jpeg_planes.h"

namespace record {

class YuvFrame {
 public:
  YuvFrame() = default;
  ~YuvFrame();
  YuvFrame(const YuvFrame&) = delete;
  YuvFrame& operator=(const YuvFrame&) = delete;

  // An even width and height.
  bool Allocate(int width, int height);
  // False when the data does not decode. The picture may be one pixel larger
  // than the frame each way.
  bool Decode(std::span<const uint8_t> jpeg, const image::JpegLayout& layout);
  // The frame from a decoded picture (24-bit BGR or 8-bit grey rows, as the
  // pipeline keeps them) of at least the frame's size, through libswscale,
  // full range kept. False when the conversion cannot be set up.
  bool FromDib(const image::Dib& picture);
  AVFrame* frame() { return frame_; }

 private:
  void ConvertScratch(const image::JpegLayout& layout);

  AVFrame* frame_ = nullptr;
  SwsContext* sws_ = nullptr;
  int sws_format_ = -1;
  std::vector<uint8_t> scratch_[3];
};

}  // namespace record
