// The host's log: one line per event on standard error,
// "2024-05-01T12:00:00.123 info  camera door: playing". Thread-safe.
// Never pass a secret: lines name users and cameras, never passwords,
// cookies, Authorization headers or request bodies.
#pragma once
#include <cstdio>
#include <string_view>

namespace serve::log {

enum class Level { kDebug = 0, kInfo = 1, kWarn = 2, kError = 3 };

void SetLevel(Level level);
// Where lines go (standard error unless set; tests capture them).
void SetSink(std::FILE* sink);
bool Enabled(Level level);
void Write(Level level, std::string_view text);

inline void Debug(std::string_view text) {
  if (Enabled(Level::kDebug)) Write(Level::kDebug, text);
}
inline void Info(std::string_view text) { Write(Level::kInfo, text); }
inline void Warn(std::string_view text) { Write(Level::kWarn, text); }
inline void Error(std::string_view text) { Write(Level::kError, text); }

}  // namespace serve::log
