// A trace of what goes over the wire, for a host that shows it (tavik
// --verbose): the camera exchanges, the picture stream's request and answer
// head, the TCP greetings and real-time commands, datagrams and multicast.
// Off unless a host sets a sink; nothing here changes what is sent.
//
// The sink gets one line at a time: "> " for sent, "< " for received, then
// the peer and the line. HTTP text is shown line by line up to the end of
// its header, with the Authorization and Proxy-Authorization values masked;
// anything else (binary frames, datagrams, greetings that carry a login
// answer) as its length only. The sink runs on the thread of the exchange
// (a stream thread, the caller's); set it before the traffic it should see.
#pragma once
#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace net {

using WireTraceSink = std::function<void(std::string_view line)>;
void SetWireTraceSink(WireTraceSink sink);  // an empty one turns the trace off

// Whether a sink is set: callers that would gather bytes for the trace
// (an answer's head over several reads) look first.
bool WireTraceOn();

// What the senders and receivers call (nothing happens while no sink is set).
void TraceSent(std::string_view peer, std::span<const uint8_t> bytes);
void TraceReceived(std::string_view peer, std::span<const uint8_t> bytes);
inline void TraceSent(std::string_view peer, std::string_view text) {
  TraceSent(peer, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// "a.b.c.d:port" of a socket address, for the datagram traces.
std::string PeerText(const sockaddr_in& address);

}  // namespace net
