/*
 * Packs picture copies back to back in a staging page that each of them co-owns, so the arena can
 * move to a fresh page while earlier pictures keep the old one alive.
 */
#include "serve/record/picture_arena.h"

#include <cstring>

#include "serve/record/staging_buffers.h"

namespace record {

struct PictureArena::Page {
  uint8_t* bytes = staging::Take();
  ~Page() { staging::Give(bytes); }
};

PicturePtr PictureArena::Copy(std::span<const uint8_t> jpeg, SteadyTime arrived, WallTime wall,
                              uint64_t sequence) {
  // The size is rounded up to even: 1001 bytes take 40 + 1001 + 1 = 1042.
  const size_t need = kFront + jpeg.size() + (jpeg.size() & 1);
  if (need > staging::kBytes) return MakePicture(jpeg, arrived, wall, sequence);
  if (!page_ || used_ + need > staging::kBytes) {
    auto page = std::make_shared<Page>();
    // page_ and used_ stay untouched here, so the next call tries again.
    if (!page->bytes) return MakePicture(jpeg, arrived, wall, sequence);
    page_ = std::move(page);
    used_ = 0;
  }
  uint8_t* front = page_->bytes + used_;
  uint8_t* bytes = front + kFront;
  std::memcpy(bytes, jpeg.data(), jpeg.size());
  if (jpeg.size() & 1) bytes[jpeg.size()] = 0;
  used_ += need;
  auto p = std::make_shared<StoredPicture>();
  p->jpeg = {bytes, jpeg.size()};
  p->owner = page_;
  p->front = front;
  p->arrived = arrived;
  p->wall = wall;
  p->sequence = sequence;
  return p;
}

}  // namespace record
