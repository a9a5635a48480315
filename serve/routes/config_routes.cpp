// The camera's configuration as named values, for the administration page:
// the fields and what each takes, the values as read, and changes that are
// checked field by field before anything is written to the camera.
#include "serve/http/responses.h"
#include "serve/log/log.h"
#include "serve/members/secrets.h"
#include "serve/routes/camera_job.h"
#include "tavik/config_value.h"

namespace serve {
namespace {

using nlohmann::json;

// These words reach the administration page through FieldsJson. A new ConfigType would be reported
// as "mac" until it gets a case of its own.
const char* TypeName(tavik::ConfigType t) {
  switch (t) {
    case tavik::ConfigType::kNumber:
      return "number";
    case tavik::ConfigType::kText:
      return "text";
    case tavik::ConfigType::kAddress:
      return "address";
    default:
      return "mac";
  }
}

json FieldsJson() {
  json list = json::array();
  for (const tavik::ConfigField& f : tavik::ConfigFields()) {
    json j = {{"name", f.name},
              {"type", TypeName(f.type)},
              {"readable", f.readable},
              {"writable", f.writable},
              {"secret", IsSecretConfigName(f.name)}};
    // Limits are sent only where they apply: min and max for numbers, max_length for text. The
    // selector key is left out for a field that has none.
    if (f.type == tavik::ConfigType::kNumber) {
      j["min"] = f.min;
      j["max"] = f.max;
    }
    if (f.type == tavik::ConfigType::kText) j["max_length"] = f.max_length;
    if (!f.selector.empty()) j["selector"] = f.selector;
    list.push_back(j);
  }
  return list;
}

// The value is taken to hold either an int64_t or a string; std::get would throw on any other
// alternative.
json ValueJson(const tavik::ConfigValue& v) {
  if (auto* n = std::get_if<int64_t>(&v)) return *n;
  return std::get<std::string>(v);
}

void Read(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  RunOnCamera(s, ex, [ex](CameraHost&, tavik::Camera& cam) {
    // The configuration is fetched from the camera first, and the loop below then picks the values
    // out by name.
    if (auto st = cam.ReadConfig(); !st.ok()) return ex->Reply(StatusResponse(st));
    json values = json::object();
    for (const tavik::ConfigField& f : tavik::ConfigFields()) {
      if (!f.readable) continue;
      auto v = cam.GetConfigValue(f.name);
      // A field that gives no value is left out of the answer, so one failing field does not spoil
      // the rest.
      if (!v.ok()) continue;
      json j = ValueJson(*v);
      // An empty secret is shown as empty, which lets the page tell an unset one from a set one. A
      // secret that is not a string is masked whatever its value.
      if (IsSecretConfigName(f.name) && !(j.is_string() && j.get<std::string>().empty())) j = kMasked;
      values[std::string(f.name)] = j;
    }
    ex->Reply(http::Json(http::Status::ok, {{"values", values}}));
  });
}

// {"values": [{"name": N, "value": V}, ...]}, in the order they are set (a
// record selector such as UserIndex before the fields it selects).
void Write(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  auto body = JsonBody(ex);
  if (!body) return;
  const json& values = (*body)["values"];
  if (!values.is_array() || values.empty())
    return ex->Reply(
        http::Error(http::Status::bad_request, "expected {\"values\": [{\"name\": N, \"value\": V}, ...]}"));
  // A vector keeps the order of the request, which matters because a selector decides which record
  // the later fields change.
  std::vector<std::pair<std::string, tavik::ConfigValue>> changes;
  for (const json& v : values) {
    if (!v.is_object() || !v["name"].is_string() ||
        !(v["value"].is_string() || v["value"].is_number_integer()))
      return ex->Reply(http::Error(http::Status::bad_request,
                                   "each value is {\"name\": TEXT, \"value\": TEXT or integer}"));
    std::string name = v["name"];
    auto field = tavik::FindConfigField(name);
    if (!field || !field->writable)
      return ex->Reply(http::Error(http::Status::bad_request, "'" + name + "' cannot be set"));
    // A secret shown masked and sent back unchanged stays as it is.
    if (IsSecretConfigName(name) && v["value"] == kMasked) continue;
    // The JSON type picks the alternative: 5 becomes a number and "5" a text. No conversion
    // between them is made here.
    tavik::ConfigValue cv = v["value"].is_string() ? tavik::ConfigValue(v["value"].get<std::string>())
                                                   : tavik::ConfigValue(v["value"].get<int64_t>());
    changes.emplace_back(name, cv);
  }
  // The job starts from a fresh read, applies the changes in order, and calls WriteConfig only
  // after each one has been accepted. A failure in the loop returns before that call, which is
  // what makes "nothing was written" true. If the masked secrets were the only entries, changes is
  // empty, yet the job still runs and answers with an empty list.
  RunOnCamera(s, ex, [ex, changes](CameraHost& host, tavik::Camera& cam) {
    if (auto st = cam.ReadConfig(); !st.ok()) return ex->Reply(StatusResponse(st));
    json written = json::array();
    for (auto& [name, value] : changes) {
      if (auto st = cam.SetConfigValue(name, value); !st.ok()) {
        http::Response r = StatusResponse(st);
        // The finished error body is parsed again so that the field's name can be added while the
        // status code and the cause stay as StatusResponse chose them.
        auto j = json::parse(r.body());
        j["name"] = name;
        j["error"] = name + ": " + j["error"].get<std::string>() + " (nothing was written)";
        return ex->Reply(http::Json(r.result(), j));
      }
      written.push_back(name);
    }
    if (auto st = cam.WriteConfig(); !st.ok()) return ex->Reply(StatusResponse(st));
    // The log gives the number of values only, so secrets among them do not end up there.
    log::Info("camera " + host.config().id + ": " + ex->user() + " wrote " + std::to_string(written.size()) +
              " configuration value(s)");
    ex->Reply(http::Json(http::Status::ok, {{"written", written}}));
  });
}

}  // namespace

void AddConfigRoutes(http::Router& router, Services& s) {
  router.Add(http::Verb::get, "/api/config-fields", [](const std::shared_ptr<http::Exchange>& ex) {
    // The text is built on the first request and reused for the life of the process. This works
    // because the field list does not depend on a camera, so the route has no {id}.
    static const std::string text = FieldsJson().dump();
    ex->Reply(http::JsonText(http::Status::ok, text));
  });
  router.Add(http::Verb::get, "/api/cameras/{id}/config", [&s](const auto& ex) { Read(s, ex); });
  router.Add(http::Verb::put, "/api/cameras/{id}/config", [&s](const auto& ex) { Write(s, ex); });
}

}  // namespace serve
