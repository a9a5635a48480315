// Searching the network and giving a camera a new address through the web
// host, on a private namespace net with two simulated cameras (skipped
// without the rights to make one). The host and its client run inside the
// viewer namespace, so its broadcasts and multicasts reach only the net.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "netns/sim_cameras.h"
#include "serve/tests/host_fixture.h"

namespace servetest {
namespace {

using nlohmann::json;

class DiscoveryLan : public ::testing::Test {
 protected:
  // The host's threads are made inside the viewer namespace and stay there.
  void StartHost() {
    net_->InViewer([&] { host_ = std::make_unique<HostFixture>(); });
  }
  Reply Post(const std::string& target, const json& body) {
    Reply r;
    net_->InViewer([&] {
      r = Fetch(host_->port(), "POST", target,
                {{"Authorization", BasicAuth(kWebUser, kWebPassword)}, {"Content-Type", "application/json"}},
                body.dump());
    });
    return r;
  }
  // The cameras a search answers with, by name.
  std::map<std::string, json> Search(bool multicast_only) {
    Reply r = Post("/api/discovery/search", {{"multicast_only", multicast_only}});
    EXPECT_EQ(r.status, 200) << r.body;
    std::map<std::string, json> found;
    json j = json::parse(r.body, nullptr, false);
    for (const json& cam : j.value("cameras", json::array())) {
      EXPECT_FALSE(found.count(cam["name"])) << "listed twice: " << r.body;
      found[cam["name"]] = cam;
    }
    return found;
  }

  std::unique_ptr<netns::TestNet> net_;
  std::unique_ptr<HostFixture> host_;
};

TEST_F(DiscoveryLan, SearchListsEveryCameraAndSetAddressGivesOneANewAddress) {
  TAVIK_TEST_NET(net, 2);
  net_ = std::move(net);
  auto cams = netns::StartCameras(*net_);
  ASSERT_EQ(cams.size(), 2u);
  StartHost();

  auto found = Search(false);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found["cam1"]["address"], "10.77.0.11");
  EXPECT_EQ(found["cam1"]["subnet_mask"], "255.255.255.0");
  EXPECT_EQ(found["cam1"]["gateway"], "10.77.0.1");
  EXPECT_EQ(found["cam1"]["mac"], "0.80.194.119.0.1");
  EXPECT_EQ(found["cam0"]["address"], "10.77.0.10");

  // By broadcast, with the MAC as the search gave it: only that camera moves.
  Reply set = Post("/api/discovery/set-address", {{"mac", found["cam1"]["mac"]},
                                                  {"address", "10.77.0.51"},
                                                  {"subnet_mask", "255.255.255.0"},
                                                  {"gateway", "10.77.0.1"}});
  EXPECT_EQ(set.status, 200) << set.body;
  EXPECT_EQ(cams[1].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 51}));
  EXPECT_EQ(cams[0].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 10}));

  // A multicast search sees the new address; a change by multicast follows it.
  found = Search(true);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found["cam1"]["address"], "10.77.0.51");
  set = Post("/api/discovery/set-address", {{"mac", "0.80.194.119.0.1"},
                                            {"address", "10.77.0.61"},
                                            {"subnet_mask", "255.255.0.0"},
                                            {"multicast", true}});
  EXPECT_EQ(set.status, 200) << set.body;
  EXPECT_EQ(cams[1].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 61}));
  EXPECT_EQ(cams[1].state->GetIdentity().mask, (camsim::Ipv4{255, 255, 0, 0}));

  // No camera has this MAC: the answer says so in words, and nothing moves.
  set = Post("/api/discovery/set-address",
             {{"mac", "0.80.194.119.0.9"}, {"address", "10.77.0.71"}, {"subnet_mask", "255.255.255.0"}});
  EXPECT_EQ(set.status, 502) << set.body;
  EXPECT_NE(json::parse(set.body, nullptr, false).value("error", "").find("no camera answered"),
            std::string::npos)
      << set.body;
  EXPECT_EQ(cams[0].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 10}));
  EXPECT_EQ(cams[1].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 61}));
}

}  // namespace
}  // namespace servetest
