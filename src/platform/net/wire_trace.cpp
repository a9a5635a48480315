/*
 * Turns each buffer a sender or receiver hands over into lines for one process-wide sink. Trace
 * leaves early on an atomic flag, then takes the mutex, checks the sink itself and decides whether
 * the bytes are shown as HTTP text or by length. SetWireTraceSink changes flag and sink under that
 * same mutex, so no line is delivered while the sink is being replaced.
 */
#include "platform/net/wire_trace.h"

#include <arpa/inet.h>
#include <strings.h>

#include <atomic>
#include <mutex>
#include <string>

namespace net {
namespace {

std::mutex& SinkMutex() {
  static std::mutex mu;
  return mu;
}
WireTraceSink& Sink() {
  static WireTraceSink sink;
  return sink;
}
std::atomic<bool> g_on{false};

bool LooksLikeText(std::string_view s) {
  for (std::string_view start : {"GET ", "POST ", "HTTP/"})
    if (s.substr(0, start.size()) == start) return true;
  return false;
}

// The header lines whose values are credentials.
bool IsCredential(std::string_view line) {
  for (std::string_view name : {"Authorization:", "Proxy-Authorization:"})
    if (line.size() >= name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0) return true;
  return false;
}

void Trace(const char* direction, std::string_view peer, std::span<const uint8_t> bytes) {
  if (!g_on.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> lock(SinkMutex());
  // The flag is only a cheap early exit: the sink may have been emptied before the lock was taken,
  // and calling an empty std::function throws. The sink runs with the lock held, so it must not
  // call SetWireTraceSink or send traced traffic itself.
  if (!Sink()) return;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::string head = std::string(direction) + std::string(peer) + " ";
  if (!LooksLikeText(text)) {
    Sink()(head + std::to_string(bytes.size()) + " bytes");
    return;
  }
  // For "GET / HTTP/1.0\r\n\r\n" the first find gives 14, so at becomes 16; the next gives 16, and
  // the empty line ends the loop.
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    std::string_view line =
        text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (line.empty()) break;  // the end of the header: the body is not shown
    if (IsCredential(line)) {
      Sink()(head + std::string(line.substr(0, line.find(':') + 1)) + " ********");
    } else {
      Sink()(head + std::string(line));
    }
    if (end == std::string_view::npos) break;
    at = end + 2;
  }
}

}  // namespace

void SetWireTraceSink(WireTraceSink sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  g_on = bool(sink);
  Sink() = std::move(sink);
}

bool WireTraceOn() { return g_on.load(std::memory_order_relaxed); }

void TraceSent(std::string_view peer, std::span<const uint8_t> bytes) { Trace("> ", peer, bytes); }
void TraceReceived(std::string_view peer, std::span<const uint8_t> bytes) { Trace("< ", peer, bytes); }

std::string PeerText(const sockaddr_in& a) {
  char ip[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(ntohs(a.sin_port));
}

}  // namespace net
