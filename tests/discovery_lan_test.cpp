// Three simulated cameras on a namespace net: both searches find all three;
// one camera's address is set by broadcast and by multicast and its
// password checked both ways.
#include <gtest/gtest.h>

#include <set>

#include "codec/device_record.h"
#include "control/gif89a3.h"
#include "discovery/broadcast_search.h"
#include "netns/sim_cameras.h"
#include "platform/com/bstr.h"
#include "platform/com/codepage.h"

namespace {

// Returns a temporary, so the pointer from B(...).get() lives only until the end of the full
// expression. That covers a call it is passed to, but it must not be stored.
com::Bstr B(const char* s) { return com::Bstr(com::FromAnsi(s)); }

// Reads the list as a host does: set FoundIndex, then call the getter, which hands over a string
// the caller must free. The index is left on the last entry. A set drops order and duplicates, so
// comparing with kAll does not show that a camera was listed only once.
std::set<std::string> Names(CGif89a3& c) {
  std::set<std::string> names;
  LONG n = 0;
  c.get_SearchCount(&n);
  for (LONG i = 0; i < n; ++i) {
    c.put_FoundIndex(i);
    BSTR b = nullptr;
    c.get_FoundDevServerName(&b);
    names.insert(com::BstrToAnsi(b));
    SysFreeString(b);
  }
  return names;
}

const std::set<std::string> kAll{"cam0", "cam1", "cam2"};

TEST(DiscoveryLan, SearchCameraFindsAllThree) {
  TAVIK_TEST_NET(net, 3);
  auto cams = netns::StartCameras(*net);
  ASSERT_EQ(cams.size(), 3u);
  CGif89a3 c;
  LONG v = 7;
  net->InViewer([&] { c.SearchCamera(&v); });
  // SearchCamera gives 0 and ErrCode 15 even when all three cameras were found, so success can
  // only be read from the list. SearchCameraMulticast below returns the count instead.
  EXPECT_EQ(v, 0);
  EXPECT_EQ(c.conn.ErrCode.load(), 15);
  EXPECT_EQ(Names(c), kAll);
}

TEST(DiscoveryLan, BroadcastAndMulticastSearchesEachFindAllThree) {
  TAVIK_TEST_NET(net, 3);
  auto cams = netns::StartCameras(*net);
  ASSERT_EQ(cams.size(), 3u);
  CGif89a3 c;
  LONG v = 0;
  net->InViewer([&] { c.SearchCameraMulticast(&v); });
  EXPECT_EQ(v, 3);
  EXPECT_EQ(Names(c), kAll);
  // A fresh list, because the broadcast search passes over cameras whose MAC is already in the
  // list it is given. With the records of the multicast search in it, nothing would be added.
  std::vector<discovery::DeviceRecord> found;
  net->InViewer([&] { discovery::BroadcastSearch(c.conn, found); });
  std::set<std::string> names;
  for (const auto& r : found) names.insert(discovery::RecordText(r, discovery::rec::kServerName, 32));
  EXPECT_EQ(names, kAll);
}

TEST(DiscoveryLan, SetUpOneCameraByBroadcastAndByMulticast) {
  TAVIK_TEST_NET(net, 3);
  auto cams = netns::StartCameras(*net);
  ASSERT_EQ(cams.size(), 3u);
  CGif89a3 c;
  LONG v = 0;
  net->InViewer([&] { c.SearchCameraMulticast(&v); });
  ASSERT_EQ(v, 3);
  // Pick camera 1 from the list, as a host would: its MAC and address.
  c.conn.m_byCameraMAC = netns::SimMac(1);
  // Camera i starts at 10.77.0.(10 + i), so camera 1 has 11.
  c.conn.m_byHostIP = {10, 77, 0, 11};

  net->InViewer(
      [&] { c.SetIPAddress(B("10.77.0.51").get(), B("255.255.255.0").get(), B("10.77.0.1").get(), &v); });
  EXPECT_EQ(v, -1);
  EXPECT_EQ(cams[1].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 51}));
  EXPECT_EQ(cams[0].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 10}));  // the others untouched
  EXPECT_EQ(cams[2].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 12}));

  // The mask differs from the one set by broadcast, so the check below proves that the multicast
  // command wrote the mask as well as the address.
  net->InViewer([&] {
    c.SetIPAddressMulticast(B("10.77.0.61").get(), B("255.255.0.0").get(), B("10.77.0.1").get(), &v);
  });
  EXPECT_EQ(v, -1);
  EXPECT_EQ(cams[1].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 61}));
  EXPECT_EQ(cams[1].state->GetIdentity().mask, (camsim::Ipv4{255, 255, 0, 0}));

  net->InViewer([&] { c.get_IsRequireAuthenticationBroadcast(&v); });
  EXPECT_EQ(v, 2);
  net->InViewer([&] { c.CheckPasswordBroadcast(B("admin").get(), B("admin").get(), &v); });
  EXPECT_EQ(v, 3);
  net->InViewer([&] { c.CheckPasswordMulticast(B("admin").get(), B("admin").get(), &v); });
  // The two routes report a right password differently: 3 by broadcast, -1 by multicast.
  EXPECT_EQ(v, -1);

  // A new search shows the camera with its new address.
  std::vector<discovery::DeviceRecord> found;
  net->InViewer([&] { discovery::BroadcastSearch(c.conn, found); });
  // Stays false when no record has camera 1's MAC, so a camera missing from the new search fails
  // the test as well as one with an old address.
  bool seen = false;
  for (const auto& r : found)
    if (r[discovery::rec::kMac + 5] == 1)
      seen = discovery::RecordText(r, discovery::rec::kServerName, 32) == "cam1" &&
             r[discovery::rec::kIPAddress + 3] == 61;
  EXPECT_TRUE(seen);
}

}  // namespace
