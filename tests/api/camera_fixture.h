// A simulated camera (HTTP or TCP mode) on 127.0.0.1 and a tavik::Camera
// opened on it, for the tests of the public API.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "camsim/camsim.h"
#include "platform/image/dib.h"
#include "platform/image/jpeg.h"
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

// One still picture (a gradient left to right and top to bottom), so that
// frames of different views can be compared pixel by pixel.
inline std::string StillPicture(int w, int h) {
  image::Dib d;
  EXPECT_EQ(d.Allocate(w, h, 24), image::Status::kOk);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = d.top_row(y) + 3 * x;
      p[0] = uint8_t(x * 255 / w), p[1] = uint8_t(y * 255 / h), p[2] = 128;
    }
  const std::string path = testing::TempDir() + "api_still_" + std::to_string(getpid()) + ".jpg";
  EXPECT_EQ(image::SaveJpegFile(path, d, 95), image::Status::kOk);
  return path;
}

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
