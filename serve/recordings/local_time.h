// Times in the recordings API: ISO 8601 in, local time with its offset out.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace serve {

// "2024-05-01", "2024-05-01T10:00", "2024-05-01T10:00:30", each in local
// time unless followed by "Z" or "+HH:MM"/"-HH:MM" (also a space for the
// "T"). Nothing for anything else.
std::optional<std::chrono::system_clock::time_point> ParseIsoTime(std::string_view text);
// "2024-05-01T10:00:30+02:00".
std::string LocalIsoTime(std::chrono::system_clock::time_point t);

}  // namespace serve
