/*
 * Turns a camera's configuration and current status into the JSON object that the camera routes
 * send, both for the list and for a single camera. CameraJson reads both sources and uses
 * TcpModeOf for the numeric form of the mode, next to its text form.
 */
#include "serve/routes/camera_json.h"

namespace serve {

int TcpModeOf(tavik::Mode mode) {
  switch (mode) {
    case tavik::Mode::kTcp:
      return 0;
    case tavik::Mode::kHttp:
      return 1;
    case tavik::Mode::kHttpOlderBlock:
      return 2;
    default:
      return 99;
  }
}

nlohmann::json CameraJson(const CameraHost& camera) {
  const CameraConfig& c = camera.config();
  // The status is fetched once, so the state, counters and recording fields below all come from
  // the same copy.
  CameraStatus s = camera.status();
  const std::string base = "/api/cameras/" + c.id;
  const char* mode = s.mode == tavik::Mode::kTcp              ? "tcp"
                     : s.mode == tavik::Mode::kHttp           ? "http"
                     : s.mode == tavik::Mode::kHttpOlderBlock ? "http-old-block"
                                                              : "unknown";
  // The frame rate is rounded to one decimal: 14.96 becomes 149.6, then 150, then 15. Only the
  // recording's file name is given, without its directory.
  return {
      {"id", c.id},
      {"name", c.name},
      {"host", c.host},
      {"state", s.state},
      {"state_text", s.state_text},
      {"cause", s.cause},
      {"fps", std::round(s.fps * 10) / 10},
      {"tcp_mode", TcpModeOf(s.mode)},
      {"mode", mode},
      {"port", s.port},
      {"pictures", s.counters.pictures},
      {"bytes", s.counters.bytes},
      {"reconnects", s.counters.reconnects},
      {"motion_events", s.counters.motion_events},
      {"viewers", {{"raw", s.raw_viewers}, {"displayed", s.displayed_viewers}}},
      {"recording",
       {{"active", s.recording.active},
        {"file", s.recording.file.filename().string()},
        {"bytes", s.recording.bytes_written},
        {"frames", s.recording.frames_written}}},
      {"streams",
       {{"mjpeg", base + "/stream.mjpeg"},
        {"mjpeg_raw", base + "/stream.mjpeg?raw=1"},
        {"jpeg", base + "/frame.jpeg"},
        {"jpeg_raw", base + "/frame.jpeg?raw=1"}}},
  };
}

}  // namespace serve
