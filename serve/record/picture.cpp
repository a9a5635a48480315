#include "serve/record/picture.h"

namespace record {

PicturePtr MakePicture(std::span<const uint8_t> jpeg, SteadyTime arrived, WallTime wall, uint64_t sequence) {
  auto p = std::make_shared<StoredPicture>();
  p->jpeg.assign(jpeg.begin(), jpeg.end());
  p->arrived = arrived;
  p->wall = wall;
  p->sequence = sequence;
  return p;
}

}  // namespace record
