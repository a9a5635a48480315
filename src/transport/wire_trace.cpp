/*
 * Hands sent and received messages to one process-wide sink, as header lines or as a byte count.
 * Trace does the work for both directions, and one mutex guards the sink against being replaced
 * during a message.
 */
#include "transport/wire_trace.h"

#include <mutex>
#include <string>

namespace transport {
namespace {

std::mutex& SinkMutex() {
  static std::mutex mu;
  return mu;
}
WireTraceSink& Sink() {
  static WireTraceSink sink;
  return sink;
}

bool LooksLikeText(std::string_view s) {
  for (std::string_view start : {"GET ", "POST ", "HTTP/"})
    if (s.substr(0, start.size()) == start) return true;
  return false;
}

void Trace(const char* direction, std::string_view peer, std::span<const uint8_t> bytes) {
  // Held while the sink runs, so the lines of one message stay together. The sink must not call
  // back into this trace: the mutex is not recursive.
  std::lock_guard<std::mutex> lock(SinkMutex());
  if (!Sink()) return;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::string head = std::string(direction) + std::string(peer) + " ";
  if (!LooksLikeText(text)) {
    Sink()(head + std::to_string(bytes.size()) + " bytes");
    return;
  }
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    std::string_view line =
        text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (line.empty()) break;  // the end of the header: the body is not shown
    if (line.substr(0, 14) == "Authorization:") line = "Authorization: ********";
    Sink()(head + std::string(line));
    // A last line without CR LF has been shown by now; going on would compute at from npos.
    if (end == std::string_view::npos) break;
    at = end + 2;
  }
}

}  // namespace

void SetWireTraceSink(WireTraceSink sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  Sink() = std::move(sink);
}

void TraceSent(std::string_view peer, std::span<const uint8_t> bytes) { Trace("> ", peer, bytes); }
void TraceReceived(std::string_view peer, std::span<const uint8_t> bytes) { Trace("< ", peer, bytes); }

}  // namespace transport
