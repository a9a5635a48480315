// The picture a request for one still (frame.jpeg) gets: the feed's newest
// when it is younger than `max_age`, else the next one published within
// `wait`. Watching the displayed feed makes the camera encode its next
// displayed picture, so a still costs one encoding and no viewer.
#pragma once
#include <chrono>
#include <functional>
#include <memory>

#include "serve/http/types.h"
#include "serve/stream/picture_feed.h"

namespace serve {

// Calls `done` once on `executor`: with the picture, or null after `wait`.
void NextPicture(const std::shared_ptr<PictureFeed>& feed, http::asio::any_io_executor executor,
                 std::chrono::milliseconds max_age, std::chrono::milliseconds wait,
                 std::function<void(JpegPtr)> done);

}  // namespace serve
