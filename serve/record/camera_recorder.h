// CameraRecorder: one camera's recording policy at work. Pictures and motion
// reach it from the camera's threads (Push and Motion never block: a full
// queue drops the picture and counts it); a thread of a RecorderPool runs
// the policy, the pre-motion buffer and the segment files in the recorder's
// turns, every half second, so a slow disk never slows the camera.
//
// A full disk closes the segment (keeping what was written), pauses the
// recording with its state shown, and resumes it once `resume_free_bytes` are
// free again; a segment whose close failed is recovered then. Any other file
// error ends the segment and is retried after `retry`.
//
// Lifetime: Stop (or the destructor) takes the recorder out of its pool,
// writes what is still queued and closes the open segment. Events are
// delivered on the pool's thread (or Stop's caller); they must not call back
// into the recorder's Stop.
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "serve/record/pre_buffer.h"
#include "serve/record/recorder_pool.h"
#include "serve/record/recording_policy.h"
#include "serve/record/segment_file.h"

namespace record {

struct RecorderSettings {
  std::string camera;   // a valid camera id (IsValidCameraId)
  std::string storage;  // the storage directory
  SegmentFormat format = SegmentFormat::kMp4H264;
  WriterOptions writer;
  PolicySettings policy;
  std::chrono::seconds stall{10};  // no picture for this long ends the open segment
  std::chrono::seconds retry{5};   // after a file error, and between free-space checks when paused
  size_t queue_max_bytes = size_t(64) << 20;
  uint64_t resume_free_bytes = uint64_t(64) << 20;
  // The clock of the timing rules; the free space of the storage.
  std::function<SteadyTime()> now = [] { return std::chrono::steady_clock::now(); };
  std::function<std::optional<uint64_t>(const std::string&)> free_bytes;
};

enum class RecorderState { kOff, kWaiting, kRecording, kPausedDiskFull, kFailing };
const char* RecorderStateName(
    RecorderState s);  // "off", "waiting", "recording", "paused: disk full", "error"

struct RecorderEvent {
  enum class Kind { kOpened, kClosed, kFailed, kPaused, kResumed, kRecovered };
  Kind kind;
  std::string camera;
  ClosedSegment segment;  // kOpened: name and part; kClosed/kRecovered: the file
  std::string text;       // kFailed, kPaused: what happened
};

struct RecorderCounters {
  uint64_t written = 0;   // pictures written to files
  uint64_t dropped = 0;   // pictures lost: queue full, or a write failed
  uint64_t skipped = 0;   // pictures left out by the time line: faster than its 30 slots a second
  uint64_t segments = 0;  // segments closed whole
};

class CameraRecorder {
 public:
  using EventFn = std::function<void(const RecorderEvent&)>;
  // `pool` must outlive the recorder; none: a pool of one thread of its own.
  CameraRecorder(RecorderSettings settings, EventFn on_event, RecorderPool* pool = nullptr);
  ~CameraRecorder();
  CameraRecorder(const CameraRecorder&) = delete;
  CameraRecorder& operator=(const CameraRecorder&) = delete;

  void Push(PicturePtr picture);
  void Motion(SteadyTime at);
  // Waits until a turn has handled everything pushed before, and the timing
  // rules once.
  void Sync();
  void Stop();
  // One turn: what was pushed, then the timing rules. The pool calls it.
  void Turn();

  RecorderState state() const { return state_.load(); }
  std::string state_text() const;
  RecorderCounters counters() const;
  // CPU time of the recorder's turns so far.
  double cpu_seconds() const;
  // The temporary path of the segment being written; empty when none.
  std::string open_part() const;

 private:
  struct MotionAt {
    SteadyTime at;
  };
  struct SyncMark {
    std::mutex* mu;
    std::condition_variable* cv;
    bool* done;
  };
  using Item = std::variant<PicturePtr, MotionAt, SyncMark>;

  void HandleItem(Item& item);
  void Handle(const PicturePtr& p);
  void HandleMotion(SteadyTime at);
  void Tick();
  void Write(const PicturePtr& p, bool fresh);
  void Open(const PicturePtr& p);
  // Closes the open file; CloseSegment also tells the policy, for a close
  // the policy did not ask for.
  void CloseSegment();
  void CloseFile();
  void Pause(const std::string& why);
  void Fail(const std::string& why);
  void SetState(RecorderState s, std::string text = {});
  void Emit(RecorderEvent::Kind kind, ClosedSegment seg = {}, std::string text = {});

  RecorderSettings s_;
  EventFn on_event_;
  RecordingPolicy policy_;
  PreBuffer pre_;

  // Only in turns (one at a time).
  std::unique_ptr<SegmentFile> file_;
  std::vector<std::string> to_recover_;
  SteadyTime last_picture_{}, retry_at_{};

  mutable std::mutex mu_;  // guards the queue, the state text, the counters and the open part
  std::deque<Item> queue_;
  size_t queued_bytes_ = 0;
  bool stop_ = false;
  std::string state_text_;
  std::string open_part_;
  RecorderCounters counters_;
  std::atomic<RecorderState> state_{RecorderState::kOff};
  std::atomic<int64_t> cpu_ns_{0};
  std::unique_ptr<RecorderPool> own_pool_;
  RecorderPool* pool_ = nullptr;
  std::mutex turn_mu_;  // one turn at a time: the pool's, or Stop's last
};

}  // namespace record
