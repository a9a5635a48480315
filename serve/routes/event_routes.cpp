// GET /api/events: every event as Server-Sent Events (?camera=ID for one
// camera's; ?since=N, or the Last-Event-ID a reconnecting browser sends,
// to catch up first).
#include <charconv>

#include "serve/http/exchange.h"
#include "serve/http/responses.h"
#include "serve/routes/services.h"
#include "serve/stream/sse_stream.h"

namespace serve {
namespace {

std::optional<uint64_t> Number(std::string_view s) {
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return n;
}

}  // namespace

void AddEventRoutes(http::Router& router, Services& s) {
  router.Add(http::Verb::get, "/api/events", [&s](const std::shared_ptr<http::Exchange>& ex) {
    uint64_t after = EventBus::kNone;
    std::string_view last = ex->request()["Last-Event-ID"];
    const std::string* since = ex->query("since");
    std::string_view from = !last.empty() ? last : since ? std::string_view(*since) : std::string_view();
    if (!from.empty()) {
      auto n = Number(from);
      if (!n)
        return ex->Reply(
            http::Error(http::Status::bad_request, "since / Last-Event-ID must be an event number"));
      after = *n;
    }
    const std::string* camera = ex->query("camera");
    StartEventStream(ex->TakeStream(), s.bus, camera ? *camera : "", after);
  });
}

}  // namespace serve
