/*
 * Keeps two maps in step under one mutex: the segments sorted by start time and id, and each id's
 * key into that order, with a running byte total beside them. Add, Remove and Find go through the
 * id to the sorted entry; Query and All walk the sorted map and hand out copies.
 */
#include "serve/record/segment_index.h"

#include <filesystem>

namespace record {

namespace fs = std::filesystem;

void SegmentIndex::Scan(const std::string& storage) {
  std::error_code ec;
  for (const auto& cam : fs::directory_iterator(storage, ec)) {
    if (!cam.is_directory(ec)) continue;
    for (const auto& day : fs::directory_iterator(cam.path(), ec)) {
      if (!day.is_directory(ec)) continue;
      for (const auto& file : fs::directory_iterator(day.path(), ec)) {
        auto name = SegmentName::FromParts(cam.path().filename().string(), day.path().filename().string(),
                                           file.path().filename().string());
        if (!name) continue;
        // The file is read before Add takes the lock, so slow disk work does not hold up other
        // callers.
        if (auto info = ReadSegmentInfo(*name, file.path().string())) Add(*info);
      }
    }
  }
}

void SegmentIndex::Add(const SegmentInfo& info) {
  const std::string id = info.name.Id();
  std::lock_guard<std::mutex> lock(mu_);
  // An id already present is taken out first, size included: 100 bytes added again as 120 leave
  // 120 in the total, not 220.
  if (auto old = by_id_.find(id); old != by_id_.end()) {
    total_bytes_ -= by_start_[old->second].bytes;
    by_start_.erase(old->second);
  }
  Key key{info.start(), id};
  by_id_[id] = key;
  by_start_[key] = info;
  total_bytes_ += info.bytes;
}

bool SegmentIndex::Remove(const std::string& id) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = by_id_.find(id);
  if (it == by_id_.end()) return false;
  total_bytes_ -= by_start_[it->second].bytes;
  by_start_.erase(it->second);
  by_id_.erase(it);
  return true;
}

std::optional<SegmentInfo> SegmentIndex::Find(const std::string& id) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = by_id_.find(id);
  if (it == by_id_.end()) return std::nullopt;
  return by_start_.at(it->second);
}

std::vector<SegmentInfo> SegmentIndex::Query(const std::string& camera, WallTime from, WallTime to) const {
  std::vector<SegmentInfo> out;
  std::lock_guard<std::mutex> lock(mu_);
  // No segment is longer than a day (each ends at midnight).
  const auto day = std::chrono::hours(25);
  // Starts early because a segment begun before `from` may still run into the window; a local day
  // has 25 hours when the clocks go back. The comparison with min() keeps the subtraction from
  // overflowing.
  auto it = from < WallTime::min() + day ? by_start_.begin() : by_start_.lower_bound(Key{from - day, ""});
  for (; it != by_start_.end(); ++it) {
    const auto& [key, info] = *it;
    if (key.first >= to) break;
    if (!camera.empty() && info.name.camera != camera) continue;
    // Names hold whole seconds: pictures from 10:00:00.9 for 5 s end at 10:00:05.9, but the name
    // gives 10:00:05. The added second covers that.
    const auto end = key.first + std::chrono::duration_cast<WallTime::duration>(
                                     std::chrono::duration<double>(info.seconds + 1));
    if (end > from) out.push_back(info);
  }
  return out;
}

std::vector<SegmentInfo> SegmentIndex::All() const {
  std::vector<SegmentInfo> out;
  std::lock_guard<std::mutex> lock(mu_);
  out.reserve(by_start_.size());
  for (const auto& [key, info] : by_start_) out.push_back(info);
  return out;
}

uint64_t SegmentIndex::total_bytes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return total_bytes_;
}

size_t SegmentIndex::size() const {
  std::lock_guard<std::mutex> lock(mu_);
  return by_start_.size();
}

}  // namespace record
