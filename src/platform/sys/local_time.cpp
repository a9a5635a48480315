/*
 * Serialises mktime, which also normalises the caller's tm in place.
 */
#include "platform/sys/local_time.h"

#include <mutex>

namespace sys {

std::time_t MakeLocalTime(std::tm* tm) {
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  return std::mktime(tm);
}

}  // namespace sys
