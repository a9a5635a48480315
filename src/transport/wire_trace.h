// A trace of what the exchange sends and receives, for a host that shows it
// (tavik --verbose). Off unless a host sets a sink; nothing here changes what
// goes over the wire.
//
// The sink gets one line at a time: "> " for sent, "< " for received, then
// the peer and the line. HTTP text is shown line by line up to the end of
// its header, with the Authorization value masked; binary frames as their
// length only. The sink runs on the thread of the exchange; set it before
// the exchanges it should see start.
#pragma once
#include <functional>
#include <span>
#include <string_view>

namespace transport {

using WireTraceSink = std::function<void(std::string_view line)>;
void SetWireTraceSink(WireTraceSink sink);  // an empty one turns the trace off

// What the exchange calls (does nothing while no sink is set).
void TraceSent(std::string_view peer, std::span<const uint8_t> bytes);
void TraceReceived(std::string_view peer, std::span<const uint8_t> bytes);

}  // namespace transport
