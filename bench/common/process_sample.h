// What a bench watches of its own process: resident memory, the heap in
// use, open descriptors and threads.
#pragma once
#include <cstddef>

namespace bench {

struct ProcessSample {
  double seconds = 0;       // since the bench started
  long rss_kb = 0;          // resident set (VmRSS)
  size_t heap_bytes = 0;    // allocated and not freed (mallinfo2, mapped chunks included)
  int fds = 0;              // entries of /proc/self/fd
  int threads = 0;          // Threads of /proc/self/status
  long cameras_rss_kb = 0;  // the simulated cameras' process
};

ProcessSample SampleThisProcess(double seconds);

}  // namespace bench
