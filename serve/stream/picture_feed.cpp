/*
 * Keeps the newest picture and the watchers' wakes under one mutex. Publish calls the wakes with
 * it locked, so a wake must not call back into the feed.
 */
#include "serve/stream/picture_feed.h"

namespace serve {

void PictureFeed::Publish(JpegPtr picture) {
  std::lock_guard<std::mutex> lock(mu_);
  latest_ = std::move(picture);
  for (auto& wake : wakes_) wake();
}

JpegPtr PictureFeed::latest() const {
  std::lock_guard<std::mutex> lock(mu_);
  return latest_;
}

PictureFeed::Watch PictureFeed::AddWatcher(const std::shared_ptr<PictureFeed>& feed,
                                           std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(feed->mu_);
  feed->wakes_.push_back(std::move(wake));
  feed->watchers_.fetch_add(1, std::memory_order_relaxed);
  return Watch(feed, std::prev(feed->wakes_.end()));
}

PictureFeed::Watch& PictureFeed::Watch::operator=(Watch&& o) noexcept {
  if (this != &o) {
    // Drops the old registration first, or its wake would stay in the feed for good.
    Reset();
    feed_ = std::move(o.feed_);
    it_ = o.it_;
  }
  return *this;
}

void PictureFeed::Watch::Reset() {
  if (!feed_) return;
  {
    std::lock_guard<std::mutex> lock(feed_->mu_);
    feed_->wakes_.erase(it_);
    feed_->watchers_.fetch_sub(1, std::memory_order_relaxed);
  }
  // Released after the lock: the last reference destroys the mutex.
  feed_.reset();
}

}  // namespace serve
