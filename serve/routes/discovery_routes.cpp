// Finding cameras on the local network and giving one a new address. Both
// send broadcast and multicast datagrams on the networks of this computer;
// the page says so before it asks. One search at a time, on a worker of its
// own (a search takes 16 s and more).
#include "serve/host/serial_worker.h"
#include "serve/http/responses.h"
#include "serve/log/log.h"
#include "serve/routes/camera_job.h"
#include "tavik/discovery.h"

namespace serve {
namespace {

using nlohmann::json;

http::Response Busy() {
  http::Response r =
      http::Error(http::Status::conflict, "a search or address change is under way; try again when it ends");
  r.set(http::bhttp::field::retry_after, "5");
  return r;
}

void Search(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  auto body = JsonBody(ex);
  if (!body) return;
  tavik::SearchOptions o;
  o.multicast_only = body->value("multicast_only", false);
  log::Info("discovery: " + ex->user() + " searches the local network");
  bool queued = s.discovery->Post([ex, o] {
    auto found = tavik::Search(o);
    if (!found.ok()) return ex->Reply(StatusResponse(found.status()));
    json list = json::array();
    for (const tavik::DeviceInfo& d : *found)
      list.push_back({{"name", d.name},
                      {"model", d.model},
                      {"location", d.location},
                      {"mac", d.mac},
                      {"address", d.address},
                      {"subnet_mask", d.subnet_mask},
                      {"gateway", d.gateway},
                      {"firmware_version", d.firmware_version},
                      {"protocol", d.protocol}});
    ex->Reply(http::Json(http::Status::ok, {{"cameras", list}}));
  });
  if (!queued) ex->Reply(Busy());
}

void SetAddress(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  auto body = JsonBody(ex);
  if (!body) return;
  const json& b = *body;
  for (const char* k : {"mac", "address", "subnet_mask"})
    if (!b.contains(k) || !b[k].is_string())
      return ex->Reply(http::Error(http::Status::bad_request, std::string("\"") + k + "\" is missing"));
  tavik::AddressChange c{b["mac"], b["address"], b["subnet_mask"], b.value("gateway", ""),
                         b.value("multicast", false)};
  log::Info("discovery: " + ex->user() + " gives camera " + c.mac + " the address " + c.address);
  bool queued = s.discovery->Post([ex, c] {
    tavik::Status st = tavik::SetAddress(c);
    ex->Reply(st.ok() ? http::Json(http::Status::ok, {{"done", true}}) : StatusResponse(st));
  });
  if (!queued) ex->Reply(Busy());
}

}  // namespace

void AddDiscoveryRoutes(http::Router& router, Services& s) {
  router.Add(http::Verb::post, "/api/discovery/search", [&s](const auto& ex) { Search(s, ex); });
  router.Add(http::Verb::post, "/api/discovery/set-address", [&s](const auto& ex) { SetAddress(s, ex); });
}

}  // namespace serve
