// tavik::Search and tavik::SetAddress on a private namespace net of three
// simulated cameras (skipped where namespaces cannot be made).
#include <gtest/gtest.h>

#include <set>

#include "netns/sim_cameras.h"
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

  EXPECT_EQ(tavik::SetAddress({"0.80.194", "10.0.0.1", "255.0.0.0"}).cause(), tavik::Cause::kInvalidArgument);
  EXPECT_EQ(tavik::SetAddress({mac1, "10.0.0.256", "255.0.0.0"}).cause(), tavik::Cause::kInvalidArgument);
}

}  // namespace
