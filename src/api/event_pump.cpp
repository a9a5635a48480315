#include "api/event_pump.h"

#include <utility>

namespace tavik::internal {
namespace {

// A message no control posts: "events are waiting in the queue".
constexpr uint32_t kQueuedEvents = 0x8000 + 0x7A1;
// How long the thread waits before it looks at the queue anyway (a post
// that found the window's queue full is not lost).
constexpr int kLookAgainMs = 500;

}  // namespace

EventPump::EventPump(std::function<Event(const win::Message&)> translate)
    : translate_(std::move(translate)), host_(win::CreateWindow()) {
  thread_ = std::thread([this] { Run(); });
}

EventPump::~EventPump() {
  win::DestroyWindow(host_);  // wakes the thread, whose next wait ends it
  thread_.join();
}

void EventPump::Push(Event event) {
  {
    std::lock_guard<std::mutex> lock(queue_mu_);
    queue_.push_back(std::move(event));
  }
  win::PostMessage(host_, kQueuedEvents, 0, 0);
}

void EventPump::SetCallback(std::function<void(const Event&)> callback) {
  std::lock_guard<std::mutex> lock(callback_mu_);
  callback_ = std::move(callback);
}

void EventPump::Deliver(const Event& e) {
  std::lock_guard<std::mutex> lock(callback_mu_);
  if (callback_) callback_(e);
}

void EventPump::Run() {
  while (win::IsWindow(host_)) {
    std::optional<win::Message> m = win::GetMessage(host_, kLookAgainMs);
    if (m && m->message != kQueuedEvents) Deliver(translate_(*m));
    for (;;) {
      Event e;
      {
        std::lock_guard<std::mutex> lock(queue_mu_);
        if (queue_.empty()) break;
        e = std::move(queue_.front());
        queue_.pop_front();
      }
      Deliver(e);
    }
  }
}

}  // namespace tavik::internal
