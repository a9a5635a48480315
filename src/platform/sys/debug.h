// The system's debug output. Lines go to a sink: by default standard error,
// and only when TAVIK_DEBUG is set; a test may install its own sink.
#pragma once
#include <functional>
#include <string_view>

namespace sys {

void OutputDebugString(std::string_view line);

using DebugSink = std::function<void(std::string_view)>;
// Replaces the sink (an empty function restores the default); returns the old one.
DebugSink SetDebugSink(DebugSink sink);

}  // namespace sys
