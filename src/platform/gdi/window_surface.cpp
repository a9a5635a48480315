/*
 * Maps window handles to shared surfaces and lets threads redraw, await and copy their pixels.
 * g_mu guards only the map; each surface's own mutex guards its pixels and frame count, so a slow
 * draw doesn't hold up lookups. A reader passes the count from its last copy to WaitForFrame, then
 * copies again.
 */
#include "platform/gdi/window_surface.h"

#include <atomic>
#include <chrono>
#include <map>

namespace gdi {
namespace {

std::mutex g_mu;
std::map<win::HWND, std::shared_ptr<WindowSurface>> g_surfaces;

std::atomic<uint64_t> g_beeps{0};
std::atomic<void (*)(uint32_t)> g_beep_sink{nullptr};

}  // namespace

void WindowSurface::Resize(int32_t width, int32_t height) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A size that Create refuses leaves the surface empty, yet the frame still counts, so waiters
    // wake.
    surface_.Create(width, height);
    ++frame_;
  }
  cv_.notify_all();
}

uint64_t WindowSurface::frame() const {
  std::lock_guard<std::mutex> lock(mu_);
  return frame_;
}

uint64_t WindowSurface::WaitForFrame(uint64_t seen, int timeout_ms) const {
  std::unique_lock<std::mutex> lock(mu_);
  // Returns at once if the count already differs, so a frame drawn before the wait isn't missed;
  // on timeout the result equals `seen`.
  cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return frame_ != seen; });
  return frame_;
}

uint64_t WindowSurface::CopyOut(std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) const {
  std::lock_guard<std::mutex> lock(mu_);
  *width = surface_.width();
  *height = surface_.height();
  // The vector may exceed the current size, since Create keeps its memory: after 640x480 shrinks
  // to 320x240, only the first 76800 of 307200 pixels are copied.
  pixels->assign(surface_.pixels().begin(), surface_.pixels().begin() + size_t(*width) * size_t(*height));
  return frame_;
}

std::shared_ptr<WindowSurface> CreateWindowSurface(win::HWND hwnd, int32_t width, int32_t height) {
  auto s = std::make_shared<WindowSurface>(width, height);
  std::lock_guard<std::mutex> lock(g_mu);
  g_surfaces[hwnd] = s;
  return s;
}

std::shared_ptr<WindowSurface> GetOrCreateWindowSurface(win::HWND hwnd, int32_t width, int32_t height) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto& slot = g_surfaces[hwnd];
  // Lookup and creation share one lock, so racing callers get the same surface; an existing one
  // keeps its size.
  if (!slot) slot = std::make_shared<WindowSurface>(width, height);
  return slot;
}

std::shared_ptr<WindowSurface> FindWindowSurface(win::HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_surfaces.find(hwnd);
  return it == g_surfaces.end() ? nullptr : it->second;
}

void DestroyWindowSurface(win::HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_surfaces.erase(hwnd);
}

void MessageBeep(uint32_t type) {
  g_beeps.fetch_add(1);
  // Loaded once, so clearing the sink meanwhile can't cause a null call.
  if (auto sink = g_beep_sink.load()) sink(type);
}
uint64_t BeepCount() { return g_beeps.load(); }
void SetBeepSink(void (*sink)(uint32_t)) { g_beep_sink = sink; }

}  // namespace gdi
