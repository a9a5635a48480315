// The cameras: their list and state, a still picture, and the live stream,
// each as the control shows it or (?raw=1) as the camera sent it.
#include "serve/host/camera_set.h"
#include "serve/http/exchange.h"
#include "serve/http/responses.h"
#include "serve/routes/camera_json.h"
#include "serve/routes/services.h"
#include "serve/stream/mjpeg_viewer.h"
#include "serve/stream/next_picture.h"

namespace serve {
namespace {

using namespace std::chrono_literals;
using http::bhttp::field;

bool WantsRaw(const http::Exchange& ex) {
  const std::string* raw = ex.query("raw");
  return raw && (*raw == "1" || *raw == "true");
}

CameraHost* CameraOf(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  CameraHost* cam = s.cameras->Find(ex->param("id"));
  if (!cam) ex->Reply(http::Error(http::Status::not_found, "no camera '" + ex->param("id") + "'"));
  return cam;
}

void List(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& cam : s.cameras->all()) list.push_back(CameraJson(*cam));
  ex->Reply(http::Json(http::Status::ok, list));
}

void One(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  if (CameraHost* cam = CameraOf(s, ex)) ex->Reply(http::Json(http::Status::ok, CameraJson(*cam)));
}

void Frame(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  CameraHost* cam = CameraOf(s, ex);
  if (!cam) return;
  bool raw = WantsRaw(*ex);
  const auto& feed = raw ? cam->raw_feed() : cam->displayed_feed();
  // Pictures are kept only while someone watches: without a viewer the
  // still is the next picture (of the displayed view: the next one encoded).
  NextPicture(feed, http::asio::make_strand(s.io), raw ? 1000ms : 200ms, 5000ms, [ex, cam](JpegPtr pic) {
    if (!pic)
      return ex->Reply(http::Error(
          http::Status::service_unavailable,
          "no picture from camera '" + cam->config().id + "' (" + cam->status().state_text + ")"));
    http::Response r =
        http::MakeResponse(http::Status::ok, std::string(pic->bytes.begin(), pic->bytes.end()), "image/jpeg");
    ex->Reply(std::move(r));
  });
}

void Stream(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  CameraHost* cam = CameraOf(s, ex);
  if (!cam) return;
  if (ex->head()) return ex->ReplyHead(MjpegStreamHead());  // no viewer is started
  bool raw = WantsRaw(*ex);
  std::string label = "camera " + cam->config().id + (raw ? " raw" : "");
  StartMjpegViewer(ex->TakeStream(), raw ? cam->raw_feed() : cam->displayed_feed(),
                   raw ? cam->raw_stats() : cam->displayed_stats(), s.config.server.viewer_timeout, label);
}

}  // namespace

void AddCameraRoutes(http::Router& router, Services& s) {
  router.Add(http::Verb::get, "/api/cameras", [&s](const auto& ex) { List(s, ex); });
  router.Add(http::Verb::get, "/api/cameras/{id}", [&s](const auto& ex) { One(s, ex); });
  router.Add(http::Verb::get, "/api/cameras/{id}/frame.jpeg", [&s](const auto& ex) { Frame(s, ex); },
             {.head = true});
  router.Add(http::Verb::get, "/api/cameras/{id}/stream.mjpeg", [&s](const auto& ex) { Stream(s, ex); },
             {.head = true});
}

}  // namespace serve
