// Test support for the recorder's tests: camera pictures from the simulated
// camera's pattern, a temporary directory, and what ffprobe/ffmpeg read back.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "camsim/frame_source.h"
#include "platform/avi/probe_testing.h"
#include "serve/record/picture.h"
#include "serve/record/segment_format.h"

namespace record::testing {

namespace fs = std::filesystem;

struct TempDir {
  fs::path dir;
  TempDir() {
    char tmpl[] = "/tmp/tavik_record_XXXXXX";
    dir = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(dir); }
  std::string operator/(const std::string& name) const { return (dir / name).string(); }
};

// Pictures of the moving pattern, `sequence` 0, 1, ...
class Pictures {
 public:
  explicit Pictures(int width = 320, int height = 240, bool grey = false)
      : source_(Options(width, height, grey)) {}
  PicturePtr At(uint64_t index, std::chrono::nanoseconds since_start = {}) const {
    const std::string& f = source_.Frame(index);
    auto t0 = SteadyTime{} + std::chrono::hours(1);
    return MakePicture({reinterpret_cast<const uint8_t*>(f.data()), f.size()}, t0 + since_start,
                       WallTime{} + since_start, index);
  }

 private:
  static camsim::VideoOptions Options(int width, int height, bool grey) {
    camsim::VideoOptions o;
    o.width = width;
    o.height = height;
    o.grey = grey;
    return o;
  }
  camsim::FrameSource source_;
};

// The packets of the file's video stream with a payload (AVI's empty
// chunks for skipped slots left out), and whether ffmpeg decodes it all.
struct FileCheck {
  std::string codec, tag;
  int width = 0, height = 0;
  long packets = 0;  // packets with data
  bool decodes = false;
  std::string errors;
};

inline FileCheck CheckFile(const std::string& path) {
  FileCheck c;
  avi::probe::Probe p = avi::probe::ProbeFile(path);
  c.codec = p.codec_name;
  c.tag = p.codec_tag_string;
  c.width = p.width;
  c.height = p.height;
  std::string sizes =
      avi::probe::Run("ffprobe -v error -select_streams v:0 -of csv=p=0 -show_entries packet=size " +
                      avi::probe::Quote(path));
  size_t pos = 0;
  while (pos < sizes.size()) {
    size_t end = sizes.find('\n', pos);
    if (end == std::string::npos) end = sizes.size();
    if (std::atol(sizes.substr(pos, end - pos).c_str()) > 0) ++c.packets;
    pos = end + 1;
  }
  int rc = -1;
  c.errors = avi::probe::DecodeErrors(path, &rc);
  c.decodes = rc == 0 && c.errors.empty();
  return c;
}

// How long ffprobe says the file plays.
inline double ProbedSeconds(const std::string& path) {
  return std::atof(
      avi::probe::Run("ffprobe -v error -show_entries format=duration -of csv=p=0 " + avi::probe::Quote(path))
          .c_str());
}

// "avi_mjpeg" for a parameterised test's name.
inline std::string FormatTestName(SegmentFormat f) {
  std::string n(SegmentFormatName(f));
  for (char& ch : n)
    if (ch == '-') ch = '_';
  return n;
}

}  // namespace record::testing
