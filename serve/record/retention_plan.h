// Which closed segments retention deletes, oldest first, and why: those
// older than max_age_days; then the oldest until the recordings take no more
// than max_bytes; then the oldest until the file system holding the storage
// has min_free free. A limit of 0 is no limit. The segments being written are
// not in the list (they are never deleted); neither is anything in `keep`.
//
// Pure: the caller gives the segments, their total, the free space and the
// time.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "serve/record/segment_info.h"

namespace record {

struct RetentionLimits {
  uint64_t max_bytes = 0;
  int max_age_days = 0;
  uint64_t min_free_bytes = 0;
  bool any() const { return max_bytes || max_age_days || min_free_bytes; }
};

struct Deletion {
  SegmentInfo segment;
  std::string reason;  // for the log: "older than 30 days", ...
};

// `oldest_first`: the closed segments, oldest first.
std::vector<Deletion> PlanRetention(const std::vector<SegmentInfo>& oldest_first, uint64_t total_bytes,
                                    std::optional<uint64_t> free_bytes, WallTime now,
                                    const RetentionLimits& limits, const std::set<std::string>& keep = {});

// "1.5 GB", "300 MB", "12 KB" for log lines (of 1000, as the configuration
// reads "GB").
std::string ByteText(uint64_t bytes);

}  // namespace record
