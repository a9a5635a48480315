// The broadcast search's rules against one simulated camera on loopback
// (the same code the member runs, aimed at 127.0.0.1 and an ephemeral port),
// so they are checked without namespaces too.
#include <gtest/gtest.h>

#include "camsim/datagram_camera.h"
#include "codec/device_record.h"
#include "discovery/broadcast_search.h"

namespace {

struct LoopbackSearch : ::testing::Test {
  void SetUp() override {
    camsim::DatagramCamera::Options o;
    o.bind_address = "127.0.0.1";
    o.port = 0;
    cam = std::make_unique<camsim::DatagramCamera>(state, o);
    ASSERT_TRUE(cam->Start());
    target.address = "127.0.0.1";
    target.port = cam->port();
  }
  int32_t Search() { return discovery::BroadcastSearch(conn, found, target, 1); }
  camsim::CameraState state;
  std::unique_ptr<camsim::DatagramCamera> cam;
  session::Connection conn;
  discovery::DatagramTarget target;
  std::vector<discovery::DeviceRecord> found;
};

// A short answer is kept with zero bytes where it ends; one shorter than a
// header is passed over.
TEST_F(LoopbackSearch, ShortAnswerIsKeptZeroFilled) {
  cam->SetFaults({.cut_to = 100});
  EXPECT_EQ(Search(), 15);
  ASSERT_EQ(found.size(), 1u);
  const auto rec = state.DeviceRecord();
  EXPECT_EQ(discovery::RecordText(found[0], discovery::rec::kServerModel, 32),
            std::string(reinterpret_cast<const char*>(&rec[20])));
  for (size_t i = 100; i < found[0].size(); ++i) ASSERT_EQ(found[0][i], 0) << i;
  found.clear();
  cam->SetFaults({.cut_to = 17});
  Search();
  EXPECT_TRUE(found.empty());
}

// A camera already in the list (found by multicast) is not added again, and
// the records found before stay as they were.
TEST_F(LoopbackSearch, KnownMacIsPassedOver) {
  discovery::DeviceRecord known{};
  const auto mac = state.GetMac();
  std::copy(mac.begin(), mac.end(), known.begin() + discovery::rec::kMac);
  known[discovery::rec::kServerName] = 'm';
  found.push_back(known);
  EXPECT_EQ(Search(), 15);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], known);
  EXPECT_EQ(cam->ReceivedCount(1), 2u);
}

TEST_F(LoopbackSearch, SequenceAdvancesOncePerSearchAndWraps) {
  conn.m_wDatagramSeq = 0xFFFF;
  Search();
  const auto reqs = cam->Received();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].seq, 0);
  EXPECT_EQ(reqs[1].seq, 0);
  EXPECT_EQ(conn.m_wDatagramSeq.load(), 0);
}

TEST(LoopbackSearchErrors, UnresolvableTargetIsAConnectFailure) {
  session::Connection conn;
  std::vector<discovery::DeviceRecord> found;
  discovery::DatagramTarget t;
  // An empty label: the resolver refuses the name without asking a name server.
  t.address = "no-such-camera..invalid";
  EXPECT_EQ(discovery::BroadcastSearch(conn, found, t, 1), 12);
}

}  // namespace
