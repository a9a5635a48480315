// A TCP-mode camera's datagram commands (clock, device commands,
// configuration) through tavik::Camera, whether Open probed the camera or
// was told its kind: the commands name the camera by its MAC, which the
// facade learns with one search before the first of them.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "camera/device_datagram.h"
#include "camera_fixture.h"
#include "camsim/datagram_camera.h"
#include "camsim/datagram_config.h"

namespace {

using namespace std::chrono;
using apitest::Kind;
using apitest::SimCamera;

struct Given {
  const char* name;
  bool mode_given;
};

class TcpCommands : public testing::TestWithParam<Given> {
 protected:
  void SetUp() override {
    camsim::DatagramCamera::Options o;
    o.bind_address = "127.0.0.1";
    o.port = 0;  // its own port: the process's camera datagrams go there
    dgram_ = std::make_unique<camsim::DatagramCamera>(*sim_.state, o);
    config_ = std::make_unique<camsim::DatagramConfig>(*dgram_, *sim_.state);
    ASSERT_TRUE(dgram_->Start());
    camera::SetCameraDatagramPort(dgram_->port());
  }
  void TearDown() override {
    dgram_->Stop();
    camera::SetCameraDatagramPort(camera::kDefaultDatagramPort);
  }

  SimCamera sim_{Kind::kTcp};
  std::unique_ptr<camsim::DatagramCamera> dgram_;
  std::unique_ptr<camsim::DatagramConfig> config_;
};

INSTANTIATE_TEST_SUITE_P(Api, TcpCommands, testing::Values(Given{"Probed", false}, Given{"ModeGiven", true}),
                         [](const testing::TestParamInfo<Given>& p) { return p.param.name; });

TEST_P(TcpCommands, ClockDeviceCommandsAndConfigurationReachTheCamera) {
  tavik::Target t = sim_.target();
  if (GetParam().mode_given) t.mode = tavik::Mode::kTcp;
  tavik::Camera cam;
  ASSERT_TRUE(cam.Open(t).ok());
  ASSERT_EQ(cam.mode(), tavik::Mode::kTcp);

  sim_.state->SetClock({.year = 2026, .month = 12, .date = 24, .hour = 5, .minute = 6, .second = 7});
  auto clock = cam.ReadClock();
  ASSERT_TRUE(clock.ok()) << clock.status().message();
  const auto expected = local_days(year(2026) / 12 / 24) + hours(5) + minutes(6);
  EXPECT_GE(*clock, expected + seconds(7));
  EXPECT_LT(*clock, expected + seconds(15));  // the camera's clock runs on
  const local_seconds later = local_days(year(2027) / 3 / 4) + hours(1) + minutes(2) + seconds(3);
  ASSERT_TRUE(cam.SetClock(later).ok());
  EXPECT_EQ(sim_.state->Now().year, 2027);
  EXPECT_EQ(sim_.state->Now().month, 3);
  ASSERT_TRUE(cam.ReadConfig().ok());
  ASSERT_TRUE(cam.Reset().ok());

  // One search learned the MAC; every command named it.
  const auto received = dgram_->Received();
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.front().command, 1);
  EXPECT_EQ(dgram_->ReceivedCount(1), 1u);
  for (const auto& r : received)
    if (r.command != 1) EXPECT_EQ(r.mac, sim_.state->GetMac()) << "command " << r.command;
  EXPECT_EQ(dgram_->ReceivedCount(31), 1u);  // read the clock
  EXPECT_EQ(dgram_->ReceivedCount(30), 1u);  // set it
  EXPECT_EQ(dgram_->ReceivedCount(4), 1u);   // reset

  // Opened again, the MAC is learned again: it may be another camera now.
  ASSERT_TRUE(cam.Open(t).ok());
  ASSERT_TRUE(cam.ReadClock().ok());
  EXPECT_EQ(dgram_->ReceivedCount(1), 2u);
}

// A camera whose datagrams never come back (a port that takes them and
// never answers): the search gives up within two short waits and says so,
// instead of holding every other call of the Camera for the member's three
// tries of 5 s.
TEST(TcpCommandsSilent, ASilentDatagramSideFailsSoonWithItsCause) {
  const int silent = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(silent, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&a), &len), 0);
  camera::SetCameraDatagramPort(ntohs(a.sin_port));

  SimCamera sim(Kind::kTcp);
  tavik::Camera cam;
  ASSERT_TRUE(cam.Open(sim.target()).ok());
  const auto start = steady_clock::now();
  auto clock = cam.ReadClock();
  const auto took = steady_clock::now() - start;
  ASSERT_FALSE(clock.ok());
  EXPECT_EQ(clock.status().cause(), tavik::Cause::kTimedOut) << clock.status().message();
  EXPECT_LT(took, 6s) << "the member's three tries of 5 s would take 15";
  EXPECT_GE(took, 1900ms) << "two waits of a second";
  camera::SetCameraDatagramPort(camera::kDefaultDatagramPort);
  close(silent);
}

}  // namespace
