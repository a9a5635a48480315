// ProbeCamera's TCP-mode route: the search datagram to the camera's own
// address. On loopback against the datagram responder on an ephemeral port,
// and through the member in a namespace net on the real port.
#include <gtest/gtest.h>

#include <cstring>

#include "control/gif89a3.h"
#include "discovery/tcp_probe.h"
#include "netns/sim_cameras.h"

namespace {

struct LoopbackCamera : ::testing::Test {
  void SetUp() override {
    camsim::DatagramCamera::Options o;
    o.bind_address = "127.0.0.1";
    o.port = 0;
    o.reply_address = reply_address;
    cam = std::make_unique<camsim::DatagramCamera>(state, o);
    ASSERT_TRUE(cam->Start());
    conn.m_sHostName.set("127.0.0.1");
  }
  std::string reply_address;
  camsim::CameraState state;
  std::unique_ptr<camsim::DatagramCamera> cam;
  session::Connection conn;
};

// The request went to 127.0.0.1; an answer from any other address, however
// well it matches, is not taken for the camera's.
struct AnswerFromAnotherPeer : LoopbackCamera {
  void SetUp() override {
    reply_address = "127.0.0.2";
    LoopbackCamera::SetUp();
  }
};

TEST_F(AnswerFromAnotherPeer, IsNotTaken) {
  int32_t v = 7;
  discovery::ProbeByDatagram(conn, &v, cam->port(), 1);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(conn.ErrCode.load(), 15);
  EXPECT_EQ(cam->ReceivedCount(1), 3u);
  EXPECT_EQ(conn.m_byCurrentDevice, (std::array<uint8_t, 244>{}));
}

TEST_F(LoopbackCamera, AnswerBecomesTheCurrentDevice) {
  conn.ErrCode = 5;
  int32_t v = 0;
  discovery::ProbeByDatagram(conn, &v, cam->port(), 1);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(conn.ErrCode.load(), 5);
  const auto rec = state.DeviceRecord();
  EXPECT_EQ(0, std::memcmp(&conn.m_byCurrentDevice[18], rec.data(), rec.size()));
  EXPECT_EQ(conn.m_byCameraMAC, state.GetMac());
  const auto req = cam->Received().at(0);
  EXPECT_EQ(req.trailer, (std::array<uint8_t, 2>{0x77, 0x77}));
  EXPECT_EQ(req.seq, 1);
}

TEST_F(LoopbackCamera, WrongAnswersAreWaitedPastThenThreeTries) {
  cam->SetFaults({.wrong_seq = true});
  conn.m_byCameraMAC = {1, 2, 3, 4, 5, 6};
  int32_t v = 7;
  discovery::ProbeByDatagram(conn, &v, cam->port(), 1);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(conn.ErrCode.load(), 15);
  EXPECT_EQ(cam->ReceivedCount(1), 3u);
  EXPECT_EQ(conn.m_byCameraMAC, (std::array<uint8_t, 6>{1, 2, 3, 4, 5, 6}));
}

// An answer later than the wait belongs to a closed socket: every try ends
// without one.
TEST_F(LoopbackCamera, LateAnswersAreLost) {
  cam->SetFaults({.delay_ms = 1300});
  int32_t v = 7;
  discovery::ProbeByDatagram(conn, &v, cam->port(), 1);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(conn.ErrCode.load(), 15);
}

TEST_F(LoopbackCamera, UnresolvableHostFailsAtOnce) {
  // An empty label: the resolver refuses the name without asking a name server.
  conn.m_sHostName.set("no-such-camera..invalid");
  int32_t v = 7;
  discovery::ProbeByDatagram(conn, &v, cam->port(), 1);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(conn.ErrCode.load(), 12);
}

TEST(DiscoveryProbe, MemberWithAndWithoutAnAnswer) {
  TAVIK_TEST_NET(net, 2);
  auto cams = netns::StartCameras(*net, {.datagram = true, .multicast = false});
  ASSERT_EQ(cams.size(), 2u);
  cams[1].dgram->SetFaults({.silent = true});
  CGif89a3 c;
  c.conn.TCPMode = 0;
  c.conn.m_sHostName.set(net->cameras()[0].address);
  LONG v = 7;
  net->InViewer([&] { c.ProbeCamera(&v); });
  EXPECT_EQ(v, -1);
  EXPECT_EQ(c.conn.m_byCameraMAC, netns::SimMac(0));
  c.conn.m_sHostName.set(net->cameras()[1].address);
  net->InViewer([&] { c.ProbeCamera(&v); });  // three tries of 5 seconds
  EXPECT_EQ(v, 0);
  EXPECT_EQ(c.conn.ErrCode.load(), 15);
  EXPECT_EQ(cams[1].dgram->ReceivedCount(1), 3u);
  EXPECT_EQ(c.conn.m_byCameraMAC, netns::SimMac(0));  // unchanged
}

}  // namespace
