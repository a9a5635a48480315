/*
 * Turns a segment's camera, start time and extension into its path and its id, and parses both
 * back. FromId only splits the id; FromParts does the checking for ids and scanned paths alike.
 * What it accepts is what FileName prints, so the index finds a segment by the same id whichever
 * way its name was made.
 */
#include "serve/record/segment_name.h"

#include <cstdio>
#include <ctime>

#include "platform/sys/local_time.h"

namespace record {
namespace {

// Takes exactly n digits, with no sign or space, and writes `out` only on success. The callers'
// fixed or bounded lengths keep the sum within an int.
bool Digits(std::string_view s, size_t n, int* out) {
  if (s.size() != n) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *out = v;
  return true;
}

// "A-B-C" with fields of 4|2, 2, 2 digits.
bool Triple(std::string_view s, size_t first, int* a, int* b, int* c) {
  // The size check comes first, so that both dash positions exist: for "2024-05-06" first is 4,
  // the size 10 and the dashes at 4 and 7.
  if (s.size() != first + 6 || s[first] != '-' || s[first + 3] != '-') return false;
  return Digits(s.substr(0, first), first, a) && Digits(s.substr(first + 1, 2), 2, b) &&
         Digits(s.substr(first + 4, 2), 2, c);
}

bool ValidExt(std::string_view ext) { return ext == "avi" || ext == "mp4"; }

}  // namespace

bool IsValidCameraId(std::string_view id) {
  // Neither '.' nor '/' passes, so an id stays a single path component and FromId can split at the
  // first dot.
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

SegmentName SegmentName::At(std::string_view camera, WallTime start, std::string_view ext) {
  // The name keeps no fraction of a second, so Start() can differ from the time given here by up
  // to a second.
  std::time_t t = std::chrono::system_clock::to_time_t(start);
  std::tm tm{};
  localtime_r(&t, &tm);
  SegmentName n;
  n.camera = camera;
  n.year = tm.tm_year + 1900;
  n.month = tm.tm_mon + 1;
  n.day = tm.tm_mday;
  n.hour = tm.tm_hour;
  n.minute = tm.tm_min;
  n.second = tm.tm_sec;
  n.ext = ext;
  return n;
}

std::string SegmentName::Day() const {
  char b[16];
  // The remainders bound the width of each field, so the text fits the buffer whatever the fields
  // hold.
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", year % 10000, month % 100, day % 100);
  return b;
}

std::string SegmentName::FileName() const {
  char b[32];
  std::snprintf(b, sizeof b, "%02d-%02d-%02d", hour % 100, minute % 100, second % 100);
  std::string s = b;
  if (serial > 0) s += "-" + std::to_string(serial);
  return s + "." + ext;
}

std::string SegmentName::RelativePath() const { return camera + "/" + Day() + "/" + FileName(); }
std::string SegmentName::Id() const { return camera + "." + Day() + "." + FileName(); }

WallTime SegmentName::Start() const {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // Negative means not known: the conversion has to work out whether summer time held on that
  // date.
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(sys::MakeLocalTime(&tm));
}

std::optional<SegmentName> SegmentName::FromParts(std::string_view camera, std::string_view day,
                                                  std::string_view file) {
  SegmentName n;
  if (!IsValidCameraId(camera)) return std::nullopt;
  n.camera = camera;
  if (!Triple(day, 4, &n.year, &n.month, &n.day)) return std::nullopt;
  size_t dot = file.rfind('.');
  if (dot == std::string_view::npos || !ValidExt(file.substr(dot + 1))) return std::nullopt;
  n.ext = file.substr(dot + 1);
  std::string_view stem = file.substr(0, dot);
  if (stem.size() > 8) {
    // A stem of 10 to 13 characters leaves one to four digits after the dash. "12-30-05-2" gives
    // serial 2; "12-30-05-0" and "12-30-05-02" are refused, as FileName prints neither.
    if (stem[8] != '-' || stem.size() > 13 || stem.size() < 10 || stem[9] == '0') return std::nullopt;
    int serial = 0;
    if (!Digits(stem.substr(9), stem.size() - 9, &serial)) return std::nullopt;
    n.serial = serial;
    stem = stem.substr(0, 8);
  }
  if (!Triple(stem, 2, &n.hour, &n.minute, &n.second)) return std::nullopt;
  // Digits lets no minus through, so the clock fields need only an upper bound. Second 60 is a
  // leap second, which std::tm allows.
  if (n.month < 1 || n.month > 12 || n.day < 1 || n.day > 31 || n.hour > 23 || n.minute > 59 || n.second > 60)
    return std::nullopt;
  return n;
}

std::optional<SegmentName> SegmentName::FromId(std::string_view id) {
  size_t a = id.find('.');
  if (a == std::string_view::npos) return std::nullopt;
  // Only two dots split; the file name keeps its own: "cam1.2024-05-06.12-30-05.mp4" ends in
  // "12-30-05.mp4".
  size_t b = id.find('.', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  return FromParts(id.substr(0, a), id.substr(a + 1, b - a - 1), id.substr(b + 1));
}

}  // namespace record
