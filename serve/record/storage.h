// Storage: the recordings directory of the service. At Open it recovers the
// segments a killed service left under their temporary names, then indexes
// every closed segment. Its own thread applies retention: after each closed
// segment (Added), when a recorder finds the disk full (Wake), and once a
// minute; each deletion is logged with its reason. The API lists, finds and
// deletes segments through it.
//
// Threads: every member may be called from any thread; the log function is
// called from the caller's thread or the retention thread.
#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "serve/record/retention_plan.h"
#include "serve/record/segment_index.h"

namespace record {

struct StorageSettings {
  std::string dir;
  RetentionLimits limits;
  std::chrono::seconds period{60};
  std::function<std::optional<uint64_t>(const std::string&)>
      free_bytes;  // of the file system; statvfs by default
  std::function<WallTime()> now = [] { return std::chrono::system_clock::now(); };
};

class Storage {
 public:
  using LogFn = std::function<void(const std::string&)>;
  Storage(StorageSettings settings, LogFn log);
  ~Storage();  // stops the retention thread
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;

  // Makes the directory (when `create`; else a missing one is an empty
  // storage), recovers, indexes and starts retention. False (with the
  // reason logged) when the directory cannot be made.
  bool Open(bool create = true);
  const std::string& dir() const { return s_.dir; }
  SegmentIndex& index() { return index_; }

  // A recorder closed (or recovered) a segment that plays `seconds` (its
  // writer's count; when not given, what the file says).
  void Added(const std::string& path, std::optional<double> seconds = std::nullopt);
  // Runs retention now (a recorder found the disk full).
  void Wake();
  // Deletes one segment by its id. False when there is none.
  bool Delete(const std::string& id, const std::string& why);
  // Runs retention once, on the caller's thread; what it deleted.
  size_t ApplyRetention();
  // Free bytes of the file system that holds the storage.
  std::optional<uint64_t> FreeBytes() const;

 private:
  void Run();
  bool Remove(const SegmentInfo& s, const std::string& why);

  StorageSettings s_;
  LogFn log_;
  SegmentIndex index_;
  std::mutex mu_;  // the wake flag and stop; ApplyRetention runs one at a time under run_mu_
  std::mutex run_mu_;
  std::condition_variable cv_;
  bool wake_ = false, stop_ = false;
  std::thread thread_;
};

}  // namespace record
