// One viewer of a camera's multipart JPEG stream (multipart/x-mixed-replace,
// each part with Content-Type and Content-Length, as browsers, ffmpeg and
// NVRs read it). The viewer writes the feed's newest picture whenever its
// last write has finished, so it never holds a backlog. A write that stays
// stuck for `stall_timeout` closes the viewer; so does the client closing.
//
// Threads: runs on its connection's strand; the feed wakes it from the
// stream thread through a post.
#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "serve/http/exchange.h"
#include "serve/stream/picture_feed.h"
#include "serve/stream/stream_stats.h"

namespace serve {

inline constexpr char kMjpegBoundary[] = "tavikframe";

// The stream answer's status line and fields, as a viewer gets them first.
std::string MjpegStreamHead();

// Takes the connection over and streams until either side ends it.
void StartMjpegViewer(http::StreamHandoff connection, std::shared_ptr<PictureFeed> feed,
                      std::shared_ptr<ViewerStats> stats, std::chrono::seconds stall_timeout,
                      std::string label);

}  // namespace serve
