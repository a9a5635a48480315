// PictureArena: copies of one camera's pictures, one right after another in
// large pages, with room in front of each for its chunk header in a file.
// A writer can then hand the pages to the disk where they lie
// (DirectFile::Place): the recorder's thread never reads the pictures'
// bytes, which the stream thread's core wrote, and makes no copy of them.
//
// The pages are the direct files' staging buffers (staging_buffers.h): one
// goes back when the last picture in it is let go.
//
// Threads: Copy on one thread at a time (the camera's stream thread); the
// pictures are shared read-only from any thread.
#pragma once
#include <cstddef>
#include <memory>
#include <span>

#include "serve/record/picture.h"

namespace record {

class PictureArena {
 public:
  static constexpr size_t kFront = 40;  // a chunk header and up to four empty chunks

  // Copies `jpeg` (MakePicture's copy when it does not fit a page).
  PicturePtr Copy(std::span<const uint8_t> jpeg, SteadyTime arrived, WallTime wall, uint64_t sequence);

 private:
  struct Page;
  std::shared_ptr<Page> page_;
  size_t used_ = 0;
};

}  // namespace record
