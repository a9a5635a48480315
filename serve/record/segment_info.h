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
// codec from its header) and its length (the time of its last write less
// the start its name gives). Empty when the file is not there.
std::optional<SegmentInfo> ReadSegmentInfo(const SegmentName& name, const std::string& path);

}  // namespace record
