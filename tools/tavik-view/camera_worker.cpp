/*
 * Runs a tavik::Camera on one worker thread and hands its pictures and condition to the window's
 * thread. Requests go in as fields under mu_ plus a wake-up, and Run() carries them out one per
 * pass. Pictures come back through the display callback under a separate lock, picture_mu_, so
 * copying a picture doesn't hold up requests. mu_ is released around calls that may block or lead
 * back into Report(), which takes it itself.
 */
#include "camera_worker.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "output_file.h"

namespace view {
namespace {

constexpr auto kRetry = std::chrono::seconds(3);  // between attempts to open the camera
// A stream that brought pictures and then none for this long is started
// anew (the library would wait out its own, longer silence limit).
constexpr auto kStall = std::chrono::seconds(5);

// "DIR/tavik-snapshot-YYYYMMDD-hhmmss[-N].jpg": a name no file has yet.
std::string SnapshotBase(const std::string& dir) {
  std::time_t now = std::time(nullptr);
  std::tm lt{};
  localtime_r(&now, &lt);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &lt);
  // Just the stem: Snapshot() adds the number and ".jpg" and looks for a free name.
  return dir + "/tavik-snapshot-" + stamp;
}

}  // namespace

CameraWorker::CameraWorker(tavik::Target target, tavik::ViewSettings view, std::string snapshot_dir)
    : target_(std::move(target)),
      snapshot_dir_(std::move(snapshot_dir)),
      view_(view),
      thread_([this] { Run(); }) {}

CameraWorker::~CameraWorker() {
  {
    // Set under the lock, or the worker could test stop_, miss the notification and then go to
    // sleep.
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
  // The callbacks use this object's mutexes, which are destroyed before camera_ because they are
  // declared after it. Detach them while everything still exists.
  camera_.OnDisplayed(nullptr);
  camera_.OnEvent(nullptr);
}

bool CameraWorker::TakePicture(uint64_t seen, Picture* out) {
  std::lock_guard<std::mutex> lock(picture_mu_);
  // A width of 0 means no picture has come yet. Sequence numbers are compared for difference, not
  // order.
  if (picture_.sequence == seen || picture_.width == 0) return false;
  *out = picture_;
  return true;
}

Condition CameraWorker::condition() const {
  std::lock_guard<std::mutex> lock(mu_);
  Condition c = condition_;
  c.frame_rate = camera_.frame_rate();
  return c;
}

void CameraWorker::SetView(const tavik::ViewSettings& view) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Only the latest view is kept: several changes before the worker wakes reach the camera as
    // one.
    view_ = view;
    view_changed_ = true;
  }
  cv_.notify_all();
}

tavik::ViewSettings CameraWorker::view() const {
  std::lock_guard<std::mutex> lock(mu_);
  return view_;
}

void CameraWorker::TakeSnapshot() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A count, not a flag: two requests give two files, and requests made before the camera is
    // open wait for it.
    ++snapshots_wanted_;
  }
  cv_.notify_all();
}

// A state or cause that changed goes to the window and to standard error.
void CameraWorker::Report(const std::string& state, const std::string& cause) {
  // Takes mu_, which is not recursive, so callers must not hold it.
  std::lock_guard<std::mutex> lock(mu_);
  if (state == condition_.state && cause == condition_.cause) return;
  condition_.state = state;
  condition_.cause = cause;
  if (cause.empty())
    std::fprintf(stderr, "tavik-view: %s\n", state.c_str());
  else
    std::fprintf(stderr, "tavik-view: %s: %s\n", state.c_str(), cause.c_str());
}

void CameraWorker::Snapshot() {
  tavik::Result<std::vector<uint8_t>> jpeg =
      camera_.Snapshot({.raw = false, .wait = std::chrono::seconds(3)});
  if (!jpeg.ok()) {
    std::fprintf(stderr, "tavik-view: no snapshot: %s\n", jpeg.status().message().c_str());
    return;
  }
  const std::string base = SnapshotBase(snapshot_dir_);
  std::string err;
  // Snapshots within one second share a stem: the first gets no suffix, the next "-2", then "-3".
  // Other errors than an existing file end the search.
  for (int n = 1; n <= 1000; ++n) {
    const std::string name = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".jpg";
    auto file = tools::OutputFile::Open(name, &err, tools::OutputFile::Existing::kKeep);
    if (!file) {
      if (err.find("File exists") != std::string::npos) continue;
      break;
    }
    if (file->Write(*jpeg, &err) && file->Commit(&err)) {
      std::printf("snapshot written: %s\n", name.c_str());
      std::fflush(stdout);
      return;
    }
    // The name can also be taken between Open and Commit; that case tries the next number as well.
    if (err.find("File exists") == std::string::npos) break;
  }
  std::fprintf(stderr, "tavik-view: no snapshot: %s\n", err.c_str());
}

bool CameraWorker::Stalled() const {
  if (camera_.state() != tavik::State::kPlaying) return false;
  // last_picture_ holds raw steady_clock ticks so it can be atomic; this turns them back into a
  // time point.
  const auto last =
      std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(last_picture_.load()));
  return std::chrono::steady_clock::now() - last >= kStall;
}

void CameraWorker::Run() {
  camera_.OnDisplayed([this](const tavik::Frame& f) {
    if (f.channels != 3 && f.channels != 1) return;
    last_picture_.store(std::chrono::steady_clock::now().time_since_epoch().count());
    std::lock_guard<std::mutex> lock(picture_mu_);
    picture_.width = f.width;
    picture_.height = f.height;
    picture_.sequence = f.sequence;
    picture_.bgr.resize(size_t(f.width) * size_t(f.height) * 3);
    uint8_t* out = picture_.bgr.data();
    for (int y = 0; y < f.height; ++y) {
      std::span<const uint8_t> row = f.row(y);
      for (int x = 0; x < f.width; ++x, out += 3) {
        if (f.channels == 3) {
          out[0] = row[3 * x], out[1] = row[3 * x + 1], out[2] = row[3 * x + 2];
        } else {
          // Grey pixels are tripled, so the window deals with one format.
          out[0] = out[1] = out[2] = row[x];
        }
      }
    }
  });
  camera_.OnEvent([this](const tavik::Event& e) {
    if (e.kind != tavik::EventKind::kState) return;
    Report(std::string(tavik::StateName(e.state)), e.failure.ok() ? "" : e.failure.message());
  });
  std::unique_lock<std::mutex> lock(mu_);
  bool open = false;
  auto next_try = std::chrono::steady_clock::now();
  while (!stop_) {
    if (!open && std::chrono::steady_clock::now() >= next_try) {
      lock.unlock();
      tavik::Status s = camera_.Open(target_);
      if (s.ok()) s = camera_.Play();
      open = s.ok();
      if (!open) Report("not connected", s.message());
      lock.lock();
      // Counted from the end of the attempt, so a slow failure is also followed by the full pause.
      next_try = std::chrono::steady_clock::now() + kRetry;
      view_changed_ = true;
      continue;
    }
    if (view_changed_) {
      // Cleared before unlocking: a SetView() during the call below sets it again and is handled
      // on the next pass.
      view_changed_ = false;
      const tavik::ViewSettings v = view_;
      lock.unlock();
      camera_.SetView(v);
      lock.lock();
      continue;
    }
    if (snapshots_wanted_ > 0 && open) {
      --snapshots_wanted_;
      lock.unlock();
      Snapshot();
      lock.lock();
      continue;
    }
    if (open && Stalled()) {
      lock.unlock();
      Report("reconnecting", "no picture for 5 s");
      camera_.Stop();
      if (tavik::Status s = camera_.Play(); !s.ok()) Report("not connected", s.message());
      // Gives the restarted stream a full 5 s before it can count as stalled.
      last_picture_.store(std::chrono::steady_clock::now().time_since_epoch().count());
      lock.lock();
      continue;
    }
    // While open, wakes four times a second to check for a stall; otherwise sleeps until the next
    // attempt. A request or stop_ cuts the wait short.
    cv_.wait_until(lock, open ? std::chrono::steady_clock::now() + std::chrono::milliseconds(250) : next_try);
  }
  // Stop() may raise a state event, and the handler's Report() needs mu_.
  lock.unlock();
  camera_.Stop();
}

}  // namespace view
