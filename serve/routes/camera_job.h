// Running a request's work on its camera's worker, and answering with what
// the camera said.
#pragma once
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "serve/host/camera_host.h"
#include "serve/http/exchange.h"
#include "serve/routes/services.h"
#include "tavik/status.h"

namespace serve {

// Finds the request's camera ({id}) and queues `job` on its worker; answers
// 404 for an unknown camera and 503 when too many calls wait. The job answers
// the exchange itself.
void RunOnCamera(Services& s, const std::shared_ptr<http::Exchange>& ex,
                 std::function<void(CameraHost& host, tavik::Camera& camera)> job);

// A failed Status as an answer: {"error": WORDS, "cause": NAME}, 400 for a
// value the camera cannot take, 503 when the camera is not open yet, else
// 502 (the camera did not do it).
http::Response StatusResponse(const tavik::Status& status);

// The request's body as a JSON object, or an answered 400 and null.
std::optional<nlohmann::json> JsonBody(const std::shared_ptr<http::Exchange>& ex);

}  // namespace serve
