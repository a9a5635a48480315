// AvOutput: a libavformat muxer writing one file through our own descriptor,
// so that a failed write is seen with its errno and the file can be cut back
// to the end of what was last handed over whole. The AVI and MP4 segment
// writers mux through it; only it and the writers see FFmpeg.
//
// What is muxed reaches the file at least every kFlushInterval (Write, and
// Flush from the recorder's timer when no picture comes), in writes of up to
// a megabyte: a write a picture costs the kernel three times the CPU. A
// fragmenting muxer's output (MP4) is handed over as soon as a fragment is
// out. A killed writer's file ends wherever the last write ended, which
// recovery cuts back to the last whole chunk (AVI) or fragment (MP4).
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/avi/av_library.h"
#include "platform/avi/file_sink.h"
#include "serve/record/write_status.h"

namespace record {

class AvOutput {
 public:
  // Creates (or replaces) `path` for libavformat's muxer `format` ("avi",
  // "mp4"). kCodec when the codec libraries cannot be opened.
  // `at_output`: hand over whenever the muxer has written something (it
  // writes whole fragments), not only every kFlushInterval.
  static WriteStatus Create(const std::string& path, const char* format, std::unique_ptr<AvOutput>* out,
                            bool at_output = false);
  ~AvOutput();  // closes the file; a file not finished stays as it is on disk
  AvOutput(const AvOutput&) = delete;
  AvOutput& operator=(const AvOutput&) = delete;

  AVFormatContext* context() { return fmt_; }
  // One stream, before Start.
  AVStream* AddStream();
  // Writes the header with the muxer's options (may be null).
  WriteStatus Start(AVDictionary** options);
  // With the recorder's turns every half second, a picture is in the file
  // within a second of its arrival.
  static constexpr std::chrono::milliseconds kFlushInterval{400};

  // Muxes one packet (its time stamps in the stream's time base); hands what
  // is muxed to the file when the last hand-over is kFlushInterval ago.
  WriteStatus Write(AVPacket* packet);
  // The same without a packet: for the times no picture comes.
  WriteStatus Flush();
  // Writes the trailer and closes the file. After a failure the file is
  // cut back to the end of the last whole write. Once.
  WriteStatus Finish();

  uint64_t bytes() const { return uint64_t(good_size_); }  // in the file at the last hand-over

 private:
  AvOutput() = default;
  WriteStatus Sync(const char* what);
  void CutToGood();

  avi::FileSink sink_;
  AVFormatContext* fmt_ = nullptr;
  AVIOContext* io_ = nullptr;
  int64_t good_size_ = 0;
  std::chrono::steady_clock::time_point last_sync_ = std::chrono::steady_clock::now();
  bool at_output_ = false;
  bool started_ = false;
  bool finished_ = false;
  std::string path_;
};

}  // namespace record
