// Time sources: a millisecond tick count and a high-resolution counter, both
// monotonic; sleeps; the computer's local time.
//
// Rules that depend on time (the frame rate, the stream's silence limit and
// pauses, the recording's time line, the probe's timing) read it through a
// Clock, so that tests can run them on a FakeClock (fake_clock.h) whose time
// moves only when the test moves it. RealClock() is the system's, the default
// everywhere.
#pragma once
#include <cstdint>

namespace sys {

uint32_t GetTickCount();              // milliseconds since an arbitrary start; wraps after ~49 days
int64_t QueryPerformanceFrequency();  // counts per second (1e9)
int64_t QueryPerformanceCounter();
void Sleep(uint32_t ms);

struct LocalTime {
  int year, month, day, hour, minute, second, milliseconds, day_of_week;
};
LocalTime GetLocalTime();

// Thread-safe: one clock is read by the host thread and the session's
// workers at once.
class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; wraps after ~49 days.
  virtual uint32_t TickCount() = 0;
  // The high-resolution counter and its counts per second.
  virtual int64_t PerformanceCounter() = 0;
  virtual int64_t PerformanceFrequency() = 0;
  // How long a wait with `left_ms` of this clock's time to go may block in
  // real time before it reads the clock again: all of it on the real clock,
  // a few milliseconds on one that a test moves by hand.
  virtual int RealWaitMs(int64_t left_ms) = 0;
};

// The system's clock (the functions above). Lives for the whole program.
Clock& RealClock();

// Sleeps until `ms` of the clock's time have passed.
void SleepOn(Clock& clock, uint32_t ms);

}  // namespace sys
