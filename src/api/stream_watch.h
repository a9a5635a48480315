// StreamWatch: the Camera's observer of its control's stream. It keeps the
// connection state, the counters and the frame rate, hands pictures to the
// OnPicture / OnDisplayed callbacks, catches the next picture for Snapshot,
// and follows the recording file (opened, frames and bytes written, closed).
//
// Threads: the StreamObserver calls come from the stream thread; Play,
// Stop, the recording and snapshot calls from the Camera's caller (under its
// call lock); RecordingFailed from the event thread; the observers from
// anywhere. The callbacks run on the stream thread with cb_mu_ held.
//
// Lifetime: outlives the control (whose stream thread calls it) and the
// event pump (which it feeds).
#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "api/event_pump.h"
#include "control/gif89a3.h"
#include "session/stream_observer.h"
#include "tavik/camera.h"

namespace tavik::internal {

using Clock = std::chrono::steady_clock;

// The JPEG data of a picture as the stream hands it on: up to and including
// the last end-of-image marker near its end (the HTTP stream's boundary
// follows it), or all of it when there is none.
std::span<const uint8_t> JpegData(std::span<const uint8_t> picture);

class StreamWatch : public session::StreamObserver {
 public:
  StreamWatch(CGif89a3& control, EventPump& pump) : c_(control), pump_(pump) {}

  // --- the Camera's calls ---
  void Playing();  // Play was asked: kConnecting
  void Stopped();  // the stream ended: kStopped
  void SetPictureCallback(std::function<void(const Picture&)> cb);
  void SetDisplayedCallback(std::function<void(const Frame&)> cb);
  void NoteIo(const Io& io);  // what ReadRealTime found

  // The next picture: Arm before the stream may bring it, then Wait. The
  // wait ends early when the stream fails for a reason that will not pass.
  void ArmSnapshot(bool raw);
  Result<std::vector<uint8_t>> WaitSnapshot(std::chrono::milliseconds wait);

  // A recording of `file` is asked for; WaitRecordingOpen until the file is
  // open or the control reported why not. The wait also ends when the stream
  // fails for a reason that will not pass (no picture will come to open it).
  void BeginRecording(const std::filesystem::path& file);
  Status WaitRecordingOpen(std::chrono::milliseconds wait);
  void RecordingFailed(const Status& why);  // a recording notification came
  void RecordingClosed();                   // the file is closed (seen on the caller's thread)

  // --- observers: any thread ---
  State state() const;
  Status last_failure() const;
  Counters counters() const;
  double frame_rate() const;
  RecordingInfo recording() const;
  void CountMotion() { motion_events_.fetch_add(1); }
  std::filesystem::path recording_file() const;

  // --- session::StreamObserver: the stream thread ---
  void OnConnectionEnded(const session::Failure& why) override;
  void OnPicture(std::span<const uint8_t> bytes) override;
  bool WantsDisplayed() const override;
  void OnDisplayed(const image::Dib& picture) override;
  void OnPipelineDone() override;

 private:
  void SetState(State s, const Status& failure);  // mu_ held
  // The failure the stream is reconnecting after, if it will not pass.
  Status LastingFailure() const;
  // The recorder's figures of this recording's file, when it has one yet (rec_mu_ held).
  void TakeFileFigures();
  Event Made(EventKind kind) const;

  CGif89a3& c_;
  EventPump& pump_;

  mutable std::mutex mu_;  // state, failure, arrivals, last I/O
  State state_ = State::kStopped;
  Status failure_;
  std::array<Clock::time_point, 32> arrivals_{};
  size_t arrived_ = 0;  // pictures in arrivals_ (a ring), at most its size
  size_t next_ = 0;
  std::optional<Io> io_;

  std::atomic<uint64_t> sequence_{0};
  std::atomic<uint64_t> pictures_{0}, bytes_{0}, reconnects_{0}, motion_events_{0};

  std::mutex cb_mu_;  // held while a picture callback runs
  std::function<void(const Picture&)> on_picture_;
  std::function<void(const Frame&)> on_displayed_;
  std::atomic<bool> wants_displayed_{false};

  enum class Want { kNone, kRaw, kDisplayed };
  std::mutex snap_mu_;
  std::condition_variable snap_cv_;
  std::atomic<Want> want_{Want::kNone};
  std::optional<std::vector<uint8_t>> snap_;
  Status snap_failure_;

  mutable std::mutex rec_mu_;
  std::condition_variable rec_cv_;
  RecordingInfo rec_;
  bool rec_wanted_ = false;
  bool rec_open_seen_ = false;  // the file was seen open (RecordingInit 1)
  Status rec_stream_failure_;   // a lasting stream failure while the file is awaited
  // The recorder's file number before this recording: its figures are the
  // ones of a file numbered above it.
  uint64_t rec_files_before_ = 0;
};

}  // namespace tavik::internal
