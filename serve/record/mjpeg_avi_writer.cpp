// "avi-mjpeg": the camera's JPEG bytes go into the file as they came (one
// chunk each, FourCC MJPG), through libavformat's AVI muxer: no decode, no
// encode. The muxer fills skipped slots with empty chunks.
#include "platform/image/jpeg.h"
#include "serve/record/av_output.h"
#include "serve/record/segment_writer.h"
#include "serve/record/slot_timeline.h"
#include "serve/record/writer_factory.h"

namespace record {
namespace {

class MjpegAviWriter final : public SegmentWriter {
 public:
  explicit MjpegAviWriter(std::string path) : path_(std::move(path)) {}
  ~MjpegAviWriter() override {
    if (out_ && !closed_) Close();
    if (packet_) avi::Av().av_packet_free(&packet_);
  }

  WriteStatus Write(const StoredPicture& picture, std::chrono::nanoseconds offset) override {
    image::JpegInfo info;
    if (image::ReadJpegInfo(picture.jpeg.data(), picture.jpeg.size(), &info) != image::Status::kOk)
      return {WriteError::kBadPicture, "not a JPEG picture"};
    if (!out_) {
      if (WriteStatus s = Open(info); !s.ok()) return s;
    } else if (info.width != width_ || info.height != height_) {
      return {WriteError::kSizeChanged, "the picture changed size"};
    }
    packet_->data = const_cast<uint8_t*>(picture.jpeg.data());  // the muxer only reads it
    packet_->size = int(picture.jpeg.size());
    packet_->pts = packet_->dts = timeline_.Place(offset);
    packet_->duration = 1;
    packet_->flags = AV_PKT_FLAG_KEY;
    packet_->stream_index = 0;
    WriteStatus s = out_->Write(packet_);
    packet_->data = nullptr;
    packet_->size = 0;
    if (s.ok()) ++pictures_;
    return s;
  }

  WriteStatus Close() override {
    closed_ = true;
    return out_ ? out_->Finish() : WriteStatus::Ok();
  }
  uint64_t pictures() const override { return pictures_; }
  uint64_t bytes() const override { return out_ ? out_->bytes() : 0; }

 private:
  WriteStatus Open(const image::JpegInfo& info) {
    std::unique_ptr<AvOutput> out;
    if (WriteStatus s = AvOutput::Create(path_, "avi", &out); !s.ok()) return s;
    if (!packet_) packet_ = avi::Av().av_packet_alloc();
    AVStream* st = out->AddStream();
    if (!packet_ || !st) return {WriteError::kCodec, "out of memory"};
    AVCodecParameters* par = st->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_MJPEG;
    par->codec_tag = MKTAG('M', 'J', 'P', 'G');
    par->width = info.width;
    par->height = info.height;
    par->format = info.bits == 8 ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_YUVJ420P;
    st->time_base = AVRational{1, SlotTimeline::kSlotsPerSecond};
    st->avg_frame_rate = st->r_frame_rate = AVRational{SlotTimeline::kSlotsPerSecond, 1};
    if (WriteStatus s = out->Start(nullptr); !s.ok()) return s;
    width_ = info.width;
    height_ = info.height;
    out_ = std::move(out);
    return WriteStatus::Ok();
  }

  std::string path_;
  std::unique_ptr<AvOutput> out_;
  AVPacket* packet_ = nullptr;
  SlotTimeline timeline_;
  int width_ = 0, height_ = 0;
  uint64_t pictures_ = 0;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<SegmentWriter> MakeMjpegAviWriter(const std::string& path) {
  return std::make_unique<MjpegAviWriter>(path);
}

}  // namespace record
