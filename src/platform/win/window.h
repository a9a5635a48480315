// Window handles and posted messages. A handle names either a host window (a
// queue a host pumps) or a control window (which later also carries the
// surface the control draws into). PostMessage to an unknown handle fails,
// as it does for a window that no longer exists.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

namespace win {

using HWND = int32_t;
constexpr uint32_t WM_DESTROY = 2;
constexpr uint32_t WM_SETFOCUS = 7;
constexpr uint32_t WM_KILLFOCUS = 8;
constexpr uint32_t WM_PAINT = 15;
constexpr uint32_t WM_ERASEBKGND = 20;
constexpr uint32_t WM_USER = 1024;

struct Message {
  HWND hwnd;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

// Messages a queue holds at most. A host that pumps too slowly (or not at
// all) loses the oldest instead of the process growing without end.
constexpr size_t kMaxQueuedMessages = 10000;

HWND CreateWindow();            // a new window with an empty queue
void DestroyWindow(HWND hwnd);  // drops its queue; later posts fail
bool IsWindow(HWND hwnd);
// Queues the message. A full queue first drops the oldest message of the
// kind it holds most copies of (equal message, wParam and lParam), or its
// oldest message when all differ: a flood of one notification never pushes
// out the others. Each message dropped is counted (DroppedMessages).
bool PostMessage(HWND hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Messages of hwnd's queue dropped so far because it was full.
uint64_t DroppedMessages(HWND hwnd);
// Next message posted to hwnd, waiting up to timeout_ms (0: no wait, <0: for ever).
std::optional<Message> GetMessage(HWND hwnd, int timeout_ms);

}  // namespace win
