// The facade on a private namespace net (skipped where namespaces cannot be
// made): tavik::Search and tavik::SetAddress among three simulated cameras,
// and Open of a host that takes no connection on its fixed ports.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>

#include "camsim/http_camera.h"
#include "netns/sim_cameras.h"
#include "support/hanging_listener.h"
#include "tavik/camera.h"
#include "tavik/discovery.h"

namespace {

TEST(ApiLan, SearchFindsEveryCameraAndSetAddressMovesOne) {
  TAVIK_TEST_NET(net, 3);
  auto cams = netns::StartCameras(*net);
  ASSERT_EQ(cams.size(), 3u);

  // The multicast search, then the broadcast one (the multicast search
  // alone runs again inside the multicast set-up below).
  tavik::Result<std::vector<tavik::DeviceInfo>> found = tavik::Status();
  net->InViewer([&] { found = tavik::Search(); });
  ASSERT_TRUE(found.ok()) << found.status().message();
  std::set<std::string> seen;
  for (const auto& d : *found) seen.insert(d.name + "@" + d.address + "@" + d.mac);
  EXPECT_TRUE(seen.count("cam0@10.77.0.10@0.80.194.119.0.0") &&
              seen.count("cam1@10.77.0.11@0.80.194.119.0.1") &&
              seen.count("cam2@10.77.0.12@0.80.194.119.0.2"))
      << found->size();

  const std::string mac1 = "0.80.194.119.0.1";  // camera 1, as a search shows it
  tavik::Status s;
  net->InViewer([&] { s = tavik::SetAddress({mac1, "10.77.0.51", "255.255.255.0", "10.77.0.1"}); });
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(cams[1].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 51}));
  EXPECT_EQ(cams[0].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 10}));

  net->InViewer([&] { s = tavik::SetAddress({mac1, "10.77.0.61", "255.255.0.0", "10.77.0.1", true}); });
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(cams[1].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 61}));

  // A camera that answers with a refusal, and one whose answer names
  // another camera.
  const std::string mac0 = "0.80.194.119.0.0", mac2 = "0.80.194.119.0.2";
  cams[0].dgram->SetFaults({.status = 1});
  cams[2].dgram->SetFaults({.wrong_mac = true});
  struct Refusal {
    std::string mac;
    tavik::Cause cause;
    std::string message;
  } refusals[] = {
      {mac0, tavik::Cause::kCameraFailed, "the camera refused the new address"},
      {mac2, tavik::Cause::kBadAnswer, "the answer came from another camera or request"},
  };
  for (const Refusal& r : refusals) {
    net->InViewer([&] { s = tavik::SetAddress({r.mac, "10.77.0.71", "255.255.255.0"}); });
    EXPECT_EQ(s.cause(), r.cause) << s.message();
    EXPECT_EQ(s.message(), r.message);
    EXPECT_EQ(s.where(), r.mac);
  }

  EXPECT_EQ(tavik::SetAddress({"0.80.194", "10.0.0.1", "255.0.0.0"}).cause(), tavik::Cause::kInvalidArgument);
  EXPECT_EQ(tavik::SetAddress({mac1, "10.0.0.256", "255.0.0.0"}).cause(), tavik::Cause::kInvalidArgument);
}

// A host given without a port that lets every connect hang: the probe's
// web port (80) and the camera's own port (8481) are tried side by side, so
// Open gives up after one connect limit (5 s), not one after the other.
TEST(ApiLan, OpenOfASilentHostCostsOneConnectLimit) {
  TAVIK_TEST_NET(net, 1);
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  const std::string host = net->cameras()[0].address;
  std::unique_ptr<testsupport::HangingListener> web, own;
  net->InCamera(0, [&] {
    web = std::make_unique<testsupport::HangingListener>(host.c_str(), 80);
    own = std::make_unique<testsupport::HangingListener>(host.c_str(), 8481);
  });
  ASSERT_TRUE(web->port() && own->port());

  tavik::Status s;
  std::chrono::steady_clock::duration took{};
  net->InViewer([&] {
    tavik::Camera cam;
    const auto start = std::chrono::steady_clock::now();
    s = cam.Open({.host = host});
    took = std::chrono::steady_clock::now() - start;
  });
  EXPECT_EQ(s.cause(), tavik::Cause::kTimedOut) << s.message();
  EXPECT_EQ(s.message(), "no connection within 5 s (" + host + ":8481)");
  EXPECT_LT(took, std::chrono::seconds(8));

  // A camera that answers on port 80: the connect still hanging beside the
  // probe is called off, not waited for.
  web.reset();
  std::unique_ptr<camsim::HttpCamera> http;
  net->InCamera(0, [&] {
    http = std::make_unique<camsim::HttpCamera>(std::make_shared<camsim::CameraState>(),
                                                camsim::HttpOptions{.bind_address = host, .port = 80});
  });
  tavik::Mode mode = tavik::Mode::kUnknown;
  net->InViewer([&] {
    tavik::Camera cam;
    const auto start = std::chrono::steady_clock::now();
    s = cam.Open({.host = host, .password = "admin"});
    took = std::chrono::steady_clock::now() - start;
    mode = cam.mode();
  });
  EXPECT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(mode, tavik::Mode::kHttp);
  EXPECT_LT(took, std::chrono::seconds(3));
}

}  // namespace
