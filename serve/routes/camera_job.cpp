/*
 * Takes a camera request from its HTTP exchange to the camera's worker, and turns the outcome into
 * a response. A handler that needs a body calls JsonBody first and stops on null, because the 400
 * has then been sent. RunOnCamera then either answers the exchange itself or queues the job, which
 * must answer it. Inside the job, StatusResponse translates a failed camera call.
 */
#include "serve/routes/camera_job.h"

#include "serve/host/camera_set.h"
#include "serve/http/responses.h"

namespace serve {

void RunOnCamera(Services& s, const std::shared_ptr<http::Exchange>& ex,
                 std::function<void(CameraHost& host, tavik::Camera& camera)> job) {
  CameraHost* cam = s.cameras->Find(ex->param("id"));
  if (!cam) return ex->Reply(http::Error(http::Status::not_found, "no camera '" + ex->param("id") + "'"));
  // The wrapper keeps a bare pointer to the host, so the host must live until the queued job has
  // run.
  bool queued = cam->Run([cam, job = std::move(job)](tavik::Camera& camera) { job(*cam, camera); });
  if (!queued) {
    http::Response busy = http::Error(http::Status::service_unavailable,
                                      "camera '" + cam->config().id + "' has too many calls waiting");
    busy.set(http::bhttp::field::retry_after, "1");
    ex->Reply(std::move(busy));
  }
}

http::Response StatusResponse(const tavik::Status& st) {
  // A cause of kNotSupported gives 501; causes not named here fall through to 502.
  http::Status code = st.cause() == tavik::Cause::kInvalidArgument ? http::Status::bad_request
                      : st.cause() == tavik::Cause::kNotOpen       ? http::Status::service_unavailable
                      : st.cause() == tavik::Cause::kNotSupported  ? http::Status::not_implemented
                                                                   : http::Status::bad_gateway;
  // The host opens the cameras itself: not open means not connected (yet).
  const std::string text = st.cause() == tavik::Cause::kNotOpen ? "the camera is not connected" : st.message();
  nlohmann::json j = {{"error", text}, {"cause", std::string(tavik::CauseName(st.cause()))}};
  if (!st.where().empty()) j["where"] = st.where();
  return http::Json(code, j);
}

std::optional<nlohmann::json> JsonBody(const std::shared_ptr<http::Exchange>& ex) {
  // An empty body, broken JSON and valid JSON of another kind, such as [1], all end in the same
  // 400.
  nlohmann::json j = nlohmann::json::parse(ex->request().body(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    ex->Reply(http::Error(http::Status::bad_request, "the body must be a JSON object"));
    return std::nullopt;
  }
  return j;
}

}  // namespace serve
