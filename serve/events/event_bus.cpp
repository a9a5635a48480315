/*
 * Stamps, numbers and delivers events, and keeps a bounded history for replay. Publish builds the
 * event before taking the lock, then numbers, stores and delivers it under that lock, which is
 * what gives all handlers one order. Subscribe and Reset change the handler list under the same
 * lock.
 */
#include "serve/events/event_bus.h"

#include <ctime>

namespace serve {
namespace {

std::string LocalTimeText(std::chrono::system_clock::time_point t) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
  std::time_t s = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&s, &tm);
  char buf[40];
  size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  // Padding to three digits keeps the text at a fixed 23 characters; 7 ms becomes ".007".
  std::snprintf(buf + n, sizeof buf - n, ".%03d", int(ms));
  return buf;
}

}  // namespace

EventBus::EventBus(size_t history) : history_limit_(history) {}

void EventBus::Publish(const std::string& camera, nlohmann::json data) {
  auto ev = std::make_shared<BusEvent>();
  ev->camera = camera;
  data["camera"] = camera;
  data["time"] = LocalTimeText(std::chrono::system_clock::now());
  ev->data = std::move(data);
  // Bytes that are not valid UTF-8 are replaced; the default error handler would throw.
  ev->text = ev->data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::lock_guard<std::mutex> lock(mu_);
  ev->id = next_id_++;
  BusEventPtr shared = ev;
  history_.push_back(shared);
  // With a limit of 3, publishing event 5 leaves 3, 4 and 5.
  if (history_.size() > history_limit_) history_.pop_front();
  for (Handler& h : handlers_) h(shared);
}

EventBus::Subscription EventBus::Subscribe(Handler handler, uint64_t after_id) {
  // Replay and registration share one lock, so no event can fall between them or arrive twice.
  std::lock_guard<std::mutex> lock(mu_);
  if (after_id != kNone)
    for (const BusEventPtr& e : history_)
      if (e->id > after_id) handler(e);
  handlers_.push_back(std::move(handler));
  return Subscription(this, std::prev(handlers_.end()));
}

uint64_t EventBus::last_id() const {
  std::lock_guard<std::mutex> lock(mu_);
  return next_id_ - 1;
}

EventBus::Subscription& EventBus::Subscription::operator=(Subscription&& o) noexcept {
  if (this != &o) {
    Reset();
    bus_ = o.bus_;
    it_ = o.it_;
    o.bus_ = nullptr;
  }
  return *this;
}

void EventBus::Subscription::Reset() {
  if (!bus_) return;
  std::lock_guard<std::mutex> lock(bus_->mu_);
  // List iterators stay valid when other handlers come and go, so it_ still names this handler.
  bus_->handlers_.erase(it_);
  bus_ = nullptr;
}

}  // namespace serve
