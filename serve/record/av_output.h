// AvOutput: a libavformat muxer writing one file through our own descriptor,
// so that a failed write is seen with its errno and the file can be cut back
// to the end of what was last handed over whole. The AVI and MP4 segment
// writers mux through it; only it and the writers see FFmpeg.
//
// Flush after each packet leaves the file ending on a whole chunk (AVI) or a
// whole fragment (fragmented MP4), which is what makes a killed writer's
// file recoverable.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/avi/av_library.h"
#include "serve/record/write_status.h"

namespace record {

class AvOutput {
 public:
  // Creates (or replaces) `path` for libavformat's muxer `format` ("avi",
  // "mp4"). kCodec when the codec libraries cannot be opened.
  static WriteStatus Create(const std::string& path, const char* format, std::unique_ptr<AvOutput>* out);
  ~AvOutput();  // closes the file; a file not finished stays as it is on disk
  AvOutput(const AvOutput&) = delete;
  AvOutput& operator=(const AvOutput&) = delete;

  AVFormatContext* context() { return fmt_; }
  // One stream, before Start.
  AVStream* AddStream();
  // Writes the header with the muxer's options (may be null).
  WriteStatus Start(AVDictionary** options);
  // Muxes one packet (its time stamps in the stream's time base), then
  // hands everything to the file.
  WriteStatus Write(AVPacket* packet);
  // Writes the trailer and closes the file. After a failure the file is
  // cut back to the end of the last whole write. Once.
  WriteStatus Finish();

  uint64_t bytes() const { return uint64_t(good_size_); }

 private:
  AvOutput() = default;
  WriteStatus Sync(const char* what);
  void CutToGood();

  struct Sink {
    int fd = -1;
    int error = 0;  // first errno of a failed write or seek
  };
  Sink sink_;
  AVFormatContext* fmt_ = nullptr;
  AVIOContext* io_ = nullptr;
  int64_t good_size_ = 0;
  bool started_ = false;
  bool finished_ = false;
  std::string path_;
};

}  // namespace record
