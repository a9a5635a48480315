/*
 * Filters lines by level and writes them, stamped with local time, to a shared sink. Level and
 * sink are atomics that can change while other threads log; a mutex keeps the lines from mixing.
 */
#include "serve/log/log.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <string>

namespace serve::log {
namespace {

std::atomic<int> g_level{int(Level::kInfo)};
std::atomic<std::FILE*> g_sink{nullptr};
std::mutex g_mu;

const char* Name(Level l) {
  switch (l) {
    case Level::kDebug:
      return "debug";
    case Level::kInfo:
      // Padded to five characters so that the texts line up.
      return "info ";
    case Level::kWarn:
      return "warn ";
    default:
      return "error";
  }
}

}  // namespace

void SetLevel(Level level) { g_level = int(level); }
void SetSink(std::FILE* sink) { g_sink = sink; }
bool Enabled(Level level) { return int(level) >= g_level.load(std::memory_order_relaxed); }

void Write(Level level, std::string_view text) {
  if (!Enabled(level)) return;
  auto now = std::chrono::system_clock::now();
  std::time_t s = std::chrono::system_clock::to_time_t(now);
  int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  localtime_r(&s, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
  // One line stays one line whatever the text holds.
  std::string line;
  line.reserve(text.size() + 40);
  for (char c : text) line.push_back(c == '\n' || c == '\r' ? ' ' : c);
  // Read before the lock is taken, so a replaced sink must stay open until writers that already
  // picked it up are done.
  std::FILE* sink = g_sink.load();
  if (!sink) sink = stderr;
  // Formatting is finished by now; the lock covers only the output and its flush.
  std::lock_guard<std::mutex> lock(g_mu);
  std::fprintf(sink, "%s.%03d %s %s\n", stamp, ms, Name(level), line.c_str());
  std::fflush(sink);
}

}  // namespace serve::log
