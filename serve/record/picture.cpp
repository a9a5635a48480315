#include "serve/record/picture.h"

namespace record {

PicturePtr MakePicture(std::span<const uint8_t> jpeg, SteadyTime arrived, WallTime wall, uint64_t sequence) {
  auto bytes = std::make_shared<const std::vector<uint8_t>>(jpeg.begin(), jpeg.end());
  return SharePicture(bytes, *bytes, arrived, wall, sequence);
}

PicturePtr SharePicture(std::shared_ptr<const void> owner, std::span<const uint8_t> jpeg, SteadyTime arrived,
                        WallTime wall, uint64_t sequence) {
  auto p = std::make_shared<StoredPicture>();
  p->jpeg = jpeg;
  p->owner = std::move(owner);
  p->arrived = arrived;
  p->wall = wall;
  p->sequence = sequence;
  return p;
}

}  // namespace record
