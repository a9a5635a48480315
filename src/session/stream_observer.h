// StreamObserver: an optional watcher of a playing session, for hosts that
// want the pictures and the connection's ups and downs beside what the
// control itself does with them (the public API's callbacks ride on it).
//
// Cost: while none is set, the stream thread and the pipeline load one null
// pointer per picture; nothing else.
//
// Threads: every call comes from the thread that runs the pipeline (the
// stream thread, or a window-message-101 run), one at a time: the stream
// thread calls OnPicture before it takes the pipeline lock, the others run
// under it. Calls must return quickly: pictures are not queued.
//
// Lifetime: set it (LiveVideo::observer) while no stream thread runs, and
// keep it alive until the session is destroyed or the stream thread was
// joined after clearing it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "state/failure.h"

namespace image {
class Dib;
}

namespace session {

class StreamObserver {
 public:
  virtual ~StreamObserver() = default;

  // A connection attempt of the stream begins.
  virtual void OnConnecting() {}
  // The connection could not be made, or ended for a reason to reconnect.
  // Not called when the stream ends because it was stopped.
  virtual void OnConnectionEnded(const Failure& why) {}

  // A complete picture, as the stream handed it on (for the HTTP stream its
  // bytes end with the part boundary and one byte after it).
  virtual void OnPicture(std::span<const uint8_t> bytes) {}
  // Read once per pipeline run: whether OnDisplayed is wanted.
  virtual bool WantsDisplayed() const { return false; }
  // The picture as shown: rotated, mirrored and stamped, before the scale
  // to the window. Valid only during the call.
  virtual void OnDisplayed(const image::Dib& picture) {}
  // The pipeline has finished with the picture (recording step included).
  virtual void OnPipelineDone() {}
};

}  // namespace session
