// SegmentIndex: the closed segments in the storage directory, in memory,
// oldest first. Filled by one scan at start and kept up to date by the
// recorders (Add when a segment closes) and by retention and the API
// (Remove when one is deleted), so neither the API nor retention walks the
// directory tree again.
//
// Threads: every member may be called from any thread.
#pragma once
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "serve/record/segment_info.h"

namespace record {

class SegmentIndex {
 public:
  // Every whole segment below `storage` ({camera}/{day}/{file}); temporary
  // files and foreign names are passed over.
  void Scan(const std::string& storage);
  void Add(const SegmentInfo& info);
  bool Remove(const std::string& id);
  std::optional<SegmentInfo> Find(const std::string& id) const;

  // The segments of `camera` (all cameras when empty) that overlap [from, to),
  // oldest first.
  std::vector<SegmentInfo> Query(const std::string& camera, WallTime from, WallTime to) const;
  std::vector<SegmentInfo> All() const;  // oldest first
  uint64_t total_bytes() const;
  size_t size() const;

 private:
  // Ordered by start time, then id (several cameras start in one second).
  using Key = std::pair<WallTime, std::string>;
  mutable std::mutex mu_;
  std::map<Key, SegmentInfo> by_start_;
  std::map<std::string, Key> by_id_;
  uint64_t total_bytes_ = 0;
};

}  // namespace record
