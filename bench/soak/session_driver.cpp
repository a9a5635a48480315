/*
 * Drives one camera session through a repeating schedule until the deadline. Run executes on the
 * driver's own thread and fills result_ without a lock, so others may read it only after Join. Its
 * lambdas share the current target, the file number and the result, and each recording is stopped
 * before the next one starts.
 */
#include "session_driver.h"

#include "tavik/camera.h"

namespace soak {
namespace {

tavik::Target TargetOf(const bench::FarmCamera& c, int which, bool probe) {
  tavik::Target t;
  t.host = "127.0.0.1:" + std::to_string(c.port[which]);
  t.password = "admin";
  if (!probe) t.mode = c.kind.tcp ? tavik::Mode::kTcp : tavik::Mode::kHttp;
  return t;
}

}  // namespace

SessionDriver::SessionDriver(const bench::FarmCamera& camera, std::filesystem::path dir,
                             Clock::time_point until)
    : camera_(camera), dir_(std::move(dir)), until_(until) {}

void SessionDriver::Run() {
  tavik::Camera cam;
  SessionResult& r = result_;
  cam.OnDisplayed([this](const tavik::Frame&) { shown_.fetch_add(1, std::memory_order_relaxed); });
  int which = 0, file_no = 0;
  // A failed probe counts as one open and one failure; the retry with the known mode is not
  // counted.
  auto open = [&](bool probe) {
    ++r.opens;
    if (cam.Open(TargetOf(camera_, which, probe)).ok()) return;
    ++r.opens_failed;
    if (probe) cam.Open(TargetOf(camera_, which, false));
  };
  auto start_recording = [&] {
    ++r.recordings;
    const auto path = dir_ / (std::to_string(file_no++) + ".avi");
    tavik::RecordOptions o;
    o.min_free_mb = 0;
    o.wait = std::chrono::seconds(3);
    if (cam.StartRecording(path, o).ok())
      r.files.push_back({path, 0});
    else
      ++r.recordings_failed;
  };
  auto stop_recording = [&] {
    auto info = cam.StopRecording();
    // A failed start adds no entry, so the last one may be an older file; the path check keeps its
    // count from being overwritten.
    if (info.ok() && !r.files.empty() && info->file == r.files.back().path)
      r.files.back().frames_written = info->frames_written;
  };

  open(true);
  cam.Play();
  start_recording();
  // t counts passes, not seconds: snapshots and other calls that wait make a pass longer than its
  // one-second sleep.
  for (int t = 1; Clock::now() < until_; ++t) {
    std::this_thread::sleep_until(std::min(until_, Clock::now() + std::chrono::seconds(1)));
    if (t % 5 == 2) {
      ++r.snapshots;
      tavik::SnapshotOptions o;
      o.raw = t % 10 == 2;
      o.wait = std::chrono::seconds(2);
      if (!cam.Snapshot(o).ok()) ++r.snapshots_failed;
    }
    if (t % 7 == 3) {
      r.io_calls += 2;
      // The value alternates: t = 3 sends false (3 / 7 = 0), t = 10 true, t = 17 false again.
      r.io_failed += !cam.SetOutput(1, (t / 7) % 2 == 1).ok();
      r.io_failed += !cam.ReadRealTime().ok();
    }
    // Both happen twice in the first minute, so what they keep allocated is
    // in place by then.
    if (t % 40 == 20) {
      stop_recording();
      which = 1 - which;
      open(which == 1);  // every other change probes the camera first
      cam.Play();
      start_recording();
    } else if (t % 30 == 14) {
      stop_recording();
      start_recording();
    }
  }
  stop_recording();
  cam.Stop();
  const tavik::Counters c = cam.counters();
  r.received = c.pictures;
  r.reconnects = c.reconnects;
  r.shown = shown_.load();
}

}  // namespace soak
