#include "serve/record/picture.h"

#include <mutex>

namespace record {
namespace {

// The byte buffers of copied pictures, kept when the last holder lets one
// go (on a recorder's thread) for the next copy (on a stream thread): a
// fresh heap block of a picture's size costs a page fault for every 4 KiB
// once the heap has been trimmed, more than the copy itself. The most
// recently freed goes first, while it is still in a cache.
class BufferPool {
 public:
  static constexpr size_t kKeptBytes = size_t(64) << 20;

  std::vector<uint8_t>* Take() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!free_.empty()) {
        std::vector<uint8_t>* v = free_.back();
        free_.pop_back();
        bytes_ -= v->capacity();
        return v;
      }
    }
    return new std::vector<uint8_t>;
  }
  void Give(const std::vector<uint8_t>* buffer) {
    auto* v = const_cast<std::vector<uint8_t>*>(buffer);
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (bytes_ + v->capacity() <= kKeptBytes) {
        bytes_ += v->capacity();
        return free_.push_back(v);
      }
    }
    delete v;
  }

 private:
  std::mutex mu_;
  std::vector<std::vector<uint8_t>*> free_;
  size_t bytes_ = 0;  // the capacity of the free buffers
};

BufferPool& Buffers() {
  static auto* pool = new BufferPool;  // lives as long as the process: pictures may outlive main
  return *pool;
}

}  // namespace

PicturePtr MakePicture(std::span<const uint8_t> jpeg, SteadyTime arrived, WallTime wall, uint64_t sequence) {
  std::vector<uint8_t>* v = Buffers().Take();
  v->assign(jpeg.begin(), jpeg.end());
  std::shared_ptr<const std::vector<uint8_t>> bytes(v,
                                                    [](const std::vector<uint8_t>* b) { Buffers().Give(b); });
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
