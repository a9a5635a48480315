// The session's worker threads and how they are woken: the stream thread that
// Play starts and the one-shot pipeline thread of window message 101.
//
// Ownership: both threads are joinable std::threads owned here, never
// detached; the session joins them before its state goes away. The stream
// thread never waits blind: its sleeps and socket waits return as soon as
// Wake() is called (Stop sets m_nPlayState first, then wakes), and an idle
// or stalled stream sleeps in poll() without using the processor.
//
// Threads: Start/Join/StartOnce/JoinOnce/Wake run on the host thread; the
// Sleep/WaitReadable/NotifyEnded calls on the stream thread.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/sys/clock.h"

namespace session {

class StreamWorkers {
 public:
  StreamWorkers();
  ~StreamWorkers();  // joins what is still held (the owner stops the stream first)
  StreamWorkers(const StreamWorkers&) = delete;
  StreamWorkers& operator=(const StreamWorkers&) = delete;

  // --- stream thread, host side ---
  // True while a stream thread object is held and has not ended.
  bool StreamRunning() const { return stream_.joinable() && !ended_.load(); }
  bool HasStream() const { return stream_.joinable(); }
  // Starts `body` as the stream thread. The caller has joined any earlier one.
  void StartStream(std::function<void()> body);
  // Waits up to timeout_ms for the stream thread to end (true when it has, or
  // when there is none); wakes early when the thread calls NotifyEnded or
  // NotifyStopped.
  bool WaitEnded(int timeout_ms);
  // Waits up to timeout_ms for `done()`, re-tested whenever the stream
  // thread notifies.
  bool WaitFor(int timeout_ms, const std::function<bool()>& done);
  // Joins the stream thread if there is one.
  void JoinStream();
  // Wakes the stream thread's sleeps and socket waits (after the caller has
  // asked it to end, e.g. m_nPlayState = 1).
  void Wake();

  // --- stream thread side ---
  // Both waits count the clock's time (the session's conn.clock).
  // Sleeps up to ms; returns early (false) once woken.
  bool Sleep(sys::Clock& clock, uint32_t ms);
  enum class Ready { kReadable, kWoken, kTimeout };
  // A descriptor that becomes readable once woken (for waits the workers do
  // not run themselves, e.g. a connect).
  int WakeFd() const { return wake_fd_; }
  // Waits up to timeout_ms for fd to become readable, or for Wake().
  Ready WaitReadable(sys::Clock& clock, int fd, int timeout_ms);
  // The thread has set m_nPlayState = 2 (Stop may go on).
  void NotifyStopped();
  // The thread's last act.
  void NotifyEnded();

  // --- pipeline thread of message 101 ---
  // Joins an earlier run, then starts `body` on a new thread.
  void StartOnce(std::function<void()> body);
  void JoinOnce();

  // The stream thread and a message-101 run hold this around each pipeline
  // run, so the two never work on the motion reference or the window at once.
  std::mutex pipeline_mu;

  // Seams for tests and benchmarks: pictures handed on by stream threads, and
  // a switch that hands pictures on without running the pipeline.
  std::atomic<uint64_t> pictures_handed_on{0};
  std::atomic<bool> skip_pipeline{false};

 private:
  std::thread stream_;
  std::atomic<bool> ended_{true};
  std::thread once_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool woken_ = false;  // guarded by mu_
  int wake_fd_ = -1;    // eventfd, readable once woken
};

}  // namespace session
