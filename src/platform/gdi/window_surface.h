// Window surfaces: the pixels of a control's window, which a host presents
// (the viewer copies them to the screen). Looked up by window handle. The
// pipeline draws into a window surface from its own thread while the host
// reads it, so every access goes through the surface's lock.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/win/window.h"

namespace gdi {

class WindowSurface {
 public:
  WindowSurface(int32_t width, int32_t height) { surface_.Create(width, height); }

  // Runs f(Surface&) under the lock, then counts a frame and wakes waiters.
  template <typename F>
  void Update(F&& f) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      f(surface_);
      ++frame_;
    }
    cv_.notify_all();
  }
  // New client size; the pixels become white (as after an uncovering, until
  // the next picture or paint). Counts a frame.
  void Resize(int32_t width, int32_t height);

  // Frames drawn so far.
  uint64_t frame() const;
  // Waits until the frame count differs from `seen` or timeout_ms passed;
  // returns the frame count then.
  uint64_t WaitForFrame(uint64_t seen, int timeout_ms) const;
  // Copies the pixels (0x00RRGGBB, top-down) and size out under the lock;
  // returns the frame count of the copy.
  uint64_t CopyOut(std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) const;

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  Surface surface_;
  uint64_t frame_ = 0;
};

// Makes (or replaces) the surface of `hwnd` at the given client size.
std::shared_ptr<WindowSurface> CreateWindowSurface(win::HWND hwnd, int32_t width, int32_t height);
// The surface of `hwnd`; when it has none, makes one of the given size.
std::shared_ptr<WindowSurface> GetOrCreateWindowSurface(win::HWND hwnd, int32_t width, int32_t height);
// The surface of `hwnd`, or null.
std::shared_ptr<WindowSurface> FindWindowSurface(win::HWND hwnd);
// Forgets the surface; holders of a shared_ptr keep a valid object.
void DestroyWindowSurface(win::HWND hwnd);

// MessageBeep: the system would sound the speaker; here each call is an event
// a host can observe. Counts every beep (BeepCount) and calls the sink, if
// one is set, on the calling thread (keep it short and thread-safe).
void MessageBeep(uint32_t type);
uint64_t BeepCount();
void SetBeepSink(void (*sink)(uint32_t type));

}  // namespace gdi
