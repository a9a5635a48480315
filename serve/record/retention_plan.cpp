/*
 * Decides which segments to delete by walking them once from the oldest, keeping running figures
 * for used and free space as if each chosen segment were already gone. Nothing is deleted here.
 * The limits are tried in the order age, total size, free space, and the first that applies
 * supplies the logged reason.
 */
#include "serve/record/retention_plan.h"

#include <cstdio>

namespace record {

std::string ByteText(uint64_t bytes) {
  const char* units[] = {"bytes", "KB", "MB", "GB", "TB"};
  double v = double(bytes);
  // 999 gives "999 bytes" and 1500000 gives "1.5 MB". Stopping at 4 keeps the index inside the
  // table, so larger values stay in TB.
  int u = 0;
  while (v >= 1000 && u < 4) v /= 1000, ++u;
  char b[32];
  std::snprintf(b, sizeof b, u == 0 ? "%.0f %s" : "%.1f %s", v, units[u]);
  return b;
}

std::vector<Deletion> PlanRetention(const std::vector<SegmentInfo>& oldest_first, uint64_t total_bytes,
                                    std::optional<uint64_t> free_bytes, WallTime now,
                                    const RetentionLimits& limits, const std::set<std::string>& keep) {
  std::vector<Deletion> out;
  uint64_t total = total_bytes;
  uint64_t free_now = free_bytes.value_or(0);
  const auto oldest_kept = now - std::chrono::hours(24) * limits.max_age_days;
  for (const SegmentInfo& s : oldest_first) {
    // Skipped before the totals change, so a kept segment's bytes still count and newer ones may
    // go in its place.
    if (keep.count(s.path)) continue;
    std::string reason;
    if (limits.max_age_days > 0 && s.start() < oldest_kept) {
      reason = "older than " + std::to_string(limits.max_age_days) + " days (max_age_days)";
    } else if (limits.max_bytes > 0 && total > limits.max_bytes) {
      reason = "recordings take " + ByteText(total) + ", over " + ByteText(limits.max_bytes) + " (max_bytes)";
    } else if (limits.min_free_bytes > 0 && free_bytes && free_now < limits.min_free_bytes) {
      reason = "free space " + ByteText(free_now) + ", under " + ByteText(limits.min_free_bytes) +
               " (min_free_mb)";
    } else {
      break;  // oldest first: no rule holds for the newer ones either
    }
    // With 1100 bytes, a limit of 700 and sizes 100, 100 and 300, the total falls to 1000, 900 and
    // 600, and the fourth segment ends the walk.
    total -= s.bytes;
    free_now += s.bytes;
    out.push_back({s, std::move(reason)});
  }
  return out;
}

}  // namespace record
