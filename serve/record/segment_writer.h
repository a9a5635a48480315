// SegmentWriter: one segment file being written, picture by picture. The
// file is made at the first picture (whose size it takes); Close finishes it
// (index, trailer) so that it is complete where it stands. What a writer was
// given is in the file within half a second (AvOutput::kFlushInterval, or
// the fragment of an MP4): after a crash the file holds its pictures up to
// about the last second, recoverable by RecoverSegment (recovery.h).
//
// Threads: a writer is used by one thread (the camera recorder's worker).
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "serve/record/picture.h"
#include "serve/record/picture_view.h"
#include "serve/record/segment_format.h"
#include "serve/record/write_status.h"

namespace record {

struct WriterOptions {
  int kbytes_per_second = 0;  // avi-mp43: the control's data-rate choice (50 .. 1600; else its quality 75)
  std::string h264_preset = "veryfast";
  int h264_crf = 23;
  std::chrono::milliseconds key_interval{1000};  // mp4-h264: a key frame this often
  std::chrono::milliseconds fragment{400};       // mp4-h264: a fragment this often
  ViewOptions view;  // mp4-h264, avi-mp43: the camera's view (avi-mjpeg keeps the camera's bytes)
};

class SegmentWriter {
 public:
  virtual ~SegmentWriter() = default;
  // `offset`: the picture's time since the segment began (0 for the first).
  // Offsets must not go back. A picture that finds no slot on the time line
  // (slot_timeline.h) is left out: kTooSoon. A writer may hold on to the
  // picture until its next hand-over to the file.
  virtual WriteStatus Write(const PicturePtr& picture, std::chrono::nanoseconds offset) = 0;
  // Hands what was written to the file when it has waited long enough (the
  // recorder's timer calls it, for the times no picture comes). A failure
  // here is the next Write's too.
  virtual WriteStatus Flush() = 0;
  // Finishes the file. After a write failed, keeps every whole picture
  // written before it. Once; the writer takes no pictures afterwards.
  virtual WriteStatus Close() = 0;
  virtual uint64_t pictures() const = 0;  // pictures in the file
  // How long the file plays: to the end of its last picture's slot.
  virtual std::chrono::nanoseconds duration() const = 0;
  virtual uint64_t bytes() const = 0;  // bytes in the file so far
};

// A writer for `path` (created or replaced at the first picture).
std::unique_ptr<SegmentWriter> MakeSegmentWriter(SegmentFormat format, const std::string& path,
                                                 const WriterOptions& options);

}  // namespace record
