// A session with a window, pointed at a camera on 127.0.0.1, for the stream
// tests. Waits poll in short steps with a deadline, so a fault fails the
// test instead of hanging it.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "control/gif89a3.h"
#include "platform/win/window.h"

namespace streamtest {

inline bool WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

struct Session {
  explicit Session(uint16_t port, int32_t mode = 1) {
    c = std::make_unique<CGif89a3>();
    c->conn.m_sHostName.set("127.0.0.1");
    c->conn.RemotePort = port;
    c->conn.TCPMode = mode;
    c->conn.ProxyFlag = 0;
    c->cred.UserName.set("admin");
    c->cred.Password.set("admin");
    window = win::CreateWindow();
    host = win::CreateWindow();
    c->video.MainhWnd = host;
    c->AttachWindow(window);
  }
  ~Session() {
    c.reset();
    win::DestroyWindow(window);
    win::DestroyWindow(host);
  }
  uint64_t handed_on() const { return c->video.workers.pictures_handed_on.load(); }

  std::unique_ptr<CGif89a3> c;
  win::HWND window = 0, host = 0;
};

}  // namespace streamtest
