// Every event of the host in one stream: the notifications the controls
// post and the host's own (connection, motion, recording, input). Each event
// is a JSON object with at least "camera"; the bus numbers events in order
// and keeps the last few for subscribers that come back (SSE's
// Last-Event-ID).
//
// Threads: Publish from any thread. Handlers run on the publishing thread
// with the bus locked, in event order: they must only hand the event on (a
// queue, a post), never block and never call the bus.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace serve {

struct BusEvent {
  uint64_t id = 0;      // 1, 2, ... in publishing order
  std::string camera;   // the camera's id; empty for the host itself
  nlohmann::json data;  // what subscribers are sent, "camera" and "time" included
  std::string text;     // data as JSON text, made once for every subscriber
};
using BusEventPtr = std::shared_ptr<const BusEvent>;

class EventBus {
 public:
  using Handler = std::function<void(const BusEventPtr&)>;

  explicit EventBus(size_t history = 512);

  // Adds "camera" and "time" (local ISO 8601 with milliseconds) to `data`.
  void Publish(const std::string& camera, nlohmann::json data);

  // Ends the subscription when destroyed; no handler call starts after that.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& o) noexcept : bus_(o.bus_), it_(o.it_) { o.bus_ = nullptr; }
    Subscription& operator=(Subscription&& o) noexcept;
    ~Subscription() { Reset(); }
    void Reset();

   private:
    friend class EventBus;
    Subscription(EventBus* bus, std::list<Handler>::iterator it) : bus_(bus), it_(it) {}
    EventBus* bus_ = nullptr;
    std::list<Handler>::iterator it_;
  };

  // First replays the held events numbered above `after_id` (0: all that
  // are held; kNone: none), then passes on every new one.
  static constexpr uint64_t kNone = UINT64_MAX;
  Subscription Subscribe(Handler handler, uint64_t after_id = kNone);

  uint64_t last_id() const;

 private:
  mutable std::mutex mu_;
  size_t history_limit_;
  std::deque<BusEventPtr> history_;
  std::list<Handler> handlers_;
  uint64_t next_id_ = 1;
};

}  // namespace serve
