// Local calendar time to a point in time, safe from several threads.
#pragma once
#include <ctime>

namespace sys {

// std::mktime under one lock of the process. The C library re-reads the
// time zone on every mktime (and, with TZ unset, frees and copies its name
// each time) under a lock of its own that thread checkers cannot see; one
// lock of ours around every call makes the order visible. Everything in the
// project that turns local calendar time into a time_t goes through here.
std::time_t MakeLocalTime(std::tm* tm);

}  // namespace sys
