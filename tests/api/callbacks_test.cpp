// The live callbacks: every picture counted and handed on, the displayed
// picture turned as the view says, and events for motion, recording and a
// connection that drops and comes back. Calls from several threads at once
// (run under TSan by the test script).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "api/automation.h"
#include "camera_fixture.h"
#include "platform/gdi/window_surface.h"
#include "platform/image/dib.h"
#include "platform/image/jpeg.h"

namespace {

using apitest::Eventually;
using apitest::Kind;
using apitest::SimCamera;
using namespace std::chrono;

// The events a camera reported, for a test to look at.
struct EventLog {
  // The handler keeps a pointer to this log, so the log must stay where it is while the camera can
  // still report.
  void Attach(tavik::Camera& cam) {
    cam.OnEvent([this](const tavik::Event& e) {
      std::lock_guard<std::mutex> lock(mu);
      events.push_back(e);
    });
  }
  // Returns copies made under the lock, so a test can look at them while further events arrive.
  std::vector<tavik::Event> Of(tavik::EventKind kind) {
    std::lock_guard<std::mutex> lock(mu);
    std::vector<tavik::Event> out;
    for (const auto& e : events)
      if (e.kind == kind) out.push_back(e);
    return out;
  }
  // Takes no lock itself: Of() locks mu, and locking it here as well would deadlock.
  std::vector<tavik::State> States() {
    std::vector<tavik::State> out;
    for (const auto& e : Of(tavik::EventKind::kState)) out.push_back(e.state);
    return out;
  }
  std::mutex mu;
  std::vector<tavik::Event> events;
};

TEST(ApiCallbacks, EveryPictureIsHandedOnAndCounted) {
  SimCamera sim(Kind::kHttp, {}, {.width = 160, .height = 120, .fps = 25});
  tavik::Camera cam;
  ASSERT_TRUE(cam.Open(sim.target()).ok());
  std::atomic<uint64_t> pictures{0}, bad{0}, last_seq{0}, out_of_order{0};
  cam.OnPicture([&](const tavik::Picture& p) {
    pictures.fetch_add(1);
    // A JPEG begins with FF D8 and ends with FF D9. The size test comes first so that the indexing
    // stays inside the data.
    if (p.jpeg.size() < 4 || p.jpeg[0] != 0xFF || p.jpeg[1] != 0xD8 || p.jpeg.end()[-1] != 0xD9)
      bad.fetch_add(1);
    // exchange() stores the new number and returns the previous one, so the first picture must be
    // number 1 and each later one must follow directly. A gap counts once: after 1, 2, 4, 5 only
    // the 4 is out of order.
    if (p.sequence != last_seq.exchange(p.sequence) + 1) out_of_order.fetch_add(1);
  });
  ASSERT_TRUE(cam.Play().ok());
  ASSERT_TRUE(Eventually([&] { return pictures.load() >= 20; }));
  EXPECT_GT(cam.frame_rate(), 5.0);
  EXPECT_EQ(cam.state(), tavik::State::kPlaying);
  // The totals are compared after Stop(), since they must have come to rest to be equal.
  cam.Stop();
  EXPECT_EQ(cam.state(), tavik::State::kStopped);
  EXPECT_EQ(cam.counters().pictures, pictures.load());
  EXPECT_EQ(bad.load(), 0u);
  EXPECT_EQ(out_of_order.load(), 0u);
  EXPECT_GT(cam.counters().bytes, pictures.load() * 100);
}

// A displayed picture copied out of its callback, with three bytes per pixel; at() gives the first
// byte of pixel x, y and checks no bounds.
struct Shown {
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> rows;  // top row first
  const uint8_t* at(int x, int y) const { return rows[y].data() + 3 * x; }
};

TEST(ApiCallbacks, TheDisplayedPictureIsTurnedAndMirroredAsTheViewSays) {
  // The camera serves one fixed picture, so pixels from separate plays can be compared byte for
  // byte.
  const std::string still = apitest::StillPicture(160, 120);
  SimCamera sim(Kind::kHttp, {}, {.fps = 25, .jpeg_files = {still}});
  tavik::Camera cam;
  ASSERT_TRUE(cam.Open(sim.target()).ok());
  std::mutex mu;
  std::optional<Shown> shown;
  cam.OnDisplayed([&](const tavik::Frame& f) {
    Shown s{f.width, f.height, {}};
    for (int y = 0; y < f.height; ++y) s.rows.emplace_back(f.row(y).begin(), f.row(y).end());
    // The rows are copied before the lock is taken, so the waiting test is held up only for the
    // move.
    std::lock_guard<std::mutex> lock(mu);
    shown = std::move(s);
  });
  // Plays with one view until a picture has been displayed, then stops and returns it. The old
  // picture is cleared before Play(), so the wait cannot be satisfied by one from the previous
  // view. The checks inside are EXPECTs because an ASSERT cannot return from a lambda that has a
  // result.
  auto show = [&](const tavik::ViewSettings& v) {
    cam.SetView(v);
    {
      std::lock_guard<std::mutex> lock(mu);
      shown.reset();
    }
    EXPECT_TRUE(cam.Play().ok());
    EXPECT_TRUE(Eventually([&] {
      std::lock_guard<std::mutex> lock(mu);
      return shown.has_value();
    }));
    cam.Stop();
    std::lock_guard<std::mutex> lock(mu);
    // If nothing was displayed this is a 0 x 0 picture, which the size ASSERTs below stop at
    // before any pixel is read.
    return shown.value_or(Shown{});
  };
  const Shown plain = show({});
  ASSERT_EQ(plain.width, 160);
  ASSERT_EQ(plain.height, 120);
  const Shown turned = show({.rotate = 90});
  ASSERT_EQ(turned.width, 120);
  ASSERT_EQ(turned.height, 160);
  // Half a turn takes x, y to 159 - x, 119 - y, and the mirror takes x back. Pixel 0, 0 of the
  // result is therefore 0, 119 of the plain picture.
  const Shown flipped = show({.rotate = 180, .mirror = true});  // upside down, left stays left
  ASSERT_EQ(flipped.height, 120);
  for (int y : {0, 60, 119})
    for (int x : {0, 80, 159})
      EXPECT_EQ(std::memcmp(flipped.at(x, y), plain.at(x, 119 - y), 3), 0) << x << "," << y;
  // A quarter turn moves the top row to one side: the rows of the turned
  // picture are the plain picture's columns.
  const bool clockwise = std::memcmp(turned.at(119, 0), plain.at(0, 0), 3) == 0;
  // Either direction of the turn is accepted, but all three points must agree with it. For k = 40
  // the plain pixel 40, 0 is looked for at 119, 40 when clockwise and at 0, 119 otherwise.
  for (int k : {0, 40, 159}) {
    const uint8_t* want = plain.at(k, 0);
    EXPECT_EQ(std::memcmp(clockwise ? turned.at(119, k) : turned.at(0, 159 - k), want, 3), 0) << k;
  }
  std::filesystem::remove(still);
}

// A window nobody presents is not drawn into; what the Camera hands out
// (the displayed picture, both snapshots, the recording) stays the same.
TEST(ApiCallbacks, AWindowNobodyPresentsIsNotDrawnAndNothingElseChanges) {
  const std::string still = apitest::StillPicture(160, 120);
  SimCamera sim(Kind::kHttp, {}, {.fps = 25, .jpeg_files = {still}});
  const std::filesystem::path dir = testing::TempDir() + "api_present_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  struct Seen {
    uint64_t drawn = 0;  // pictures drawn into the Camera's window surface
    std::vector<uint8_t> displayed, snapshot, raw;
    uint64_t recorded = 0;
  };
  // One complete session with its own Camera. The two runs differ only in present and the file
  // name, so a difference in the results comes from drawing or not drawing.
  auto run = [&](bool present) {
    Seen seen;
    tavik::Camera cam;
    EXPECT_TRUE(cam.Open(sim.target()).ok());
    cam.SetView({.rotate = 90, .motion_detection = true, .present = present});
    EXPECT_EQ(cam.view().present, present);
    std::mutex mu;
    cam.OnDisplayed([&](const tavik::Frame& f) {
      std::lock_guard<std::mutex> lock(mu);
      // The first picture is enough to compare, as the camera repeats the same one.
      if (seen.displayed.empty()) seen.displayed.assign(f.pixels.begin(), f.pixels.end());
    });
    std::shared_ptr<gdi::WindowSurface> surface;
    tavik::internal::WithControl(cam, [&](CGif89a3& c) { surface = gdi::FindWindowSurface(c.Window()); });
    // The surface's frame count before recording starts; drawn is the growth since then. Without a
    // surface drawn stays 0, which the check on the shown run would catch.
    const uint64_t before = surface ? surface->frame() : 0;
    // Play() is not called: starting the recording has to get the pictures flowing by itself.
    EXPECT_TRUE(cam.StartRecording(dir / (present ? "shown.avi" : "unshown.avi")).ok());
    EXPECT_TRUE(Eventually([&] { return cam.recording().frames_written >= 5; }));
    seen.snapshot = cam.Snapshot().value_or(std::vector<uint8_t>());
    seen.raw = cam.Snapshot({.raw = true}).value_or(std::vector<uint8_t>());
    seen.recorded = cam.StopRecording().value_or(tavik::RecordingInfo()).frames_written;
    seen.drawn = surface ? surface->frame() - before : 0;
    // The callback uses mu and seen. mu is declared after cam and so destroyed before it, which is
    // why the callback is taken off first.
    cam.OnDisplayed(nullptr);
    return seen;
  };
  const Seen shown = run(true), unshown = run(false);
  EXPECT_GT(shown.drawn, 5u);
  EXPECT_EQ(unshown.drawn, 0u);
  // Two empty pictures would compare equal as well, so there must be one before the comparison
  // means anything.
  EXPECT_FALSE(unshown.displayed.empty());
  EXPECT_EQ(unshown.displayed, shown.displayed);
  EXPECT_FALSE(unshown.snapshot.empty());
  EXPECT_EQ(unshown.snapshot, shown.snapshot);
  EXPECT_EQ(unshown.raw, shown.raw);
  EXPECT_GE(unshown.recorded, 5u);
  std::filesystem::remove_all(dir);
  std::filesystem::remove(still);
}

TEST(ApiCallbacks, MotionAndRecordingBecomeEvents) {
  SimCamera sim(Kind::kHttp, {}, {.width = 160, .height = 120, .fps = 25});
  EventLog log;  // outlives the camera whose event thread writes it
  tavik::Camera cam;
  log.Attach(cam);
  ASSERT_TRUE(cam.Open(sim.target()).ok());
  cam.SetView({.motion_detection = true, .motion_sensitivity = 10});  // the test pattern moves
  const std::filesystem::path file = testing::TempDir() + "api_events_" + std::to_string(getpid()) + ".avi";
  ASSERT_TRUE(cam.StartRecording(file).ok());
  ASSERT_TRUE(Eventually([&] { return !log.Of(tavik::EventKind::kMotion).empty(); }));
  ASSERT_TRUE(cam.StopRecording().ok());
  // Events reach the log on the camera's event thread, so the one for the stop may come after
  // StopRecording() has returned. Waiting for two entries also makes rec[0] and rec[1] valid
  // below.
  ASSERT_TRUE(Eventually([&] { return log.Of(tavik::EventKind::kRecording).size() >= 2; }));
  auto rec = log.Of(tavik::EventKind::kRecording);
  EXPECT_TRUE(rec[0].recording);
  EXPECT_FALSE(rec[1].recording);
  EXPECT_EQ(log.Of(tavik::EventKind::kMotion)[0].message, 1025u);
  // A lower bound rather than equality, because the log is filled separately from the counter.
  EXPECT_GE(cam.counters().motion_events, log.Of(tavik::EventKind::kMotion).size());
  std::filesystem::remove(file);
}

TEST(ApiCallbacks, AConnectionThatDropsComesBackAndSaysSo) {
  SimCamera sim(Kind::kHttp, {}, {.width = 160, .height = 120, .fps = 25});
  camsim::Faults f;
  f.drop_after_frames = 5;  // half a picture, then the camera closes
  // Set before the camera is opened, so that the first stream already meets the fault.
  sim.http->SetFaults(f);
  EventLog log;  // outlives the camera whose event thread writes it
  tavik::Camera cam;
  log.Attach(cam);
  ASSERT_TRUE(cam.Open(sim.target()).ok());
  ASSERT_TRUE(cam.Play().ok());
  // Both conditions are needed: the state is also playing before the drop, and a counted reconnect
  // alone does not say that pictures are running again.
  ASSERT_TRUE(
      Eventually([&] { return cam.counters().reconnects >= 1 && cam.state() == tavik::State::kPlaying; }));
  cam.Stop();
  // Five states are the least a drop and return can give: connecting, playing, reconnecting,
  // playing, stopped. A further drop before Stop() would add more, so only the first four and the
  // last are compared.
  ASSERT_TRUE(Eventually([&] { return log.States().size() >= 5; }));
  const std::vector<tavik::State> want = {tavik::State::kConnecting, tavik::State::kPlaying,
                                          tavik::State::kReconnecting, tavik::State::kPlaying};
  std::vector<tavik::State> states = log.States();
  ASSERT_GE(states.size(), 5u);
  EXPECT_TRUE(std::equal(want.begin(), want.end(), states.begin()));
  EXPECT_EQ(states.back(), tavik::State::kStopped);
  // Entry 2 is the change to reconnecting, which carries the reason for the drop. The size ASSERT
  // above makes the index valid.
  auto dropped = log.Of(tavik::EventKind::kState)[2];
  EXPECT_EQ(dropped.failure.cause(), tavik::Cause::kClosed) << dropped.failure.message();
  // The cause stays readable after the camera has recovered and been stopped.
  EXPECT_EQ(cam.last_failure().cause(), tavik::Cause::kClosed);
}

// Calls from several threads are serialized; the observers answer at once
// even while a long call runs. Meant for the TSan build as much as for the
// results.
TEST(ApiCallbacks, CallsFromManyThreadsAtOnce) {
  SimCamera sim(Kind::kHttp, {}, {.width = 160, .height = 120, .fps = 25});
  tavik::Camera cam;
  ASSERT_TRUE(cam.Open(sim.target()).ok());
  // The threads only count their failures; the main thread judges the totals once they have ended.
  std::atomic<int> failures{0};
  std::atomic<uint64_t> seen{0};
  cam.OnPicture([&](const tavik::Picture&) {
    seen.fetch_add(1);
    (void)cam.state();  // an observer, allowed from a callback
    (void)cam.counters();
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2; ++i) {
        if (!cam.ReadRealTime().ok()) failures.fetch_add(1);
        // Threads 0 and 2 both switch output 1 and thread 1 switches output 2, so calls for the
        // same output compete too. Each passes 0 first, then 1.
        if (!cam.SetOutput(1 + t % 2, i % 2).ok()) failures.fetch_add(1);
        // With two rounds the view changes between 0 and 90 degrees while other threads take
        // snapshots.
        cam.SetView({.rotate = 90 * (i % 4)});
      }
    });
  // The first snapshot is raw, the second is not, so both kinds run against the other calls.
  threads.emplace_back([&] {
    for (int i = 0; i < 2; ++i)
      if (!cam.Snapshot({.raw = i == 0}).ok()) failures.fetch_add(1);
  });
  // The 200 rounds with 2 ms pauses last at least 400 ms, which spreads the observer calls over
  // the longer calls of the other threads.
  threads.emplace_back([&] {
    for (int i = 0; i < 200; ++i) {
      (void)cam.frame_rate();
      (void)cam.recording();
      (void)cam.view();
      (void)cam.playing();
      std::this_thread::sleep_for(milliseconds(2));
    }
  });
  // The threads refer to cam and the counters on this stack, so they must end before the results
  // are read and the test returns.
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  // Play() is not called in this test, so these pictures come from what the threads asked for.
  EXPECT_GE(seen.load(), 2u);
}

}  // namespace
