#include "platform/win/window.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace win {
namespace {

struct Queue {
  std::deque<Message> messages;
  std::condition_variable cv;
};

std::mutex g_mu;
std::map<HWND, std::shared_ptr<Queue>> g_windows;
HWND g_next = 0x10000;

std::shared_ptr<Queue> Find(HWND hwnd) {
  auto it = g_windows.find(hwnd);
  return it == g_windows.end() ? nullptr : it->second;
}

}  // namespace

HWND CreateWindow() {
  std::lock_guard<std::mutex> lock(g_mu);
  HWND h = g_next++;
  g_windows[h] = std::make_shared<Queue>();
  return h;
}

void DestroyWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (auto q = Find(hwnd)) q->cv.notify_all();
  g_windows.erase(hwnd);
}

bool IsWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  return Find(hwnd) != nullptr;
}

bool PostMessage(HWND hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto q = Find(hwnd);
  if (!q) return false;
  q->messages.push_back({hwnd, message, wParam, lParam});
  q->cv.notify_all();
  return true;
}

std::optional<Message> GetMessage(HWND hwnd, int timeout_ms) {
  std::unique_lock<std::mutex> lock(g_mu);
  auto q = Find(hwnd);
  if (!q) return std::nullopt;
  auto ready = [&] { return !q->messages.empty() || !Find(hwnd); };
  if (timeout_ms < 0)
    q->cv.wait(lock, ready);
  else if (timeout_ms > 0)
    q->cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
  if (q->messages.empty()) return std::nullopt;
  Message m = q->messages.front();
  q->messages.pop_front();
  return m;
}

}  // namespace win
