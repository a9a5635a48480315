/*
 * Decodes a stored picture into a reused buffer, turns and mirrors it there, then draws the stamp
 * from the picture's own wall time.
 */
#include "serve/record/picture_view.h"

#include <time.h>

#include "platform/image/transform.h"
#include "session/date_stamp.h"

namespace record {
namespace {

sys::LocalTime LocalTimeOf(WallTime wall) {
  const auto since = wall.time_since_epoch();
  const time_t seconds = time_t(std::chrono::duration_cast<std::chrono::seconds>(since).count());
  tm t{};
  localtime_r(&seconds, &t);
  // The remainder is negative for times before 1970, hence the clamp to 0 below.
  const int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,       t.tm_hour,
          t.tm_min,         t.tm_sec,     ms < 0 ? 0 : ms, t.tm_wday};
}

}  // namespace

const image::Dib* PictureView::Show(const StoredPicture& p, const image::JpegInfo& info) {
  if (picture_.Allocate(info.width, info.height, info.bits) != image::Status::kOk ||
      image::DecodeJpeg(p.jpeg.data(), p.jpeg.size(), info, picture_) != image::Status::kOk)
    return nullptr;
  // The turn comes before the stamp, so the stamp's text stays upright and in its place whatever
  // the camera's rotation.
  image::TurnAndMirror(options_.rotate, options_.mirror, picture_, scratch_);
  // A stamp that cannot be drawn leaves the picture as it is.
  if (options_.stamp > 0) session::DrawDateStamp(picture_, options_.stamp, LocalTimeOf(p.wall), stamp_);
  return &picture_;
}

}  // namespace record
