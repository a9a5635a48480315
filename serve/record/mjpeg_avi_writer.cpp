// "avi-mjpeg": the camera's JPEG bytes go into the file as they came, one
// chunk each (mjpeg_avi_layout.h): no decode, no encode. The file is our own
// writer's rather than libavformat's muxer's: the pictures are handed to the
// disk twice a second with O_DIRECT (direct_file.h), where a write a picture
// into the page cache, as the muxer makes them, costs the kernel more CPU
// than all the rest of recording. Pictures from a PictureArena go from the
// pages they were copied into, their chunk headers in the room in front;
// others are staged in the file's buffer.
#include <algorithm>
#include <array>
#include <cstring>

#include "codec/coding.h"
#include "platform/image/jpeg_frame.h"
#include "serve/record/av_output.h"
#include "serve/record/direct_file.h"
#include "serve/record/mjpeg_avi_layout.h"
#include "serve/record/picture_arena.h"
#include "serve/record/segment_writer.h"
#include "serve/record/slot_timeline.h"
#include "serve/record/writer_factory.h"

namespace record {
namespace {

using namespace mjpeg_avi;
using codec::EncodeLE16;
using codec::EncodeLE32;

// Empty chunks a picture's front holds beside its own header; more go
// before it as chunks of their own.
constexpr int kEmptiesInFront = int(PictureArena::kFront / kChunkHeader) - 1;

void Fourcc(uint8_t* p, const char* f) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(f[i]);
}

std::array<uint8_t, kHeaderBytes> Header(int width, int height) {
  std::array<uint8_t, kHeaderBytes> h{};
  uint8_t* p = h.data();
  Fourcc(p, "RIFF");
  Fourcc(p + 8, "AVI ");
  Fourcc(p + kHdrlList, "LIST");
  EncodeLE32(p + kHdrlList + 4, uint32_t(kMoviList - kHdrlList - 8));
  Fourcc(p + kHdrlList + 8, "hdrl");
  Fourcc(p + kAvih, "avih");
  EncodeLE32(p + kAvih + 4, kAvihSize);
  uint8_t* a = p + kAvih + 8;
  EncodeLE32(a, 1000000 / SlotTimeline::kSlotsPerSecond);  // dwMicroSecPerFrame
  EncodeLE32(a + 12, kAvifHasIndex);
  EncodeLE32(a + 24, 1);  // dwStreams
  EncodeLE32(a + 32, uint32_t(width));
  EncodeLE32(a + 36, uint32_t(height));
  Fourcc(p + kStrlList, "LIST");
  EncodeLE32(p + kStrlList + 4, uint32_t(kMoviList - kStrlList - 8));
  Fourcc(p + kStrlList + 8, "strl");
  Fourcc(p + kStrh, "strh");
  EncodeLE32(p + kStrh + 4, kStrhSize);
  uint8_t* s = p + kStrh + 8;
  Fourcc(s, "vids");
  Fourcc(s + 4, "MJPG");
  EncodeLE32(s + 20, 1);                              // dwScale
  EncodeLE32(s + 24, SlotTimeline::kSlotsPerSecond);  // dwRate
  EncodeLE32(s + 40, 0xFFFFFFFFu);                    // dwQuality: default
  EncodeLE16(s + 52, uint16_t(width));                // rcFrame right, bottom
  EncodeLE16(s + 54, uint16_t(height));
  Fourcc(p + kStrf, "strf");
  EncodeLE32(p + kStrf + 4, kStrfSize);
  uint8_t* b = p + kStrf + 8;
  EncodeLE32(b, kStrfSize);
  EncodeLE32(b + 4, uint32_t(width));
  EncodeLE32(b + 8, uint32_t(height));
  EncodeLE16(b + 12, 1);   // biPlanes
  EncodeLE16(b + 14, 24);  // biBitCount
  Fourcc(b + 16, "MJPG");
  EncodeLE32(b + 20, uint32_t(width) * uint32_t(height) * 3);
  Fourcc(p + kMoviList, "LIST");
  Fourcc(p + kMoviFourcc, "movi");
  return h;
}

// What pads a file's last block until the next hand-over writes it again:
// a filler chunk, which readers pass over.
void Junk(uint8_t* p, size_t n) {
  std::memset(p, 0, n);
  Fourcc(p, "JUNK");
  EncodeLE32(p + 4, uint32_t(n - kChunkHeader));
}

class MjpegAviWriter final : public SegmentWriter {
 public:
  explicit MjpegAviWriter(std::string path) : path_(std::move(path)) {}
  ~MjpegAviWriter() override {
    if (file_ && !closed_) Close();
  }

  WriteStatus Write(const PicturePtr& picture, std::chrono::nanoseconds offset) override {
    image::JpegInfo info;  // the bytes are kept as they came: their size and kind is all that is read
    if (image::ReadJpegFrame(picture->jpeg.data(), picture->jpeg.size(), &info) != image::Status::kOk)
      return {WriteError::kBadPicture, "not a JPEG picture"};
    if (!failed_.ok()) return failed_;
    if (!file_) {
      if (WriteStatus s = Open(info); !s.ok()) return s;
    } else if (info.width != width_ || info.height != height_) {
      return {WriteError::kSizeChanged, "the picture changed size"};
    }
    const uint64_t chunk = kChunkHeader + picture->jpeg.size() + (picture->jpeg.size() & 1);
    if (file_->size() + chunk + (index_.size() + 64) * kIndexEntry > kMaxFileBytes)
      return {WriteError::kFileFull, "the file reached its size limit"};
    const std::optional<int64_t> placed = timeline_.Slot(offset);
    if (!placed) return {WriteError::kTooSoon, "no free slot"};
    const int64_t slot = *placed;
    timeline_.Take(slot);
    if (picture->front && slot - next_slot_ <= kEmptiesInFront) {
      if (!InPlace(*picture, int(slot - next_slot_))) return failed_;
    } else {
      for (; next_slot_ < slot; ++next_slot_) {
        if (!Chunk(nullptr, 0)) return failed_;  // empty slots
      }
      if (!Chunk(picture->jpeg.data(), uint32_t(picture->jpeg.size()))) return failed_;
    }
    next_slot_ = slot + 1;
    largest_ = std::max<uint32_t>(largest_, uint32_t(picture->jpeg.size()));
    ++pictures_;
    return std::chrono::steady_clock::now() - last_hand_ >= AvOutput::kFlushInterval ? Hand()
                                                                                     : WriteStatus::Ok();
  }

  WriteStatus Flush() override {
    if (!file_ || closed_ || std::chrono::steady_clock::now() - last_hand_ < AvOutput::kFlushInterval)
      return failed_;
    return Hand();
  }

  WriteStatus Close() override {
    if (closed_) return failed_;
    closed_ = true;
    if (!file_) return WriteStatus::Ok();
    WriteStatus s = failed_.ok() ? file_->Finish() : failed_;
    if (s.ok()) s = WriteIndex();
    if (!s.ok()) file_->Cut(good_);
    WriteStatus c = file_->Close();
    return s.ok() ? c : s;
  }
  uint64_t pictures() const override { return pictures_; }
  std::chrono::nanoseconds duration() const override {
    return pictures_ ? timeline_.duration() : std::chrono::nanoseconds(0);
  }
  uint64_t bytes() const override { return good_; }

 private:
  WriteStatus Open(const image::JpegInfo& info) {
    std::unique_ptr<DirectFile> f;
    if (WriteStatus s = DirectFile::Create(path_, &f); !s.ok()) return failed_ = s;
    file_ = std::move(f);
    width_ = info.width;
    height_ = info.height;
    const auto header = Header(width_, height_);
    if (WriteStatus s = file_->Append(header.data(), header.size(), Junk); !s.ok()) return Failed(s);
    return Hand();
  }

  // A picture from a PictureArena, written from where it lies: its front
  // holds a filler, the empty chunks of the slots before it and its own
  // chunk header, and a filler before it puts it where the direct file can
  // take its page. False when a write failed on the way.
  bool InPlace(const StoredPicture& picture, int empties) {
    if (size_t misplaced = file_->MisplacedBy(picture.front)) {
      const size_t n = misplaced < DirectFile::kMinPad ? misplaced + DirectFile::kBlock : misplaced;
      filler_.resize(n);
      Junk(filler_.data(), n);
      if (WriteStatus s = file_->Append(filler_.data(), n, Junk); !s.ok()) {
        Failed(s);
        return false;
      }
    }
    const uint64_t at = file_->size();
    const auto size = uint32_t(picture.jpeg.size());
    uint8_t* q = picture.front;
    const size_t filler = PictureArena::kFront - kChunkHeader * size_t(empties + 1);
    if (filler) Junk(q, filler);
    q += filler;
    for (int i = 0; i <= empties; ++i, q += kChunkHeader) {
      const uint32_t n = i == empties ? size : 0;
      Fourcc(q, "00dc");
      EncodeLE32(q + 4, n);
      Index(at + uint64_t(q - picture.front), n);
    }
    if (WriteStatus s =
            file_->Place(picture.front, PictureArena::kFront + size + (size & 1), picture.owner, Junk);
        !s.ok()) {
      Failed(s);
      return false;
    }
    return true;
  }

  void Index(uint64_t at, uint32_t size) {
    auto& e = index_.emplace_back();
    Fourcc(e.data(), "00dc");
    EncodeLE32(e.data() + 4, size ? kAviifKeyframe : 0);
    EncodeLE32(e.data() + 8, uint32_t(at - kMoviFourcc));
    EncodeLE32(e.data() + 12, size);
  }

  // Stages one chunk (its header, its bytes, the pad byte of an odd size)
  // and keeps its index entry. False when a write failed on the way.
  bool Chunk(const uint8_t* data, uint32_t size) {
    const uint64_t at = file_->size();
    uint8_t h[kChunkHeader + 1] = {};
    Fourcc(h, "00dc");
    EncodeLE32(h + 4, size);
    WriteStatus s = file_->Append(h, kChunkHeader, Junk);
    if (s.ok() && size) s = file_->Append(data, size, Junk);
    if (s.ok() && (size & 1)) s = file_->Append(h + kChunkHeader, 1, Junk);
    if (!s.ok()) {
      Failed(s);
      return false;
    }
    Index(at, size);
    return true;
  }

  WriteStatus Hand() {
    if (WriteStatus s = file_->Hand(Junk); !s.ok()) return Failed(s);
    good_ = file_->handed();
    last_hand_ = std::chrono::steady_clock::now();
    return WriteStatus::Ok();
  }

  // The index, then the sizes and counts the header left open.
  WriteStatus WriteIndex() {
    const uint64_t end = file_->size();
    std::vector<uint8_t> idx(kChunkHeader + index_.size() * kIndexEntry);
    Fourcc(idx.data(), "idx1");
    EncodeLE32(idx.data() + 4, uint32_t(index_.size() * kIndexEntry));
    for (size_t i = 0; i < index_.size(); ++i)
      std::copy(index_[i].begin(), index_[i].end(), idx.begin() + long(kChunkHeader + i * kIndexEntry));
    if (WriteStatus s = file_->PutAt(end, idx.data(), idx.size()); !s.ok()) return s;
    const uint64_t file_end = end + idx.size();
    struct Field {
      size_t at;
      uint32_t value;
    } fields[] = {{kRiffSize, uint32_t(file_end - 8)},         {kMoviSize, uint32_t(end - kMoviList - 8)},
                  {kAvihTotalFrames, uint32_t(index_.size())}, {kStrhLength, uint32_t(index_.size())},
                  {kAvihSuggestedBuffer, largest_ + 8},        {kStrhSuggestedBuffer, largest_ + 8}};
    for (const Field& f : fields) {
      uint8_t b[4];
      EncodeLE32(b, f.value);
      if (WriteStatus s = file_->PutAt(f.at, b, 4); !s.ok()) return s;
    }
    good_ = file_end;
    return WriteStatus::Ok();
  }

  // After a failed write the file may end inside a chunk: back to the end of
  // the last whole hand-over.
  WriteStatus Failed(WriteStatus s) {
    failed_ = s;
    if (file_) file_->Cut(good_);
    return s;
  }

  std::string path_;
  std::unique_ptr<DirectFile> file_;
  int width_ = 0, height_ = 0;
  std::vector<std::array<uint8_t, kIndexEntry>> index_;
  std::vector<uint8_t> filler_;
  SlotTimeline timeline_;
  int64_t next_slot_ = 0;
  uint64_t good_ = 0;  // the file's size after the last whole hand-over
  uint32_t largest_ = 0;
  uint64_t pictures_ = 0;
  std::chrono::steady_clock::time_point last_hand_ = std::chrono::steady_clock::now();
  WriteStatus failed_;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<SegmentWriter> MakeMjpegAviWriter(const std::string& path) {
  return std::make_unique<MjpegAviWriter>(path);
}

}  // namespace record
