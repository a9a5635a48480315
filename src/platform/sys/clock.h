// Time sources: a millisecond tick count and a high-resolution counter, both
// monotonic; sleeps; the computer's local time.
#pragma once
#include <cstdint>

namespace sys {

uint32_t GetTickCount();  // milliseconds since an arbitrary start; wraps after ~49 days
int64_t QueryPerformanceFrequency();  // counts per second (1e9)
int64_t QueryPerformanceCounter();
void Sleep(uint32_t ms);

struct LocalTime {
  int year, month, day, hour, minute, second, milliseconds, day_of_week;
};
LocalTime GetLocalTime();

}  // namespace sys
