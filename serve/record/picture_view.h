// PictureView: a camera picture as a decoding recording format records it:
// decoded, turned and mirrored as the camera's view is set (the control's
// own pipeline steps, image::TurnAndMirror), and, when asked, the date stamp
// drawn with the picture's own arrival time, so pictures held before a
// motion carry the time they were taken.
//
// Threads: one (the writer's).
#pragma once
#include "platform/gdi/surface.h"
#include "platform/image/dib.h"
#include "platform/image/jpeg.h"
#include "serve/record/picture.h"

namespace record {

struct ViewOptions {
  int rotate = 0;       // degrees counter-clockwise, 0 .. 359
  bool mirror = false;  // left to right, after the turn
  int stamp = 0;        // the date stamp: 0 none, 1 on a box, 2 straight on the picture

  bool any() const { return rotate != 0 || mirror || stamp != 0; }
};

class PictureView {
 public:
  explicit PictureView(ViewOptions options) : options_(options) {}

  // The picture (whose header `info` gives) as the view shows it; it lives
  // until the next call. Null when the picture does not decode.
  const image::Dib* Show(const StoredPicture& picture, const image::JpegInfo& info);

 private:
  ViewOptions options_;
  image::Dib picture_, scratch_;
  gdi::Surface stamp_;
};

}  // namespace record
