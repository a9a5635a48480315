// Broadcast and multicast searches against simulated cameras in a private
// namespace net (each test builds its own, so they run in parallel).
#include <gtest/gtest.h>

#include <chrono>

#include "control/gif89a3.h"
#include "discovery/broadcast_search.h"
#include "netns/sim_cameras.h"
#include "platform/com/bstr.h"
#include "platform/com/codepage.h"

namespace {

std::string Text(HRESULT (CGif89a3::*get)(BSTR*), CGif89a3& c) {
  BSTR b = nullptr;
  EXPECT_EQ((c.*get)(&b), S_OK);
  std::string s = com::BstrToAnsi(b);
  SysFreeString(b);
  return s;
}

using Clock = std::chrono::steady_clock;

TEST(DiscoverySearch, NoCameraMakesExactlyTwoBroadcastPasses) {
  TAVIK_TEST_NET(net, 1);
  auto cams = netns::StartCameras(*net, {.datagram = true, .multicast = false});
  ASSERT_EQ(cams.size(), 1u);
  cams[0].dgram->SetFaults({.silent = true});  // hears the passes, answers none
  CGif89a3 c;
  LONG v = 7, count = 7;
  const auto t0 = Clock::now();
  net->InViewer([&] { c.SearchCamera(&v); });
  const auto took = Clock::now() - t0;
  c.get_SearchCount(&count);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(c.conn.ErrCode.load(), 15);
  EXPECT_EQ(cams[0].dgram->ReceivedCount(1), 2u);
  EXPECT_GE(took, std::chrono::seconds(16));  // 10 s multicast silence + two 3-second passes
}

TEST(DiscoverySearch, CameraAnsweringEveryPassIsListedOnce) {
  TAVIK_TEST_NET(net, 1);
  auto cams = netns::StartCameras(*net, {.datagram = true, .multicast = false});
  ASSERT_EQ(cams.size(), 1u);
  CGif89a3 c;
  LONG v = 7, count = 0;
  net->InViewer([&] { c.SearchCamera(&v); });
  c.get_SearchCount(&count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(c.conn.ErrCode.load(), 15);
  // The pass that found it, then one that found nothing new.
  const auto reqs = cams[0].dgram->Received();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].bytes, reqs[1].bytes);  // the same request in every pass
  EXPECT_EQ(Text(&CGif89a3::get_FoundDevServerName, c), "cam0");
  EXPECT_EQ(Text(&CGif89a3::get_FoundIPAddress, c), "10.77.0.10");
  EXPECT_EQ(Text(&CGif89a3::get_FoundDevMACAddress, c), "0.80.194.119.0.0");
}

TEST(DiscoverySearch, CameraAnsweringBothSearchesKeepsItsMulticastRecord) {
  TAVIK_TEST_NET(net, 1);
  auto cams = netns::StartCameras(*net);
  ASSERT_EQ(cams.size(), 1u);
  CGif89a3 c;
  LONG v = 7, count = 0;
  net->InViewer([&] { c.SearchCamera(&v); });
  c.get_SearchCount(&count);
  ASSERT_EQ(count, 1);
  EXPECT_GE(cams[0].dgram->ReceivedCount(1), 2u);  // the broadcast search ran and was answered
  EXPECT_EQ(Text(&CGif89a3::get_FoundDevServerModel, c), "QRB417");
  EXPECT_EQ(Text(&CGif89a3::get_FoundDevServerName, c), "cam0");
  EXPECT_EQ(Text(&CGif89a3::get_FoundDevProtocol, c), "1100011111001000");
  EXPECT_EQ(Text(&CGif89a3::get_FoundSubnetMask, c), "255.255.255.0");
  EXPECT_EQ(Text(&CGif89a3::get_FoundDefaultGateway, c), "10.77.0.1");
}

// A camera first heard in the second pass sets the passes back: a third
// pass follows, and only it ends the search.
TEST(DiscoverySearch, CameraFoundInSecondPassBringsAThird) {
  TAVIK_TEST_NET(net, 1);
  auto cams = netns::StartCameras(*net, {.datagram = true, .multicast = false});
  ASSERT_EQ(cams.size(), 1u);
  cams[0].dgram->SetFaults({.ignore_first = 1});
  CGif89a3 c;
  std::vector<discovery::DeviceRecord> found;
  int32_t err = 0;
  net->InViewer([&] { err = discovery::BroadcastSearch(c.conn, found); });
  EXPECT_EQ(err, 15);
  EXPECT_EQ(found.size(), 1u);
  EXPECT_EQ(cams[0].dgram->ReceivedCount(1), 3u);
}

// Cameras that answer by broadcast rather than to the asker are heard too.
TEST(DiscoverySearch, AnswersByBroadcastAreHeard) {
  TAVIK_TEST_NET(net, 2);
  auto cams = netns::StartCameras(*net, {.datagram = true, .multicast = false, .answer_by_broadcast = true});
  ASSERT_EQ(cams.size(), 2u);
  CGif89a3 c;
  std::vector<discovery::DeviceRecord> found;
  net->InViewer([&] { discovery::BroadcastSearch(c.conn, found); });
  EXPECT_EQ(found.size(), 2u);
}

// Answers the search must pass over: another answer type, an answer to an
// earlier request, one larger than a record.
TEST(DiscoverySearch, ForeignAnswersAreNotListed) {
  TAVIK_TEST_NET(net, 3);
  auto cams = netns::StartCameras(*net, {.datagram = true, .multicast = false});
  ASSERT_EQ(cams.size(), 3u);
  cams[0].dgram->SetFaults({.status = 3});
  cams[1].dgram->SetFaults({.wrong_seq = true});
  cams[2].dgram->SetFaults({.pad_to = 300});
  CGif89a3 c;
  std::vector<discovery::DeviceRecord> found;
  int32_t err = 0;
  net->InViewer([&] { err = discovery::BroadcastSearch(c.conn, found); });
  EXPECT_EQ(err, 15);
  EXPECT_TRUE(found.empty());
  for (auto& cam : cams) EXPECT_EQ(cam.dgram->ReceivedCount(1), 2u);
}

TEST(DiscoveryMulticast, AnswerWithoutTheMarkIsNotListed) {
  TAVIK_TEST_NET(net, 1);
  auto cams = netns::StartCameras(*net, {.datagram = false, .multicast = true});
  ASSERT_EQ(cams.size(), 1u);
  cams[0].mcast->SetFaults({.byte56 = 3});
  CGif89a3 c;
  LONG v = 7;
  net->InViewer([&] { c.SearchCameraMulticast(&v); });
  EXPECT_EQ(v, 0);
  EXPECT_EQ(cams[0].mcast->ReceivedCount(1), 1u);  // it was asked, and answered
}

TEST(DiscoveryMulticast, CameraReachedThroughTwoLocalAddressesIsListedOnce) {
  TAVIK_TEST_NET(net, 1, 2);
  auto cams = netns::StartCameras(*net, {.datagram = false, .multicast = true});
  ASSERT_EQ(cams.size(), 1u);
  CGif89a3 c;
  LONG v = 7, num = 7;
  SHORT status = 7;
  net->InViewer([&] { c.SearchCameraMulticast(&v); });
  EXPECT_EQ(v, 1);
  EXPECT_EQ(cams[0].mcast->ReceivedCount(1), 2u);  // asked from both addresses
  c.get_FoundDevServerStatus(&status);
  EXPECT_EQ(status, 0);  // the entry of the first local address
  c.get_LUUIDNum(&num);
  EXPECT_EQ(num, 1);
  // Both entries carry the bridge's MAC and their own address.
  BSTR u0 = nullptr, u1 = nullptr;
  c.GetLocalUUID(0, &u0);
  c.GetLocalUUID(1, &u1);
  const std::string s0 = com::BstrToAnsi(u0), s1 = com::BstrToAnsi(u1);
  EXPECT_EQ(s0.substr(s0.size() - 10), ".10.77.0.1");
  EXPECT_EQ(s1.substr(s1.size() - 10), ".10.77.0.2");
  EXPECT_EQ(s0.substr(0, s0.size() - 10), s1.substr(0, s1.size() - 10));
  // The text goes back in as the same bytes.
  const auto before = c.disc.m_byLocalUUID[0];
  c.disc.m_byLocalUUID[0].fill(0);
  EXPECT_EQ(c.SetLocalUUID(0, com::Variant::Str(com::FromAnsi(s0)).get()), S_OK);
  EXPECT_EQ(c.disc.m_byLocalUUID[0], before);
  SysFreeString(u0);
  SysFreeString(u1);
}

}  // namespace

namespace {

// The local-UUID table holds six entries: a seventh address is not searched
// from and nothing is written past the table. (Six 10-second waits.)
TEST(DiscoveryMulticast, AtMostSixLocalAddressesAreSearchedFrom) {
  TAVIK_TEST_NET(net, 1, 7);
  auto cams = netns::StartCameras(*net, {.datagram = false, .multicast = true});
  ASSERT_EQ(cams.size(), 1u);
  CGif89a3 c;
  LONG v = 7, num = 7;
  net->InViewer([&] { c.SearchCameraMulticast(&v); });
  EXPECT_EQ(v, 1);
  EXPECT_EQ(cams[0].mcast->ReceivedCount(1), 6u);
  c.get_LUUIDNum(&num);
  EXPECT_EQ(num, 5);
  EXPECT_EQ(c.disc.m_byLocalUUID[5][9], 6);  // 10.77.0.6, the sixth address
}

}  // namespace
