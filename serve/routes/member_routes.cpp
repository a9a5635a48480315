// Every automation member by name: GET reads a property, PUT puts one, POST
// calls a method. The call runs on the camera's worker (never on an HTTP
// thread) and answers with the script shell's JSON.
#include "api/automation.h"
#include "control/member_json.h"
#include "serve/host/camera_set.h"
#include "serve/http/exchange.h"
#include "serve/http/responses.h"
#include "serve/log/log.h"
#include "serve/members/host_rules.h"
#include "serve/members/member_call.h"
#include "serve/members/secrets.h"
#include "serve/routes/camera_job.h"
#include "serve/routes/services.h"

namespace serve {
namespace {

using nlohmann::json;

// Turns a refusal into its error answer. The permitted verbs are joined for the Allow header, so
// GET and PUT give "GET, PUT"; with an empty list the header is left out.
http::Response RefusalResponse(const CallRefusal& r) {
  http::Response res = http::Error(r.status, r.text);
  std::string allow;
  for (http::Verb v : r.allowed)
    allow += (allow.empty() ? "" : ", ") + std::string(http::bhttp::to_string(v));
  if (!allow.empty()) res.set(http::bhttp::field::allow, allow);
  return res;
}

// The call's JSON arguments: GET from ?args=[...], the others from the body.
bool ReadArguments(const http::Exchange& ex, json* args, json* value, bool* has_value, std::string* error) {
  if (ex.request().method() == http::Verb::get) {
    const std::string* q = ex.query("args");
    if (!q) return true;
    *args = json::parse(*q, nullptr, false);
    // The parse above throws nothing and marks bad text as discarded. The comma expression stores
    // the message first and then returns false.
    if (args->is_discarded()) return *error = "?args= is not JSON (expected e.g. ?args=[0])", false;
    return true;
  }
  const std::string& body = ex.request().body();
  // An empty body is a call without arguments: args and value stay JSON null and has_value stays
  // false.
  if (body.empty()) return true;
  json j = json::parse(body, nullptr, false);
  if (j.is_discarded()) return *error = "the body is not JSON", false;
  if (!j.is_object())
    return *error = "the body must be a JSON object ({\"args\": [...]} or {\"value\": V})", false;
  if (j.contains("args")) *args = j["args"];
  // has_value tells a body with "value": null from one without "value"; the JSON alone is null in
  // both cases.
  if (j.contains("value")) {
    *value = j["value"];
    *has_value = true;
  }
  return true;
}

// Checks run from cheap to costly: camera, arguments, member, host rules. Each failure replies and
// returns at once, so a job reaches the camera's worker only when all of them pass.
void Call(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  CameraHost* cam = s.cameras->Find(ex->param("id"));
  if (!cam) return ex->Reply(http::Error(http::Status::not_found, "no camera '" + ex->param("id") + "'"));
  json args, value;
  bool has_value = false;
  std::string error;
  if (!ReadArguments(*ex, &args, &value, &has_value, &error))
    return ex->Reply(http::Error(http::Status::bad_request, error));
  const std::string& name = ex->param("name");
  auto prepared = PrepareCall(ex->request().method(), name, args, has_value ? &value : nullptr);
  if (auto* refusal = std::get_if<CallRefusal>(&prepared)) return ex->Reply(RefusalResponse(*refusal));
  // Shared, because the job queued below holds the call after this function has returned.
  auto call = std::make_shared<PreparedCall>(std::move(std::get<PreparedCall>(prepared)));
  if (auto refusal = ApplyHostRules(*call, cam->data_dir())) return ex->Reply(RefusalResponse(*refusal));
  // Logged only after the refusals above, and not for property reads.
  if (call->member->kind != control::Kind::kGet)
    log::Info("camera " + cam->config().id + ": " + ex->user() + " " +
              std::string(ex->request().method_string()) + " " + call->member->name);
  RunOnCamera(s, ex, [ex, call](CameraHost&, tavik::Camera& camera) {
    // These are plain copies of the VARIANT structs; what they point to still belongs to
    // call->args, which the captured call keeps alive through Invoke.
    std::vector<VARIANT> raw;
    for (auto& a : call->args) raw.push_back(a.get());
    control::InvokeResult r;
    tavik::internal::WithControl(
        camera, [&](CGif89a3& control) { r = control::Invoke(control, *call->member, raw); });
    if (auto refusal = RefusalForInvoke(*call->member, r.hr)) return ex->Reply(RefusalResponse(*refusal));
    // Must come before the JSON is built from r, or the reply would carry the unmasked result.
    MaskSecrets(*call->member, r);
    ex->Reply(http::JsonText(http::Status::ok, control::InvokeResultJson(*call->member, r)));
  });
}

}  // namespace

// One handler serves all three verbs; PrepareCall gets the method and settles whether it suits the
// member. The handler holds s by reference, so the services must outlive the router.
void AddMemberRoutes(http::Router& router, Services& s) {
  for (http::Verb v : {http::Verb::get, http::Verb::put, http::Verb::post})
    router.Add(v, "/api/cameras/{id}/members/{name}", [&s](const auto& ex) { Call(s, ex); });
}

}  // namespace serve
