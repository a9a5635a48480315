// What an AVI file the recorder wrote holds, read from its chunks: the
// camera's pictures (video chunks with data), the frames of its time line
// (the stream header's length: empty slots repeat the previous picture) and
// so its duration. The same counts ffprobe gives as nb_read_frames, nb_frames
// and duration.
#pragma once
#include <string>

namespace jobs {

struct AviSummary {
  bool ok = false;           // a RIFF AVI file with a video stream header
  long pictures = 0;         // video chunks holding a picture
  long frames = 0;           // the time line's length, in frames
  long rate = 0, scale = 1;  // frames per second = rate / scale
  double seconds() const { return rate > 0 ? double(frames) * double(scale) / double(rate) : 0; }
};

AviSummary SummarizeAvi(const std::string& path);

}  // namespace jobs
