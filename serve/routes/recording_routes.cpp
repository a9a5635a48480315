// Recording with the camera's own recorder (an AVI file in the camera's
// folder of the data directory), for the page's record button.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "serve/http/responses.h"
#include "serve/log/log.h"
#include "serve/routes/camera_job.h"

namespace serve {
namespace {

using nlohmann::json;

// DATA_DIR/CAMERA/recordings/CAMERA-YYYYmmdd-HHMMSS.avi
std::filesystem::path NewFile(const CameraHost& host) {
  // The stamp is in local time with whole seconds, for example 20240131-235959: 15 characters and
  // a terminator, well within the buffer.
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  return host.data_dir() / "recordings" / (host.config().id + "-" + stamp + ".avi");
}

// Only the file's name goes out, not its path in the data directory.
json InfoJson(const tavik::RecordingInfo& r) {
  return {{"active", r.active},
          {"file", r.file.filename().string()},
          {"bytes", r.bytes_written},
          {"frames", r.frames_written}};
}

void Start(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  // An empty body is read as an empty object, so a start without options takes the defaults below.
  json body = json::parse(ex->request().body().empty() ? "{}" : ex->request().body(), nullptr, false);
  // Text that failed to parse is not an object either, so this one test catches both cases.
  if (!body.is_object())
    return ex->Reply(http::Error(http::Status::bad_request, "the body must be a JSON object"));
  tavik::RecordOptions o;
  o.kbps = body.value("kbps", 0);
  o.motion_only = body.value("motion_only", false);
  // The options are copied and the exchange is shared, since the job may run after Start has
  // returned.
  RunOnCamera(s, ex, [ex, o](CameraHost& host, tavik::Camera& cam) {
    // The name is made inside the job, so the stamp tells when the recording begins and not how
    // long the request waited for the worker.
    std::filesystem::path file = NewFile(host);
    std::error_code ec;
    // With an error_code this reports failure instead of throwing, and a folder that already
    // exists is no error.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec)
      return ex->Reply(http::Error(http::Status::internal_server_error,
                                   "cannot make " + file.parent_path().string() + ": " + ec.message()));
    if (auto st = cam.StartRecording(file, o); !st.ok()) return ex->Reply(StatusResponse(st));
    log::Info("camera " + host.config().id + ": " + ex->user() + " started recording " +
              file.filename().string());
    // Answers with what the recorder itself reports after the start, not with what was asked for.
    ex->Reply(http::Json(http::Status::ok, InfoJson(cam.recording())));
  });
}

void Stop(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  RunOnCamera(s, ex, [ex](CameraHost& host, tavik::Camera& cam) {
    // The result describes the recording just ended, so the log and the reply take the file and
    // its totals from it.
    auto r = cam.StopRecording();
    if (!r.ok()) return ex->Reply(StatusResponse(r.status()));
    log::Info("camera " + host.config().id + ": " + ex->user() + " stopped recording " +
              r->file.filename().string());
    ex->Reply(http::Json(http::Status::ok, InfoJson(*r)));
  });
}

}  // namespace

void AddRecordingRoutes(http::Router& router, Services& s) {
  router.Add(http::Verb::post, "/api/cameras/{id}/recording/start", [&s](const auto& ex) { Start(s, ex); });
  router.Add(http::Verb::post, "/api/cameras/{id}/recording/stop", [&s](const auto& ex) { Stop(s, ex); });
}

}  // namespace serve
