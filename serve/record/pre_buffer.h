// PreBuffer: the pictures of the last `span` of time, held in memory while a
// motion recording waits, so that its file can begin before the motion did.
// Bounded by time and by bytes (the oldest go first).
//
// Threads: one (the recorder's worker).
#pragma once
#include <chrono>
#include <cstddef>
#include <deque>

#include "serve/record/picture.h"

namespace record {

class PreBuffer {
 public:
  static constexpr size_t kDefaultMaxBytes = size_t(32) << 20;

  explicit PreBuffer(std::chrono::nanoseconds span, size_t max_bytes = kDefaultMaxBytes)
      : span_(span), max_bytes_(max_bytes) {}

  void Push(PicturePtr picture);
  // Hands out, oldest first, the pictures that arrived at `from` or later,
  // and empties the buffer.
  std::deque<PicturePtr> TakeFrom(SteadyTime from);
  void Clear();
  size_t size() const { return pictures_.size(); }
  size_t bytes() const { return bytes_; }

 private:
  void DropFront();

  std::chrono::nanoseconds span_;
  size_t max_bytes_;
  std::deque<PicturePtr> pictures_;
  size_t bytes_ = 0;
};

}  // namespace record
