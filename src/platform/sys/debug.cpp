/*
 * Hands each line to the installed sink or, without one, to standard error, with one mutex
 * guarding both the calls and the swap.
 */
#include "platform/sys/debug.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace sys {
namespace {
std::mutex g_mu;
DebugSink g_sink;
}  // namespace

void OutputDebugString(std::string_view line) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_sink) {
    // Runs with g_mu held, so a sink must not call OutputDebugString or SetDebugSink.
    g_sink(line);
    return;
  }
  static const bool enabled = std::getenv("TAVIK_DEBUG") != nullptr;
  if (enabled) std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
}

DebugSink SetDebugSink(DebugSink sink) {
  std::lock_guard<std::mutex> lock(g_mu);
  DebugSink old = std::move(g_sink);
  g_sink = std::move(sink);
  return old;
}

}  // namespace sys
