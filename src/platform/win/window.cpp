#include "platform/win/window.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace win {
namespace {

// A message's kind for the cap: equal messages tell the host nothing more
// than how many came.
using Kind = std::tuple<uint32_t, uintptr_t, intptr_t>;
Kind KindOf(const Message& m) { return {m.message, m.wParam, m.lParam}; }

struct Queue {
  std::deque<Message> messages;
  std::map<Kind, size_t> queued;  // how many of each kind `messages` holds
  std::condition_variable cv;
  uint64_t dropped = 0;

  void Push(const Message& m) {
    if (messages.size() >= kMaxQueuedMessages) DropOne();
    messages.push_back(m);
    ++queued[KindOf(m)];
  }
  Message Pop() {
    Message m = messages.front();
    messages.pop_front();
    Forget(m);
    return m;
  }

 private:
  void Forget(const Message& m) {
    auto it = queued.find(KindOf(m));
    if (--it->second == 0) queued.erase(it);
  }
  // The oldest message of the kind queued most often goes; when every
  // message differs, the oldest of all.
  void DropOne() {
    auto most = std::max_element(queued.begin(), queued.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    auto victim = messages.begin();
    if (most->second > 1)
      victim = std::find_if(messages.begin(), messages.end(),
                            [&](const Message& o) { return KindOf(o) == most->first; });
    Forget(*victim);
    messages.erase(victim);
    ++dropped;
  }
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
  q->Push({hwnd, message, wParam, lParam});
  q->cv.notify_all();
  return true;
}

uint64_t DroppedMessages(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto q = Find(hwnd);
  return q ? q->dropped : 0;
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
  return q->Pop();
}

}  // namespace win
