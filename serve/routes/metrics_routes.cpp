// GET /metrics: the host's figures in Prometheus' text format, per camera.
#include "serve/host/camera_set.h"
#include "serve/http/exchange.h"
#include "serve/http/responses.h"
#include "serve/http/server.h"
#include "serve/metrics/prometheus_text.h"
#include "serve/routes/services.h"
#include "serve/service/recording_metrics.h"

namespace serve {
namespace {

// One camera's figures for one scrape. The status is a copy, so families drawn from it describe
// the same moment; the two stats pointers are borrowed and their counters are read live.
struct CameraFigures {
  std::string id;
  CameraStatus status;
  const ViewerStats* raw;
  const ViewerStats* displayed;
};

// Writes one sample per camera into the family announced just before; value picks the figure out
// of CameraFigures.
template <class F>
void PerCamera(PrometheusText& t, const std::vector<CameraFigures>& cams, F value) {
  for (const CameraFigures& c : cams) t.Sample({{"camera", c.id}}, value(c));
}

// Writes two samples per camera, told apart by the view label. value gets that view's stats and
// its viewer count from the status, and uses whichever the family needs.
template <class F>
void PerView(PrometheusText& t, const std::vector<CameraFigures>& cams, F value) {
  for (const CameraFigures& c : cams) {
    t.Sample({{"camera", c.id}, {"view", "displayed"}}, value(*c.displayed, c.status.displayed_viewers));
    t.Sample({{"camera", c.id}, {"view", "raw"}}, value(*c.raw, c.status.raw_viewers));
  }
}

// Builds the whole answer in one string. The text format wants a family's samples together under
// its heading, so the cameras are gathered once and then walked again for each family, instead of
// writing all figures of one camera in a row.
std::string MetricsText(Services& s) {
  std::vector<CameraFigures> cams;
  for (const auto& cam : s.cameras->all())
    cams.push_back({cam->config().id, cam->status(), cam->raw_stats().get(), cam->displayed_stats().get()});
  PrometheusText t;
  t.Family("tavik_camera_up", "gauge", "1 while the camera's pictures arrive.");
  // Any state other than "playing" counts as down.
  PerCamera(t, cams, [](const CameraFigures& c) { return c.status.state == "playing" ? 1 : 0; });
  t.Family("tavik_camera_frame_rate", "gauge", "Pictures a second over the last few seconds.");
  PerCamera(t, cams, [](const CameraFigures& c) { return c.status.fps; });
  t.Family("tavik_pictures_total", "counter", "Pictures received from the camera.");
  PerCamera(t, cams, [](const CameraFigures& c) { return double(c.status.counters.pictures); });
  t.Family("tavik_bytes_total", "counter", "JPEG bytes received from the camera.");
  PerCamera(t, cams, [](const CameraFigures& c) { return double(c.status.counters.bytes); });
  t.Family("tavik_reconnects_total", "counter", "Connections to the camera that failed while playing.");
  PerCamera(t, cams, [](const CameraFigures& c) { return double(c.status.counters.reconnects); });
  t.Family("tavik_motion_events_total", "counter", "Motion detected in the camera's pictures.");
  PerCamera(t, cams, [](const CameraFigures& c) { return double(c.status.counters.motion_events); });
  t.Family("tavik_viewers", "gauge", "Viewers of the camera's stream and stills waiting, by view.");
  // The number of viewers comes from the status; the families after it read the running totals in
  // ViewerStats.
  PerView(t, cams, [](const ViewerStats&, int n) { return double(n); });
  t.Family("tavik_viewer_pictures_total", "counter", "Pictures written to viewers.");
  PerView(t, cams, [](const ViewerStats& v, int) { return double(v.parts.load()); });
  t.Family("tavik_viewer_bytes_total", "counter", "Bytes written to viewers.");
  PerView(t, cams, [](const ViewerStats& v, int) { return double(v.bytes.load()); });
  t.Family("tavik_viewers_dropped_total", "counter", "Viewers closed because their connection stayed stuck.");
  PerView(t, cams, [](const ViewerStats& v, int) { return double(v.dropped.load()); });
  t.Family("tavik_viewer_latency_seconds", "histogram",
           "From a picture's arrival at the control to its last byte written to a viewer.");
  for (const CameraFigures& c : cams) {
    for (auto [view, stats] : {std::pair{"displayed", c.displayed}, std::pair{"raw", c.raw}}) {
      const LatencyHistogram& h = stats->latency;
      // Buckets are cumulative, as Prometheus expects: each counts every picture at or below its
      // bound. Latencies of 0.1, 0.3 and 0.3 s would give 1 at a bound of 0.2 and 3 at a bound of
      // 0.5.
      for (size_t i = 0; i < LatencyHistogram::kBounds.size(); ++i) {
        char le[16];
        // %g drops trailing zeros, so 0.50 is labelled "0.5" and 1.0 is "1". It prints at most six
        // significant digits, which fits the 16 bytes even with a sign and an exponent.
        std::snprintf(le, sizeof le, "%g", LatencyHistogram::kBounds[i]);
        t.Sample({{"camera", c.id}, {"view", view}, {"le", le}}, double(h.CountAtOrBelow(i)), "_bucket");
      }
      // The +Inf bucket takes in pictures slower than the last bound, so it carries the full
      // count, the same figure as _count.
      t.Sample({{"camera", c.id}, {"view", view}, {"le", "+Inf"}}, double(h.count()), "_bucket");
      t.Sample({{"camera", c.id}, {"view", view}}, h.sum_seconds(), "_sum");
      t.Sample({{"camera", c.id}, {"view", view}}, double(h.count()), "_count");
    }
  }
  // The recording service is optional; without it its families are missing from the answer, not
  // zero.
  if (s.recordings) AddRecordingMetrics(t, *s.recordings);
  t.Family("tavik_http_connections", "gauge", "Open HTTP connections, streams included.");
  // The server pointer starts out null in Services, and 0 is reported until it is set.
  t.Sample({}, s.server ? s.server->connections() : 0);
  t.Family("tavik_events_total", "counter", "Events published (notifications and the host's own).");
  // The bus's last event number doubles as the total, so no separate counter is kept.
  t.Sample({}, double(s.bus.last_id()));
  return t.text();
}

}  // namespace

// The text is computed afresh on each request; nothing is cached between scrapes.
void AddMetricsRoutes(http::Router& router, Services& s) {
  router.Add(http::Verb::get, "/metrics", [&s](const std::shared_ptr<http::Exchange>& ex) {
    ex->Reply(http::MakeResponse(http::Status::ok, MetricsText(s), PrometheusText::kContentType));
  });
}

}  // namespace serve
