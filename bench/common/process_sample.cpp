#include "process_sample.h"

#include <malloc.h>

#include <cstdio>
#include <filesystem>

namespace bench {

ProcessSample SampleThisProcess(double seconds) {
  ProcessSample s;
  s.seconds = seconds;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    for (char line[256]; std::fgets(line, sizeof line, f);) {
      std::sscanf(line, "VmRSS: %ld", &s.rss_kb);
      std::sscanf(line, "Threads: %d", &s.threads);
    }
    std::fclose(f);
  }
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++s.fds;
  s.fds -= 1;  // the directory's own descriptor while it is listed
  const struct mallinfo2 m = mallinfo2();
  s.heap_bytes = m.uordblks + m.hblkhd;  // small chunks in use, and the large ones mapped alone
  return s;
}

}  // namespace bench
