#include <gtest/gtest.h>

#include <thread>

#include "platform/win/window.h"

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
