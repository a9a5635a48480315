// A closed segment as the storage knows it: what the recordings API lists
// and what retention weighs.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "serve/record/segment_format.h"
#include "serve/record/segment_name.h"

namespace record {

struct SegmentInfo {
  SegmentName name;
  std::string path;
  uint64_t bytes = 0;
  double seconds = 0;
  SegmentFormat format = SegmentFormat::kMp4H264;

  WallTime start() const { return name.Start(); }
};

// Reads what a whole segment file holds: its size, its format (an AVI's
// codec from its header) and how long it plays (from its stream header or
// its fragments; for a file that does not say, the time of its last write
// less the start its name gives). Empty when the file is not there.
std::optional<SegmentInfo> ReadSegmentInfo(const SegmentName& name, const std::string& path);

// How long a whole segment file plays, as its own headers say (".mp4": its
// fragments; else an AVI's stream header). Empty when they do not say.
std::optional<double> ReadSegmentSeconds(const std::string& path);

}  // namespace record
