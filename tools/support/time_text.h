// Times as the tools print and take them: ISO 8601 local time
// ("2026-12-24T13:05:09"); cameras keep local time without a zone.
#pragma once
#include <chrono>
#include <optional>
#include <string>

namespace tools {

struct CivilTime {
  int year, month, day, hour, minute, second;
};

// "YYYY-MM-DDThh:mm:ss".
std::string IsoTime(const CivilTime& t);

// Between the fields and the library's local time.
CivilTime ToCivil(std::chrono::local_seconds t);
std::chrono::local_seconds ToLocal(const CivilTime& t);

// A valid date and time (years 1970-9999) written "YYYY-MM-DD hh:mm:ss",
// "YYYY-MM-DDThh:mm:ss" or, as cameras send it, "YYYY/MM/DD hh:mm:ss".
std::optional<CivilTime> ParseTime(const std::string& text);

// A camera's time text in ISO 8601 when it parses, else as it came.
std::string IsoFromCameraText(const std::string& text);

// 0 = Sunday.
int Weekday(int year, int month, int day);

}  // namespace tools
