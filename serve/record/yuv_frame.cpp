/*
 * Fills one reusable 4:2:0 frame for the encoder, from JPEG data or from decoded rows. Allocate
 * must succeed first, since Decode and FromDib take the target size from frame_ and write into its
 * planes. Decode writes those planes directly or goes through scratch_ and ConvertScratch; FromDib
 * uses a cached scaler, sws_. Both first make the frame writable, which gives it new buffers if
 * the old ones are still referenced elsewhere.
 */
#include "serve/record/yuv_frame.h"

#include <cstring>

namespace record {

// Each pointer is tested before avi::Av() is called, so a frame that was never allocated does not
// touch the libraries.
YuvFrame::~YuvFrame() {
  if (frame_) avi::Av().av_frame_free(&frame_);
  if (sws_) avi::Av().sws_freeContext(sws_);
}

bool YuvFrame::FromDib(const image::Dib& pic) {
  const auto& av = avi::Av();
  const int w = frame_->width, h = frame_->height;
  // The scaler reads w by h pixels, so a smaller picture is refused; of a larger one only the top
  // left part is used.
  if (pic.width() < w || pic.height() < h || av.av_frame_make_writable(frame_) < 0) return false;
  const AVPixelFormat format = pic.bits() == 8 ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_BGR24;
  // The context is rebuilt only when the pixel format changes. Its size comes from the frame, so
  // it stays right only while the frame keeps its size.
  if (!sws_ || sws_format_ != format) {
    if (sws_) av.sws_freeContext(sws_);
    // Accurate rounding also keeps BGR off the unscaled fast path, which
    // would make limited-range levels whatever the range asked.
    sws_ = av.sws_getContext(w, h, format, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr,
                             nullptr, nullptr);
    if (!sws_) return false;
    sws_format_ = format;
    // The camera's full-range levels stay full range (as the JPEG path keeps them).
    const int* bt601 = av.sws_getCoefficients(SWS_CS_ITU601);
    // The 1 after each table means full range, for source and target alike. Brightness 0 and 1 <<
    // 16 (1.0 in fixed point) for contrast and saturation change nothing.
    av.sws_setColorspaceDetails(sws_, bt601, 1, bt601, 1, 0, 1 << 16, 1 << 16);
  }
  // Bottom-up rows: start at the top row and step back.
  const uint8_t* src[1] = {pic.top_row(0)};
  const int stride[1] = {-int(pic.stride())};
  return av.sws_scale(sws_, src, stride, 0, h, frame_->data, frame_->linesize) == h;
}

bool YuvFrame::Allocate(int width, int height) {
  const auto& av = avi::Av();
  if (!frame_) frame_ = av.av_frame_alloc();
  if (!frame_) return false;
  frame_->format = AV_PIX_FMT_YUV420P;
  frame_->width = width;
  frame_->height = height;
  frame_->color_range = AVCOL_RANGE_JPEG;
  return av.av_frame_get_buffer(frame_, 0) >= 0;
}

bool YuvFrame::Decode(std::span<const uint8_t> jpeg, const image::JpegLayout& layout) {
  // The encoder may still hold the last picture: write into a frame of our own.
  if (avi::Av().av_frame_make_writable(frame_) < 0) return false;
  const bool direct = layout.chroma == image::Chroma::k420 && layout.width == frame_->width &&
                      layout.height == frame_->height;
  if (direct) {
    return image::DecodeJpegPlanes(jpeg.data(), jpeg.size(), layout, frame_->data, frame_->linesize) ==
           image::Status::kOk;
  }
  uint8_t* planes[3] = {};
  int strides[3] = {};
  for (int i = 0; i < layout.planes(); ++i) {
    // The planes are packed, with the stride equal to the width.
    scratch_[i].resize(size_t(layout.plane_width[i]) * size_t(layout.plane_height[i]));
    planes[i] = scratch_[i].data();
    strides[i] = layout.plane_width[i];
  }
  if (image::DecodeJpegPlanes(jpeg.data(), jpeg.size(), layout, planes, strides) != image::Status::kOk)
    return false;
  ConvertScratch(layout);
  return true;
}

void YuvFrame::ConvertScratch(const image::JpegLayout& layout) {
  const int w = frame_->width, h = frame_->height;
  for (int y = 0; y < h; ++y)
    std::memcpy(frame_->data[0] + size_t(y) * frame_->linesize[0],
                scratch_[0].data() + size_t(y) * layout.plane_width[0], size_t(w));
  const int cw = w / 2, ch = h / 2;
  for (int p = 1; p < 3; ++p) {
    uint8_t* dst = frame_->data[p];
    const int ls = frame_->linesize[p];
    // A grey JPEG fills only scratch_[0]; the other two may still hold an earlier picture's chroma
    // and must not be read.
    if (layout.chroma == image::Chroma::kGrey) {
      for (int y = 0; y < ch; ++y) std::memset(dst + size_t(y) * ls, 128, size_t(cw));
      continue;
    }
    const uint8_t* src = scratch_[p].data();
    const int sw = layout.plane_width[p];
    // Source chroma samples per output sample, across and down.
    const int fx = layout.chroma == image::Chroma::k444 ? 2 : 1;
    const int fy = layout.chroma == image::Chroma::k420 ? 1 : 2;
    for (int y = 0; y < ch; ++y) {
      for (int x = 0; x < cw; ++x) {
        int sum = 0;
        for (int dy = 0; dy < fy; ++dy)
          for (int dx = 0; dx < fx; ++dx) sum += src[size_t(y * fy + dy) * sw + size_t(x * fx + dx)];
        const int n = fx * fy;
        // Adding n / 2 rounds to nearest: 100, 101, 101, 101 sum to 403, and (403 + 2) / 4 is 101
        // where plain division gives 100.
        dst[size_t(y) * ls + size_t(x)] = uint8_t((sum + n / 2) / n);
      }
    }
  }
}

}  // namespace record
