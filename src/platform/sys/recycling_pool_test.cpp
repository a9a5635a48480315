#include "platform/sys/recycling_pool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace sys {
namespace {

size_t Capacity(const std::vector<uint8_t>& v) { return v.capacity(); }
using Pool = RecyclingPool<std::vector<uint8_t>, &Capacity>;

TEST(RecyclingPool, KeepsWhatFitsAndHandsTheNewestBackFirst) {
  auto pool = Pool::Make(100);
  auto a = pool->Take(), b = pool->Take(), big = pool->Take();
  a->reserve(40);
  b->reserve(50);
  big->reserve(200);
  const void* a_bytes = a->data();
  const void* b_bytes = b->data();
  a.reset();
  b.reset();    // 90 kept
  big.reset();  // over the limit: deleted
  auto first = pool->Take(), second = pool->Take(), third = pool->Take();
  EXPECT_EQ(first->data(), b_bytes);
  EXPECT_EQ(second->data(), a_bytes);
  EXPECT_EQ(third->capacity(), 0u) << "a new one: the big one was not kept";
}

// Objects let go on other threads, some after the pool's owner is gone
// (the sanitizer builds see a use after free).
TEST(RecyclingPool, ObjectsMayOutliveTheOwnerAndComeBackFromAnyThread) {
  std::vector<std::shared_ptr<std::vector<uint8_t>>> held;
  {
    auto pool = Pool::Make(1 << 20);
    for (int i = 0; i < 64; ++i) {
      held.push_back(pool->Take());
      held.back()->assign(size_t(1000 + i), uint8_t(i));
    }
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&held, t] {
      for (size_t i = size_t(t); i < held.size(); i += 4) held[i].reset();
    });
  for (auto& th : threads) th.join();
}

}  // namespace
}  // namespace sys
