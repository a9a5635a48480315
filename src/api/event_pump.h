// The Camera's event thread: it owns the host window the control posts its
// notifications to (MainhWnd), turns each into an Event, and hands events to
// the OnEvent callback in the order they happened. Events the Camera makes
// itself on other threads (connection state, recording, I/O) are queued with
// Push and go through the same window, so they keep their place in line.
//
// Threads: Push, SetCallback and the destructor may be called from any
// thread but the event thread itself. The callback runs on the event
// thread only, never while SetCallback returns.
#pragma once
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/win/window.h"
#include "tavik/event.h"

namespace tavik::internal {

class EventPump {
 public:
  // `translate` turns a posted notification into its Event (on the event
  // thread, before the callback).
  explicit EventPump(std::function<Event(const win::Message&)> translate);
  ~EventPump();  // ends the thread; events not yet delivered are dropped
  EventPump(const EventPump&) = delete;
  EventPump& operator=(const EventPump&) = delete;

  win::HWND host_window() const { return host_; }
  void Push(Event event);
  void SetCallback(std::function<void(const Event&)> callback);

 private:
  void Run();
  void Deliver(const Event& e);

  std::function<Event(const win::Message&)> translate_;
  win::HWND host_;
  std::mutex queue_mu_;
  std::deque<Event> queue_;  // pushed events not yet delivered
  std::mutex callback_mu_;   // held while the callback runs
  std::function<void(const Event&)> callback_;
  std::thread thread_;
};

}  // namespace tavik::internal
