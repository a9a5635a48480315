// The datagram responder from the outside: raw datagrams on loopback.
#include "camsim/datagram_camera.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace camsim {
namespace {

// Runs a camera on a loopback port the kernel picks, so tests can run side by side, and talks to
// it through a plain UDP socket. state is declared before cam, so cam is destroyed first and its
// thread has stopped before the state it uses goes away.
struct Fixture : ::testing::Test {
  void SetUp() override {
    DatagramCamera::Options o;
    o.bind_address = "127.0.0.1";
    o.port = 0;
    cam = std::make_unique<DatagramCamera>(state, o);
    ASSERT_TRUE(cam->Start());
    fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    to.sin_family = AF_INET;
    to.sin_port = htons(cam->port());
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  }
  void TearDown() override { ::close(fd); }
  std::vector<uint8_t> Header(uint16_t seq, uint16_t cmd, const Mac& mac) {
    std::vector<uint8_t> d(18, 0);
    d[0] = d[1] = 0xFD;
    d[2] = seq >> 8, d[3] = seq & 0xFF, d[4] = cmd >> 8, d[5] = cmd & 0xFF;
    std::memcpy(&d[6], mac.data(), 6);
    return d;
  }
  // Sends one datagram and returns the first answer, or an empty vector when none comes within
  // wait_ms. Tests that expect silence pass a shorter wait, since they spend all of it.
  std::vector<uint8_t> Ask(const std::vector<uint8_t>& d, int wait_ms = 1000) {
    ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, wait_ms) <= 0) return {};
    std::vector<uint8_t> b(2000);
    ssize_t n = ::recv(fd, b.data(), b.size(), 0);
    b.resize(n > 0 ? n : 0);
    return b;
  }
  CameraState state;
  std::unique_ptr<DatagramCamera> cam;
  int fd = -1;
  sockaddr_in to{};
};

const Mac kAll{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

TEST_F(Fixture, SearchAnswerIsHeaderAndDeviceRecord) {
  // Two different sequence bytes reveal a swapped byte order, which 0x0101 would hide.
  auto a = Ask(Header(0x0102, 1, kAll));
  ASSERT_EQ(a.size(), 244u);
  EXPECT_EQ(a[2], 0x01);
  EXPECT_EQ(a[3], 0x02);
  EXPECT_EQ(a[16], 2);
  EXPECT_EQ(a[17], 0);
  EXPECT_EQ(0, std::memcmp(&a[6], state.GetMac().data(), 6));
  const auto rec = state.DeviceRecord();
  EXPECT_EQ(0, std::memcmp(&a[18], rec.data(), rec.size()));
}

TEST_F(Fixture, SetAddressChangesTheRecordOnlyForItsMac) {
  auto d = Header(5, 3, state.GetMac());
  d[12] = 10, d[13] = 0, d[14] = 0, d[15] = 9;
  d.insert(d.end(), {255, 255, 255, 0, 10, 0, 0, 1});
  auto other = d;
  // One flipped bit in the last MAC byte makes the request name another camera.
  other[11] ^= 1;
  EXPECT_TRUE(Ask(other, 300).empty());
  auto a = Ask(d);
  ASSERT_EQ(a.size(), 18u);
  EXPECT_EQ(a[16], 0);
  auto id = state.GetIdentity();
  EXPECT_EQ(id.ip, (Ipv4{10, 0, 0, 9}));
  EXPECT_EQ(id.mask, (Ipv4{255, 255, 255, 0}));
  EXPECT_EQ(id.gateway, (Ipv4{10, 0, 0, 1}));
}

TEST_F(Fixture, ChallengeThenPasswordCheck) {
  auto a = Ask(Header(7, 18, state.GetMac()));
  // 18 header bytes plus the 80-byte challenge.
  ASSERT_EQ(a.size(), 98u);
  EXPECT_EQ(a[16], 0);
  EXPECT_EQ(a[17], 1);
  Challenge c;
  std::memcpy(c.data(), &a[18], 80);
  auto resp = LoginResponse(MakeCredentialBlock("admin", "admin"), c);
  auto d = Header(8, 19, state.GetMac());
  d.insert(d.end(), resp.begin(), resp.end());
  a = Ask(d);
  ASSERT_EQ(a.size(), 18u);
  EXPECT_EQ(a[16] | a[17] << 8, 0);
  // Offset 20 is the third byte of the response, so a single wrong bit must be refused with 256,
  // read as 0 + (1 << 8).
  d[20] ^= 1;
  a = Ask(d);
  ASSERT_EQ(a.size(), 18u);
  EXPECT_EQ(a[16] | a[17] << 8, 256);
}

TEST_F(Fixture, FaultsAndExtensionHook) {
  cam->Handle(31, [&](const DatagramCamera::Request& r) {
    auto h = DatagramCamera::AnswerHeader(r, state.GetMac(), 0);
    h.resize(32, 7);
    return std::optional<std::vector<uint8_t>>(h);
  });
  EXPECT_EQ(Ask(Header(9, 31, state.GetMac())).size(), 32u);

  DatagramCamera::Faults f;
  f.wrong_seq = true;
  f.pad_to = 300;
  cam->SetFaults(f);
  auto a = Ask(Header(9, 1, kAll));
  ASSERT_EQ(a.size(), 300u);
  // Sequence 9 plus one; the low byte sits at offset 3.
  EXPECT_EQ(a[3], 10);
  f = {};
  f.silent = true;
  cam->SetFaults(f);
  EXPECT_TRUE(Ask(Header(10, 1, kAll), 300).empty());
  // Both searches count, also the unanswered one, because requests are recorded before faults
  // apply; the command 31 request does not.
  EXPECT_EQ(cam->ReceivedCount(1), 2u);
}

}  // namespace
}  // namespace camsim
