/*
 * Keeps the segment index in line with the files on disk and runs one background thread that
 * deletes by the retention limits. Open recovers leftovers, scans, then starts the thread; Added
 * indexes a closed file and wakes the thread once the byte limit is passed. Delete and retention
 * both end in Remove. mu_ guards the stop and wake flags, while run_mu_ keeps retention passes
 * from overlapping.
 */
#include "serve/record/storage.h"

#include <filesystem>

#include "platform/sys/disk_space.h"
#include "serve/record/recovery.h"

namespace record {

namespace fs = std::filesystem;

Storage::Storage(StorageSettings settings, LogFn log) : s_(std::move(settings)), log_(std::move(log)) {
  if (!s_.free_bytes) s_.free_bytes = [](const std::string& dir) { return sys::FreeBytesFor(dir + "/x"); };
  if (!log_) log_ = [](const std::string&) {};
}

Storage::~Storage() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
    cv_.notify_one();
  }
  if (thread_.joinable()) thread_.join();
}

bool Storage::Open(bool create) {
  std::error_code ec;
  // A missing directory is no error here: there is nothing to recover or scan, so the index starts
  // empty.
  if (!create && !fs::exists(s_.dir, ec)) {
    thread_ = std::thread([this] { Run(); });
    return true;
  }
  fs::create_directories(s_.dir, ec);
  if (ec || !fs::is_directory(s_.dir, ec)) {
    log_("recordings: cannot make the storage directory " + s_.dir + ": " + ec.message());
    return false;
  }
  // Segments a killed service left open.
  for (auto it = fs::recursive_directory_iterator(s_.dir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string path = it->path().string();
    // Depth counts from 0 at the camera folders, so a file in {camera}/{day}/ has depth 2.
    if (it.depth() != 2 || !it->is_regular_file(ec) || !path.ends_with(kPartSuffix)) continue;
    Recovered r = RecoverSegment(path);
    if (!r.status.ok())
      log_("recordings: cannot recover " + path + ": " + r.status.text);
    else if (r.path.empty())
      log_("recordings: " + path + " held no picture; removed");
    else
      log_("recordings: recovered " + r.path + " after an unclean end");
  }
  // Comes after the recovery, so that the index sees the directory as the recovery left it.
  index_.Scan(s_.dir);
  thread_ = std::thread([this] { Run(); });
  return true;
}

std::optional<uint64_t> Storage::FreeBytes() const { return s_.free_bytes(s_.dir); }

void Storage::Added(const std::string& path, std::optional<double> seconds) {
  fs::path p(path);
  auto name = SegmentName::FromParts(p.parent_path().parent_path().filename().string(),
                                     p.parent_path().filename().string(), p.filename().string());
  if (!name) return;
  if (auto info = ReadSegmentInfo(*name, path)) {
    // A length the caller knows wins over the one read from the file.
    if (seconds) info->seconds = *seconds;
    index_.Add(*info);
  }
  if (s_.limits.max_bytes && index_.total_bytes() > s_.limits.max_bytes) Wake();
}

void Storage::Wake() {
  std::lock_guard<std::mutex> lock(mu_);
  wake_ = true;
  cv_.notify_one();
}

bool Storage::Remove(const SegmentInfo& s, const std::string& why) {
  std::error_code ec;
  fs::remove(s.path, ec);
  // A file already gone is no failure: its index entry still has to go.
  if (ec && fs::exists(s.path)) {
    log_("recordings: cannot delete " + s.path + ": " + ec.message());
    return false;
  }
  index_.Remove(s.name.Id());
  log_("recordings: deleted " + s.path + " (" + ByteText(s.bytes) + "): " + why);
  // The day's folder goes with its last file, and the camera's with its last day.
  fs::path day = fs::path(s.path).parent_path();
  // An error or a folder with something left in it ends the chain, and the folders above stay.
  if (fs::is_empty(day, ec) && fs::remove(day, ec) && fs::is_empty(day.parent_path(), ec))
    fs::remove(day.parent_path(), ec);
  return true;
}

bool Storage::Delete(const std::string& id, const std::string& why) {
  auto s = index_.Find(id);
  return s && Remove(*s, why);
}

size_t Storage::ApplyRetention() {
  if (!s_.limits.any()) return 0;
  // Held over both plan and deletions: two passes planning from the same total would each pick
  // segments for the same excess.
  std::lock_guard<std::mutex> lock(run_mu_);
  auto plan = PlanRetention(index_.All(), index_.total_bytes(), FreeBytes(), s_.now(), s_.limits);
  size_t done = 0;
  for (const Deletion& d : plan) done += Remove(d.segment, d.reason);
  return done;
}

void Storage::Run() {
  std::unique_lock<std::mutex> lock(mu_);
  while (!stop_) {
    // Cleared before the pass, not after: a Wake that comes while the lock is released stays set,
    // so the wait returns at once and another pass follows. The first pass runs without waiting,
    // and the destructor's join lasts until a running pass is done.
    wake_ = false;
    lock.unlock();
    ApplyRetention();
    lock.lock();
    cv_.wait_for(lock, s_.period, [&] { return stop_ || wake_; });
  }
}

}  // namespace record
