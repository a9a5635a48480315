/*
 * Converts between ISO 8601 text and time points. ParseIsoTime walks the text by fixed positions,
 * with `at` marking the first character not yet read; what remains there selects local time, UTC
 * or an offset. LocalIsoTime writes in the process's time zone.
 */
#include "serve/recordings/local_time.h"

#include <cstdio>
#include <ctime>

#include "platform/sys/local_time.h"

namespace serve {
namespace {

bool Digits(std::string_view s, size_t at, size_t n, int* out) {
  if (at + n > s.size()) return false;
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> ParseIsoTime(std::string_view s) {
  std::tm tm{};
  int y, mo, d, h = 0, mi = 0, sec = 0;
  // The first Digits call has proved only four characters, so the length test must come before
  // s[4] and s[7].
  if (!Digits(s, 0, 4, &y) || s.size() < 10 || s[4] != '-' || !Digits(s, 5, 2, &mo) || s[7] != '-' ||
      !Digits(s, 8, 2, &d))
    return std::nullopt;
  size_t at = 10;
  if (at < s.size() && (s[at] == 'T' || s[at] == ' ')) {
    if (!Digits(s, at + 1, 2, &h) || at + 3 >= s.size() || s[at + 3] != ':' || !Digits(s, at + 4, 2, &mi))
      return std::nullopt;
    at += 6;
    if (at < s.size() && s[at] == ':') {
      if (!Digits(s, at + 1, 2, &sec)) return std::nullopt;
      at += 3;
    }
  }
  // A second of 60, as in a leap second, passes; timegm carries it into the next minute.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60) return std::nullopt;
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = sec;
  std::time_t t;
  if (at == s.size()) {
    tm.tm_isdst = -1;
    t = sys::MakeLocalTime(&tm);
  } else if (s.substr(at) == "Z") {
    t = timegm(&tm);
  } else {
    int oh, om;
    if (s.size() != at + 6 || (s[at] != '+' && s[at] != '-') || !Digits(s, at + 1, 2, &oh) ||
        s[at + 3] != ':' || !Digits(s, at + 4, 2, &om))
      return std::nullopt;
    // A zone ahead of UTC has the later clock, so its offset is subtracted: 10:00+02:00 is 08:00
    // UTC, and 10:00-01:30 is 11:30 UTC.
    t = timegm(&tm) - (s[at] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
  }
  return std::chrono::system_clock::from_time_t(t);
}

std::string LocalIsoTime(std::chrono::system_clock::time_point t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char b[40];
  std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%S%z", &tm);
  std::string s = b;  // ...+0200 -> ...+02:00
  if (s.size() >= 5) s.insert(s.size() - 2, ":");
  return s;
}

}  // namespace serve
