/*
 * Supplies real time from two sources: the steady clock, which setting the system time does not
 * move, for ticks, counters and waits, and the realtime clock for calendar time. SystemClock
 * forwards its readings to the free functions, while SleepOn works through whatever Clock it is
 * given.
 */
#include "platform/sys/clock.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>

namespace sys {

uint32_t GetTickCount() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int64_t QueryPerformanceFrequency() { return 1000000000; }

int64_t QueryPerformanceCounter() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

void Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

LocalTime GetLocalTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  localtime_r(&ts.tv_sec, &t);
  return {t.tm_year + 1900,          t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
          int(ts.tv_nsec / 1000000), t.tm_wday};
}

namespace {

class SystemClock final : public Clock {
 public:
  uint32_t TickCount() override { return GetTickCount(); }
  int64_t PerformanceCounter() override { return QueryPerformanceCounter(); }
  int64_t PerformanceFrequency() override { return QueryPerformanceFrequency(); }
  int RealWaitMs(int64_t left_ms) override {
    return left_ms <= 0 ? 0 : left_ms > INT32_MAX ? INT32_MAX : int(left_ms);
  }
};

}  // namespace

Clock& RealClock() {
  static SystemClock clock;
  return clock;
}

void SleepOn(Clock& clock, uint32_t ms) {
  const uint32_t start = clock.TickCount();
  // Unsigned subtraction stays right across the wrap: start 0xFFFFFFF0 and now 0x10 give 32
  // passed, so a 100 ms sleep has 68 left. The clock is read again after each wait, because
  // RealWaitMs may allow only a slice of the remainder.
  for (uint32_t passed; (passed = clock.TickCount() - start) < ms;)
    Sleep(uint32_t(clock.RealWaitMs(int64_t(ms) - passed)));
}

}  // namespace sys
