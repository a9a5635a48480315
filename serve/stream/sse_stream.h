// One client of the event stream (text/event-stream): every bus event, or
// one camera's, as "id: N" and "data: JSON" lines. A client coming back with
// Last-Event-ID first gets what the bus still holds after that event. A
// client that falls more than kMaxQueued events behind is closed; its
// browser reconnects and catches up from the bus's history.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "serve/events/event_bus.h"
#include "serve/http/exchange.h"

namespace serve {

inline constexpr size_t kMaxQueuedEvents = 1024;

// `camera`: only that camera's events (empty: all). `after_id`: the client's
// Last-Event-ID, or EventBus::kNone.
void StartEventStream(http::StreamHandoff connection, EventBus& bus, std::string camera, uint64_t after_id);

}  // namespace serve
