// A simulated camera (HTTP or TCP mode) on 127.0.0.1 and a tavik::Camera
// opened on it, for the tests of the public API.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "camsim/camsim.h"
#include "tavik/camera.h"

namespace apitest {

enum class Kind { kHttp, kTcp };
inline std::string KindName(const testing::TestParamInfo<Kind>& p) {
  return p.param == Kind::kHttp ? "Http" : "Tcp";
}

struct SimCamera {
  explicit SimCamera(Kind kind, camsim::CameraState::Options so = {}, camsim::VideoOptions video = {})
      : state(std::make_shared<camsim::CameraState>(so)) {
    if (kind == Kind::kHttp) {
      camsim::HttpOptions ho;
      ho.video = video;
      http = std::make_unique<camsim::HttpCamera>(state, ho);
    } else {
      camsim::TcpOptions to;
      to.video = video;
      tcp = std::make_unique<camsim::TcpCamera>(state, to);
    }
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(http ? http->port() : tcp->port()); }
  tavik::Target target(std::string password = "admin") const {
    return {.host = host(), .password = password};
  }

  std::shared_ptr<camsim::CameraState> state;
  std::unique_ptr<camsim::HttpCamera> http;
  std::unique_ptr<camsim::TcpCamera> tcp;
};

// Polls `done` every 10 ms for at most `limit`.
template <class F>
bool Eventually(F done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace apitest
