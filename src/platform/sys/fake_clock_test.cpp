#include "platform/sys/fake_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A sleep on the fake clock ends when the test has moved the clock past it,
// not before, however long it waits in real time.
TEST(FakeClock, SleepEndsOnlyOnceTheClockHasMovedPastIt) {
  sys::FakeClock clock;
  std::atomic<bool> woke{false};
  uint64_t mark = clock.Mark();
  std::thread sleeper([&] {
    sys::SleepOn(clock, 100);
    woke = true;
  });
  ASSERT_TRUE(clock.AwaitReads(mark, 3));
  mark = clock.Mark();
  clock.AdvanceMs(99);
  ASSERT_TRUE(clock.AwaitReads(mark, 3));
  EXPECT_FALSE(woke.load());
  clock.AdvanceMs(1);
  sleeper.join();
  EXPECT_TRUE(woke.load());
}

// The tick count and the counter move together, and the tick count wraps
// as the system's does.
TEST(FakeClock, TickCountAndCounterMoveTogether) {
  sys::FakeClock clock(0xFFFFFFF0u);
  const int64_t counter = clock.PerformanceCounter();
  clock.AdvanceUs(32500);
  EXPECT_EQ(clock.TickCount(), 0x10u);  // 0xFFFFFFF0 + 32, wrapped
  EXPECT_EQ(clock.PerformanceCounter() - counter, 32500 * clock.PerformanceFrequency() / 1000000);
}

}  // namespace
