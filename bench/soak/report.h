// The soak's tables: the samples of this process over time with their
// growth after the first minute, and per fault the pictures sent, received
// and shown, the recordings and whether ffprobe and ffmpeg read each file
// whole, and how the other operations fared.
#pragma once
#include <vector>

#include "camera_farm.h"
#include "process_sample.h"
#include "session_driver.h"

namespace soak {

// Checks every recorded file (ffprobe, ffmpeg -f null) and prints the
// tables. True when every file is playable.
bool PrintReport(const std::vector<bench::ProcessSample>& samples, const bench::ProcessSample& after,
                 const std::vector<bench::FarmCamera>& cameras, const bench::FarmStats& sent,
                 const std::vector<SessionResult>& results);

}  // namespace soak
