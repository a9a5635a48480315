/*
 * Converts between calendar fields, chrono local time and text, with no time zone involved at any
 * step. ParseTime is the only one that checks ranges; IsoTime, ToLocal and Weekday take their
 * fields as given.
 */
#include "time_text.h"

#include <cstdio>

namespace tools {
namespace {

bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && Leap(y) ? 29 : kDays[m - 1];
}

bool Valid(const CivilTime& t) {
  // The month is checked before DaysIn is called, because DaysIn uses it as a table index.
  return t.year >= 1970 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= DaysIn(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
         t.second >= 0 && t.second <= 59;
}

}  // namespace

std::string IsoTime(const CivilTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buf;
}

CivilTime ToCivil(std::chrono::local_seconds t) {
  using namespace std::chrono;
  // floor rounds towards the past, so the time of day stays non-negative even before 1970.
  const auto day = floor<days>(t);
  const year_month_day ymd(day);
  const hh_mm_ss hms(t - day);
  return {int(ymd.year()),          int(unsigned(ymd.month())), int(unsigned(ymd.day())),
          int(hms.hours().count()), int(hms.minutes().count()), int(hms.seconds().count())};
}

std::chrono::local_seconds ToLocal(const CivilTime& t) {
  using namespace std::chrono;
  const local_days d{year(t.year) / month(unsigned(t.month)) / day(unsigned(t.day))};
  return d + hours(t.hour) + minutes(t.minute) + seconds(t.second);
}

std::optional<CivilTime> ParseTime(const std::string& text) {
  CivilTime t{};
  char d1 = 0, d2 = 0, sep = 0, tail = 0;
  int used = 0;
  // %n is not counted, so nine means every field was read and nothing followed; a trailing
  // character would make ten. Widths are upper limits, so "2024-2-9 3:05:09" is accepted too.
  if (std::sscanf(text.c_str(), "%4d%c%2d%c%2d%c%2d:%2d:%2d%n%c", &t.year, &d1, &t.month, &d2, &t.day, &sep,
                  &t.hour, &t.minute, &t.second, &used, &tail) != 9)
    return std::nullopt;
  const bool dashes = d1 == '-' && d2 == '-' && (sep == ' ' || sep == 'T');
  const bool slashes = d1 == '/' && d2 == '/' && sep == ' ';
  if (!(dashes || slashes) || size_t(used) != text.size() || !Valid(t)) return std::nullopt;
  return t;
}

std::string IsoFromCameraText(const std::string& text) {
  auto t = ParseTime(text);
  return t ? IsoTime(*t) : text;
}

int Weekday(int y, int m, int d) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as part of the previous year, so a leap day falls at its end. For
  // 2024-02-29, y is 2023 and the sum 2023 + 505 - 20 + 5 + 3 + 29 = 2545 leaves 4, with 0 for
  // Sunday.
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

}  // namespace tools
