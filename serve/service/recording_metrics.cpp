/*
 * Reads the recorders' status and the storage's totals at each call and writes them as Prometheus
 * families. One helper declares a per-camera family and fills it with a sample for each camera
 * whose mode is not off, so the lambdas below it differ just in the figure they pick. The storage
 * gauges carry no camera label and follow only while a storage is open.
 */
#include "serve/service/recording_metrics.h"

namespace serve {

void AddRecordingMetrics(PrometheusText& t, RecordingService& recordings) {
  // Read once, so the per-camera families below share one copy of the status and list the same
  // cameras.
  const std::vector<RecorderStatus> cams = recordings.status();
  auto per_camera = [&](const char* name, const char* type, const char* help, auto value) {
    t.Family(name, type, help);
    for (const RecorderStatus& c : cams)
      if (c.mode != "off") t.Sample({{"camera", c.camera}}, value(c));
  };
  per_camera("tavik_recording_up", "gauge", "1 while a segment is being written.",
             [](const RecorderStatus& c) { return c.state == "recording" ? 1.0 : 0.0; });
  // The state is a text with its reason behind it, such as "paused: disk full: ...", so the prefix
  // at position 0 is what counts.
  per_camera("tavik_recording_paused", "gauge", "1 while recording waits for disk space.",
             [](const RecorderStatus& c) { return c.state.rfind("paused", 0) == 0 ? 1.0 : 0.0; });
  per_camera("tavik_recorded_pictures_total", "counter", "Pictures written to segments.",
             [](const RecorderStatus& c) { return double(c.counters.written); });
  per_camera("tavik_recording_lost_pictures_total", "counter",
             "Pictures meant for a segment and lost (queue full, a write failed).",
             [](const RecorderStatus& c) { return double(c.counters.dropped); });
  per_camera("tavik_recording_skipped_pictures_total", "counter",
             "Pictures left out of segments for coming faster than 30 a second.",
             [](const RecorderStatus& c) { return double(c.counters.skipped); });
  per_camera("tavik_recorded_segments_total", "counter", "Segments closed whole.",
             [](const RecorderStatus& c) { return double(c.counters.segments); });
  per_camera("tavik_recording_cpu_seconds_total", "counter", "CPU time of the camera's recording.",
             [](const RecorderStatus& c) { return c.cpu_seconds; });
  // Null before a successful Start and after Stop: the storage families are then absent rather
  // than zero.
  if (record::Storage* st = recordings.storage()) {
    t.Family("tavik_storage_bytes", "gauge", "Bytes the closed segments take.");
    t.Sample({}, double(st->index().total_bytes()));
    t.Family("tavik_storage_segments", "gauge", "Closed segments in the storage.");
    t.Sample({}, double(st->index().size()));
    t.Family("tavik_storage_free_bytes", "gauge", "Free bytes of the file system that holds the storage.");
    // A free space that cannot be told is reported as 0.
    t.Sample({}, double(st->FreeBytes().value_or(0)));
  }
}

}  // namespace serve
