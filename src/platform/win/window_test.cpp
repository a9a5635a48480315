#include "platform/win/window.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(Window, PostedMessagesArriveInOrderAndDeadWindowsRefuse) {
  win::HWND h = win::CreateWindow();
  EXPECT_TRUE(win::PostMessage(h, 1026, 3, 0));
  std::thread t([h] { win::PostMessage(h, 1024, 3, 7); });
  auto a = win::GetMessage(h, 1000);
  auto b = win::GetMessage(h, 1000);
  t.join();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->message, 1026u);
  EXPECT_EQ(b->lParam, 7);
  EXPECT_FALSE(win::GetMessage(h, 0));
  win::DestroyWindow(h);
  EXPECT_FALSE(win::PostMessage(h, 1024, 0, 0));
  EXPECT_FALSE(win::PostMessage(0, 1024, 0, 0));
}

// A host that does not keep up: the queue stays at its cap, a flood of one
// notification gives way oldest first, and the other notifications, rarer,
// all stay, in order.
TEST(Window, FullQueueDropsTheOldestOfTheFloodingKind) {
  win::HWND h = win::CreateWindow();
  const size_t kFlood = win::kMaxQueuedMessages * 3;
  for (size_t i = 0; i < kFlood; ++i) {
    ASSERT_TRUE(win::PostMessage(h, 1025, 7, 0));  // motion, over and over
    if (i % 1000 == 0) ASSERT_TRUE(win::PostMessage(h, 1024, 7, intptr_t(i)));
  }
  const size_t notices = (kFlood + 999) / 1000;
  EXPECT_EQ(win::DroppedMessages(h), kFlood + notices - win::kMaxQueuedMessages);
  size_t motion = 0;
  std::vector<intptr_t> kept;
  while (auto m = win::GetMessage(h, 0)) {
    if (m->message == 1025) ++motion;
    if (m->message == 1024) kept.push_back(m->lParam);
  }
  EXPECT_EQ(motion + kept.size(), win::kMaxQueuedMessages);
  ASSERT_EQ(kept.size(), notices);
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], intptr_t(i * 1000));

  // A queue full of messages that each differ loses its oldest.
  for (size_t i = 0; i <= win::kMaxQueuedMessages; ++i) win::PostMessage(h, 1024, 7, intptr_t(i));
  auto first = win::GetMessage(h, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->lParam, 1);
  win::DestroyWindow(h);
  EXPECT_EQ(win::DroppedMessages(h), 0u);
}
