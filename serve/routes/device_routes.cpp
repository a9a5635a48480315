// The camera itself, for the administration page: its device record, its
// users (passwords never shown) and its reset commands.
#include "serve/http/responses.h"
#include "serve/log/log.h"
#include "serve/members/secrets.h"
#include "serve/routes/camera_job.h"

namespace serve {
namespace {

using nlohmann::json;

// Used only for a single camera's record.
json DeviceJson(const tavik::DeviceInfo& d) {
  return {{"name", d.name},
          {"model", d.model},
          {"location", d.location},
          {"mac", d.mac},
          {"hardware_version", d.hardware_version},
          {"rom_version", d.rom_version},
          {"firmware_version", d.firmware_version},
          {"address", d.address},
          {"subnet_mask", d.subnet_mask},
          {"gateway", d.gateway},
          {"protocol", d.protocol},
          {"up_time", d.up_time},
          {"status", d.status}};
}

void Device(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  RunOnCamera(s, ex, [ex](CameraHost&, tavik::Camera& cam) {
    // The record comes from a fresh Probe on the camera's worker, not from a stored copy, so a
    // camera that fails to answer gives an error response.
    auto d = cam.Probe();
    ex->Reply(d.ok() ? http::Json(http::Status::ok, DeviceJson(*d)) : StatusResponse(d.status()));
  });
}

void ListUsers(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  RunOnCamera(s, ex, [ex](CameraHost&, tavik::Camera& cam) {
    // Users is called only after a successful ReadConfig, and either failure ends the job with its
    // own error response.
    if (auto st = cam.ReadConfig(); !st.ok()) return ex->Reply(StatusResponse(st));
    auto users = cam.Users();
    if (!users.ok()) return ex->Reply(StatusResponse(users.status()));
    json list = json::array();
    // The index is the position in this list, and it is the number DeleteUser expects back in its
    // path. Positions can shift when users change, so a client should fetch the list again after
    // an addition or deletion.
    for (size_t i = 0; i < users->size(); ++i) {
      const tavik::User& u = (*users)[i];
      // An empty password stays empty and any other is replaced by the mask, so the page can see
      // whether one is set without learning it.
      list.push_back({{"index", i},
                      {"name", u.name},
                      {"privilege", u.privilege},
                      {"password", u.password.empty() ? "" : kMasked}});
    }
    // The length limits go along with the list, so the page need not carry its own copy of them.
    ex->Reply(http::Json(
        http::Status::ok,
        {{"users", list}, {"max_name", tavik::kMaxUserName}, {"max_password", tavik::kMaxUserPassword}}));
  });
}

void AddUser(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  auto body = JsonBody(ex);
  if (!body) return;
  const json& b = *body;
  if (!b["name"].is_string() || !b["password"].is_string() ||
      !b.value("privilege", json(1)).is_number_integer())
    return ex->Reply(http::Error(http::Status::bad_request,
                                 "expected {\"name\": TEXT, \"password\": TEXT, \"privilege\": N}"));
  // The privilege is 1 when the request leaves it out.
  tavik::User u{b["name"], b["password"], b.value("privilege", 1)};
  // Each step runs only if the one before it succeeded, and st keeps the first failure for the
  // answer. WriteConfig therefore never runs after a failed read or a refused user. The log line
  // names the new user but not the password.
  RunOnCamera(s, ex, [ex, u](CameraHost& host, tavik::Camera& cam) {
    tavik::Status st = cam.ReadConfig();
    if (st.ok()) st = cam.AddUser(u);
    if (st.ok()) st = cam.WriteConfig();
    if (!st.ok()) return ex->Reply(StatusResponse(st));
    log::Info("camera " + host.config().id + ": " + ex->user() + " added camera user '" + u.name + "'");
    ex->Reply(http::Json(http::Status::ok, {{"added", u.name}}));
  });
}

void DeleteUser(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  int index = -1;
  // For "abc" stoi throws and index keeps its -1. For "2x" it returns 2 but has used one character
  // of two, so index is set back to -1. Both then get the 400, as does a negative number.
  try {
    size_t used = 0;
    index = std::stoi(ex->param("index"), &used);
    if (used != ex->param("index").size()) index = -1;
  } catch (const std::exception&) {
  }
  if (index < 0)
    return ex->Reply(http::Error(http::Status::bad_request, "a user is named by its index: 0, 1, ..."));
  // The upper bound is not checked here; that is left to the camera call, whose failure skips the
  // write. The configuration is read again first, so the index counts in the users as they are
  // now, not as they were when the client listed them.
  RunOnCamera(s, ex, [ex, index](CameraHost& host, tavik::Camera& cam) {
    tavik::Status st = cam.ReadConfig();
    if (st.ok()) st = cam.DeleteUser(index);
    if (st.ok()) st = cam.WriteConfig();
    if (!st.ok()) return ex->Reply(StatusResponse(st));
    log::Info("camera " + host.config().id + ": " + ex->user() + " deleted camera user " +
              std::to_string(index));
    ex->Reply(http::Json(http::Status::ok, {{"deleted", index}}));
  });
}

// Both reset routes share this job, and factory picks the command, the log text and the word in
// the answer. Neither reads or writes the configuration first. A reset is logged as a warning,
// unlike the user changes above, and only once the command has succeeded.
void Reset(Services& s, const std::shared_ptr<http::Exchange>& ex, bool factory) {
  RunOnCamera(s, ex, [ex, factory](CameraHost& host, tavik::Camera& cam) {
    tavik::Status st = factory ? cam.FactoryReset() : cam.Reset();
    if (!st.ok()) return ex->Reply(StatusResponse(st));
    log::Warn("camera " + host.config().id + ": " + ex->user() +
              (factory ? " reset it to factory settings" : " reset it"));
    ex->Reply(http::Json(http::Status::ok, {{"done", factory ? "factory-reset" : "reset"}}));
  });
}

}  // namespace

// The handlers capture s by reference, so it must outlive the router. None of these routes is
// marked public, so the access policy asks for a login on each, and the POST and DELETE ones also
// pass its cross-site check.
void AddDeviceRoutes(http::Router& router, Services& s) {
  router.Add(http::Verb::get, "/api/cameras/{id}/device", [&s](const auto& ex) { Device(s, ex); });
  router.Add(http::Verb::get, "/api/cameras/{id}/users", [&s](const auto& ex) { ListUsers(s, ex); });
  router.Add(http::Verb::post, "/api/cameras/{id}/users", [&s](const auto& ex) { AddUser(s, ex); });
  router.Add(http::Verb::delete_, "/api/cameras/{id}/users/{index}",
             [&s](const auto& ex) { DeleteUser(s, ex); });
  router.Add(http::Verb::post, "/api/cameras/{id}/reset", [&s](const auto& ex) { Reset(s, ex, false); });
  router.Add(http::Verb::post, "/api/cameras/{id}/factory-reset",
             [&s](const auto& ex) { Reset(s, ex, true); });
}

}  // namespace serve
