/*
 * Keeps a queue of shared pictures with a running sum of their JPEG sizes, trimmed from the front
 * on each push.
 */
#include "serve/record/pre_buffer.h"

namespace record {

void PreBuffer::DropFront() {
  bytes_ -= pictures_.front()->jpeg.size();
  pictures_.pop_front();
}

void PreBuffer::Push(PicturePtr picture) {
  if (span_.count() <= 0) return;
  bytes_ += picture->jpeg.size();
  const SteadyTime newest = picture->arrived;
  pictures_.push_back(std::move(picture));
  // The new picture counts too: one larger than max_bytes_ empties the whole queue, itself
  // included.
  while (!pictures_.empty() && (pictures_.front()->arrived < newest - span_ || bytes_ > max_bytes_))
    DropFront();
}

std::deque<PicturePtr> PreBuffer::TakeFrom(SteadyTime from) {
  while (!pictures_.empty() && pictures_.front()->arrived < from) DropFront();
  std::deque<PicturePtr> out;
  out.swap(pictures_);
  bytes_ = 0;
  return out;
}

void PreBuffer::Clear() {
  pictures_.clear();
  bytes_ = 0;
}

}  // namespace record
