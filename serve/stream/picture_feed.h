// The newest picture of one view of one camera (the camera's own JPEG, or
// the displayed picture encoded once), and the viewers waiting for the next.
// Nothing queues: a viewer that is ready takes the newest picture, so a slow
// viewer skips pictures instead of falling behind, and costs the others
// nothing.
//
// Threads: Publish on the camera's stream thread; latest() and the watch
// list from any thread. Wake functions run on the publishing thread and
// must only post work elsewhere.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace serve {

struct Jpeg {
  std::vector<uint8_t> bytes;
  uint64_t sequence = 0;                          // the camera's picture number
  std::chrono::steady_clock::time_point arrived;  // when the picture reached the control
};
using JpegPtr = std::shared_ptr<const Jpeg>;

class PictureFeed {
 public:
  void Publish(JpegPtr picture);
  JpegPtr latest() const;

  // Calls wake() after every Publish while it lives.
  class Watch {
   public:
    Watch() = default;
    Watch(Watch&& o) noexcept : feed_(std::move(o.feed_)), it_(o.it_) {}
    Watch& operator=(Watch&& o) noexcept;
    ~Watch() { Reset(); }
    void Reset();

   private:
    friend class PictureFeed;
    Watch(std::shared_ptr<PictureFeed> feed, std::list<std::function<void()>>::iterator it)
        : feed_(std::move(feed)), it_(it) {}
    std::shared_ptr<PictureFeed> feed_;
    std::list<std::function<void()>>::iterator it_;
  };
  // The feed must be owned by a shared_ptr (the watch keeps it alive).
  static Watch AddWatcher(const std::shared_ptr<PictureFeed>& feed, std::function<void()> wake);
  int watchers() const { return watchers_.load(std::memory_order_relaxed); }

 private:
  mutable std::mutex mu_;
  JpegPtr latest_;
  std::list<std::function<void()>> wakes_;
  std::atomic<int> watchers_{0};
};

}  // namespace serve
