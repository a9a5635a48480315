// "mp4-h264": each camera picture is decoded to its YCbCr planes (no colour
// conversion for the usual 4:2:0 picture; a picture the camera's view turns,
// mirrors or stamps goes through PictureView's rows), encoded by libx264 and muxed as
// fragmented MP4 (an empty moov, then a moof + mdat per fragment), which
// browsers play while it grows and which a crash leaves readable up to the
// last whole fragment. A key frame comes every `key_interval` of picture
// time, a fragment (handed to the file at once) every `fragment`, so a
// picture is in the file within a second of its arrival. The encoder runs
// with zero latency (no look-ahead, no B-frames): no picture waits in it. Pictures sit on the same
// 30-slots-a-second time line as the AVI segments, so players and tools see a plain frame rate.
#include <algorithm>

#include "platform/image/jpeg.h"
#include "platform/image/jpeg_planes.h"
#include "serve/record/av_output.h"
#include "serve/record/picture_view.h"
#include "serve/record/segment_writer.h"
#include "serve/record/slot_timeline.h"
#include "serve/record/writer_factory.h"
#include "serve/record/yuv_frame.h"

namespace record {
namespace {

using namespace std::chrono_literals;
constexpr AVRational kSlot{1, SlotTimeline::kSlotsPerSecond};

class H264Mp4Writer final : public SegmentWriter {
 public:
  H264Mp4Writer(std::string path, const WriterOptions& options)
      : path_(std::move(path)), options_(options), view_(options.view) {}
  ~H264Mp4Writer() override {
    if (out_ && !closed_) Close();
    const auto& av = avi::Av();
    if (enc_) av.avcodec_free_context(&enc_);
    if (packet_) av.av_packet_free(&packet_);
  }

  WriteStatus Write(const PicturePtr& ptr, std::chrono::nanoseconds offset) override {
    const StoredPicture& picture = *ptr;
    image::JpegLayout layout;
    if (image::ReadJpegLayout(picture.jpeg.data(), picture.jpeg.size(), &layout) != image::Status::kOk ||
        layout.chroma == image::Chroma::kOther)
      return {WriteError::kBadPicture, "not a JPEG picture the encoder can take"};
    if (out_ && (layout.width != width_ || layout.height != height_))
      return {WriteError::kSizeChanged, "the picture changed size"};
    const std::optional<int64_t> slot = timeline_.Slot(offset);
    if (!slot) return {WriteError::kTooSoon, "no free slot"};
    // A turned or stamped picture goes through the decoded rows; else the
    // JPEG decodes straight into the encoder's planes.
    const image::Dib* shown = nullptr;
    if (options_.view.any()) {
      image::JpegInfo info;
      if (image::ReadJpegInfo(picture.jpeg.data(), picture.jpeg.size(), &info) != image::Status::kOk ||
          !(shown = view_.Show(picture, info)))
        return {WriteError::kBadPicture, "the JPEG data does not decode"};
    }
    if (!out_) {
      WriteStatus s = shown ? Open(shown->width(), shown->height()) : Open(layout.width, layout.height);
      if (!s.ok()) return s;
      width_ = layout.width;
      height_ = layout.height;
    }
    if (shown ? !yuv_.FromDib(*shown) : !yuv_.Decode(picture.jpeg, layout))
      return {WriteError::kBadPicture, "the JPEG data does not decode"};

    const int64_t pts = *slot;
    AVFrame* frame = yuv_.frame();
    frame->pts = pts;
    const bool key = pictures_ == 0 || pts - last_key_ >= key_interval_;
    frame->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (key) last_key_ = pts;
    if (avi::Av().avcodec_send_frame(enc_, frame) < 0) return {WriteError::kCodec, "the encoder failed"};
    timeline_.Take(pts);
    if (WriteStatus s = Drain(); !s.ok()) return s;
    ++pictures_;
    return WriteStatus::Ok();
  }

  WriteStatus Close() override {
    closed_ = true;
    if (!out_) return WriteStatus::Ok();
    WriteStatus s = WriteStatus::Ok();
    if (!failed_ && avi::Av().avcodec_send_frame(enc_, nullptr) >= 0) s = Drain();
    WriteStatus f = out_->Finish();
    return s.ok() ? f : s;
  }
  uint64_t pictures() const override { return pictures_; }
  std::chrono::nanoseconds duration() const override { return pictures_ ? timeline_.duration() : 0ns; }
  uint64_t bytes() const override { return out_ ? out_->bytes() : 0; }
  WriteStatus Flush() override { return out_ && !closed_ ? out_->Flush() : WriteStatus::Ok(); }

 private:
  // The encoder for pictures of `width` x `height`, and the file.
  WriteStatus Open(int width, int height) {
    const auto& av = avi::Av();
    std::unique_ptr<AvOutput> out;
    if (WriteStatus s = AvOutput::Create(path_, "mp4", &out, /*at_output=*/true); !s.ok()) return s;
    const AVCodec* codec = av.avcodec_find_encoder_by_name("libx264");
    if (!codec) return {WriteError::kCodec, "FFmpeg has no libx264 encoder"};
    if (enc_) av.avcodec_free_context(&enc_);
    enc_ = av.avcodec_alloc_context3(codec);
    if (!packet_) packet_ = av.av_packet_alloc();
    if (!enc_ || !packet_) return {WriteError::kCodec, "out of memory"};
    // 4:2:0 wants even sizes: an odd last row or column is left out.
    enc_->width = width & ~1;
    enc_->height = height & ~1;
    if (enc_->width == 0 || enc_->height == 0) return {WriteError::kBadPicture, "picture too small"};
    enc_->pix_fmt = AV_PIX_FMT_YUV420P;
    enc_->color_range = AVCOL_RANGE_JPEG;  // the JPEG's full-range levels, unchanged
    enc_->time_base = kSlot;
    enc_->framerate = AVRational{SlotTimeline::kSlotsPerSecond, 1};
    enc_->gop_size = 600;  // key frames come from key_interval
    enc_->max_b_frames = 0;
    enc_->thread_count = 1;
    enc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av.av_opt_set(enc_->priv_data, "preset", options_.h264_preset.c_str(), 0);
    av.av_opt_set(enc_->priv_data, "tune", "zerolatency", 0);
    av.av_opt_set(enc_->priv_data, "crf", std::to_string(options_.h264_crf).c_str(), 0);
    av.av_opt_set(enc_->priv_data, "forced-idr", "1", 0);
    if (av.avcodec_open2(enc_, codec, nullptr) < 0)
      return {WriteError::kCodec, "libx264 refused the settings"};
    if (!yuv_.Allocate(enc_->width, enc_->height)) return {WriteError::kCodec, "out of memory"};

    AVStream* st = out->AddStream();
    if (!st || av.avcodec_parameters_from_context(st->codecpar, enc_) < 0)
      return {WriteError::kCodec, "out of memory"};
    st->time_base = kSlot;
    AVDictionary* opts = nullptr;
    av.av_dict_set(&opts, "movflags", "empty_moov+default_base_moof", 0);
    av.av_dict_set(&opts, "frag_duration",
                   std::to_string(std::chrono::microseconds(options_.fragment).count()).c_str(), 0);
    WriteStatus s = out->Start(&opts);
    av.av_dict_free(&opts);
    if (!s.ok()) return s;
    stream_ = st;
    key_interval_ =
        std::max<int64_t>(1, options_.key_interval.count() * SlotTimeline::kSlotsPerSecond / 1000);
    out_ = std::move(out);
    return WriteStatus::Ok();
  }

  // Muxes every packet the encoder has ready.
  WriteStatus Drain() {
    const auto& av = avi::Av();
    for (;;) {
      int r = av.avcodec_receive_packet(enc_, packet_);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return WriteStatus::Ok();
      if (r < 0) return Fail({WriteError::kCodec, "the encoder failed"});
      av.av_packet_rescale_ts(packet_, enc_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      WriteStatus s = out_->Write(packet_);
      av.av_packet_unref(packet_);
      if (!s.ok()) return Fail(s);
    }
  }
  WriteStatus Fail(WriteStatus s) {
    failed_ = true;
    return s;
  }

  std::string path_;
  WriterOptions options_;
  std::unique_ptr<AvOutput> out_;
  AVCodecContext* enc_ = nullptr;
  AVStream* stream_ = nullptr;
  AVPacket* packet_ = nullptr;
  YuvFrame yuv_;
  PictureView view_;
  int width_ = 0, height_ = 0;  // the camera's pictures' size
  SlotTimeline timeline_;
  int64_t last_key_ = 0, key_interval_ = SlotTimeline::kSlotsPerSecond;
  uint64_t pictures_ = 0;
  bool closed_ = false, failed_ = false;
};

}  // namespace

std::unique_ptr<SegmentWriter> MakeH264Mp4Writer(const std::string& path, const WriterOptions& options) {
  return std::make_unique<H264Mp4Writer>(path, options);
}

}  // namespace record
