#include "serve/record/picture.h"

#include "platform/sys/recycling_pool.h"

namespace record {
namespace {

size_t Capacity(const std::vector<uint8_t>& v) { return v.capacity(); }
using BufferPool = sys::RecyclingPool<std::vector<uint8_t>, &Capacity>;

// The byte buffers of copied pictures, kept when the last holder lets one go
// (on a recorder's thread) for the next copy (on a stream thread).
BufferPool& Buffers() {
  static const std::shared_ptr<BufferPool> pool = BufferPool::Make(size_t(64) << 20);
  return *pool;
}

}  // namespace

PicturePtr MakePicture(std::span<const uint8_t> jpeg, SteadyTime arrived, WallTime wall, uint64_t sequence) {
  std::shared_ptr<std::vector<uint8_t>> bytes = Buffers().Take();
  bytes->assign(jpeg.begin(), jpeg.end());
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
