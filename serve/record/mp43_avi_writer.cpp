// "avi-mp43": the control's own recorder (CAVIGenerator over the MPEG-4 v3
// AVI writer), as StartRecording writes its files: 30 slots a second, every
// frame a key frame, the data rate chosen as KBytesPerSecond chooses it. The
// camera's JPEG is decoded to the bottom-up rows the recorder takes, as the
// camera's view turns, mirrors and stamps it (PictureView).
#include "platform/image/jpeg.h"
#include "platform/sys/disk_space.h"
#include "serve/record/segment_writer.h"
#include "serve/record/slot_timeline.h"
#include "serve/record/writer_factory.h"
#include "session/avi_generator.h"

namespace record {
namespace {

// The recorder does not say why a write failed; little room left is taken
// for a full disk.
constexpr uint64_t kNearlyFull = uint64_t(4) << 20;

class Mp43AviWriter final : public SegmentWriter {
 public:
  Mp43AviWriter(std::string path, int kbytes_per_second, ViewOptions view)
      : path_(std::move(path)), kbps_(kbytes_per_second), view_(view) {}
  ~Mp43AviWriter() override {
    if (!closed_) Close();
  }

  WriteStatus Write(const PicturePtr& ptr, std::chrono::nanoseconds offset) override {
    const StoredPicture& picture = *ptr;
    image::JpegInfo info;
    if (image::ReadJpegInfo(picture.jpeg.data(), picture.jpeg.size(), &info) != image::Status::kOk)
      return {WriteError::kBadPicture, "not a JPEG picture"};
    if (gen_.IsOpen() && (info.width != width_ || info.height != height_ || info.bits != bits_))
      return {WriteError::kSizeChanged, "the picture changed size"};
    const std::optional<int64_t> slot = timeline_.Slot(offset);
    if (!slot) return {WriteError::kTooSoon, "no free slot"};
    const image::Dib* shown = view_.Show(picture, info);
    if (!shown) return {WriteError::kBadPicture, "the JPEG data does not decode"};
    if (!gen_.IsOpen()) {
      if (WriteStatus s = Open(*shown); !s.ok()) return s;
      width_ = info.width;
      height_ = info.height;
      bits_ = info.bits;
    } else if (shown->header().biSizeImage != gen_.m_bmiFormat.biSizeImage) {
      return {WriteError::kSizeChanged, "the picture changed size"};  // a turn that could not be made
    }
    int32_t written = 0;
    if (!gen_.WriteFrame(shown->pixels(), &written, int32_t(*slot))) return Failed("cannot write");
    timeline_.Take(*slot);
    bytes_ += uint64_t(written);
    ++pictures_;
    return WriteStatus::Ok();
  }

  WriteStatus Close() override {
    closed_ = true;
    if (gen_.IsOpen()) gen_.ReleaseEngine();
    return WriteStatus::Ok();
  }
  uint64_t pictures() const override { return pictures_; }
  std::chrono::nanoseconds duration() const override {
    return pictures_ ? timeline_.duration() : std::chrono::nanoseconds(0);
  }
  uint64_t bytes() const override { return bytes_; }
  // The recorder hands every frame to the file as it writes it.
  WriteStatus Flush() override { return WriteStatus::Ok(); }

 private:
  // The file for pictures shaped as `first`.
  WriteStatus Open(const image::Dib& first) {
    if (path_.size() >= sizeof gen_.m_szPath) return {WriteError::kFileError, "path too long: " + path_};
    gen_.SetPath(path_);
    gen_.SetFps(SlotTimeline::kSlotsPerSecond);
    gen_.SetFormat(first.header());
    gen_.SetPalette(first.palette());
    if (!gen_.OpenEngine(kbps_)) {
      gen_.ReleaseEngine();
      return Failed("cannot create");
    }
    return WriteStatus::Ok();
  }

  WriteStatus Failed(const std::string& what) {
    auto free_bytes = sys::FreeBytesFor(path_);
    if (free_bytes && *free_bytes < kNearlyFull)
      return {WriteError::kDiskFull, what + " " + path_ + ": disk full"};
    return {WriteError::kFileError, what + " " + path_};
  }

  std::string path_;
  int kbps_;
  session::CAVIGenerator gen_;
  PictureView view_;
  int width_ = 0, height_ = 0, bits_ = 0;  // the camera's pictures' shape
  SlotTimeline timeline_;
  uint64_t pictures_ = 0, bytes_ = 0;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<SegmentWriter> MakeMp43AviWriter(const std::string& path, int kbytes_per_second,
                                                 ViewOptions view) {
  return std::make_unique<Mp43AviWriter>(path, kbytes_per_second, view);
}

}  // namespace record
