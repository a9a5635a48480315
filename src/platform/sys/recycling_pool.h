// Objects that own a large heap buffer (a picture's bytes), kept when their
// last holder lets them go for the next one to be made. A fresh heap block of
// a picture's size costs a page fault for every 4 KiB once the heap has been
// trimmed, more than filling it; pictures are made on one thread and let go
// on others, so the C library's own caches do not keep them. The most
// recently freed goes first, while it is still in a cache.
#pragma once
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace sys {

// `Size(const T&)` gives the bytes an object holds (its buffer's capacity);
// the pool keeps at most `kept_bytes` of them. Take() may be called on any
// thread; the objects it hands out may be let go on any thread, also after
// the pool's owner has gone (the pool lives as long as its last object).
template <class T, size_t (*Size)(const T&)>
class RecyclingPool : public std::enable_shared_from_this<RecyclingPool<T, Size>> {
 public:
  static std::shared_ptr<RecyclingPool> Make(size_t kept_bytes) {
    return std::shared_ptr<RecyclingPool>(new RecyclingPool(kept_bytes));
  }
  ~RecyclingPool() {
    for (T* t : free_) delete t;
  }

  // An object as it was let go (its buffer's contents are stale), or a new one.
  std::shared_ptr<T> Take() {
    T* t = nullptr;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!free_.empty()) {
        t = free_.back();
        free_.pop_back();
        bytes_ -= Size(*t);
      }
    }
    if (!t) t = new T();
    return std::shared_ptr<T>(t, [pool = this->shared_from_this()](T* p) { pool->Give(p); });
  }

 private:
  explicit RecyclingPool(size_t kept_bytes) : kept_bytes_(kept_bytes) {}

  void Give(T* t) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (bytes_ + Size(*t) <= kept_bytes_) {
        bytes_ += Size(*t);
        free_.push_back(t);
        return;
      }
    }
    delete t;
  }

  const size_t kept_bytes_;
  std::mutex mu_;
  std::vector<T*> free_;
  size_t bytes_ = 0;  // what the free objects hold
};

}  // namespace sys
