// The recording service's figures for /metrics.
#pragma once
#include "serve/metrics/prometheus_text.h"
#include "serve/service/recording_service.h"

namespace serve {

void AddRecordingMetrics(PrometheusText& t, RecordingService& recordings);

}  // namespace serve
