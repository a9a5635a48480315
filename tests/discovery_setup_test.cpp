// Remote set-up by broadcast and multicast against simulated cameras in a
// private namespace net.
#include <gtest/gtest.h>

#include <cstring>

#include "control/gif89a3.h"
#include "netns/sim_cameras.h"
#include "platform/com/bstr.h"
#include "platform/com/codepage.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Exercises the remote set-up members of the control against simulated cameras, checking the
// result and ErrCode the caller gets as well as what the camera recorded or changed. A test builds
// a net, starts its cameras, aims a control with AimAt and makes the calls inside InViewer, so
// that they run in the viewer's namespace; B wraps literals as BSTR arguments. Some calls depend
// on earlier ones: the broadcast query stores the challenge before passwords are checked, and a
// multicast search fills the local UUID entry before multicast set-up.
com::Bstr B(const char* s) { return com::Bstr(com::FromAnsi(s)); }

// A session aimed at camera k of the net (by MAC and address).
void AimAt(CGif89a3& c, const netns::TestNet& net, size_t k) {
  // MAC, host name and address bytes must all describe the same camera, because an answer from
  // another MAC is not accepted. Camera k sits at 10.77.0.(10 + k), so k = 2 gives 10.77.0.12.
  c.conn.m_byCameraMAC = netns::SimMac(k);
  c.conn.m_sHostName.set(net.cameras()[k].address);
  c.conn.m_byHostIP = {10, 77, 0, static_cast<uint8_t>(10 + k)};
}

TEST(DiscoverySetAddress, BytesOfTheRequestAndTheNewAddress) {
  TAVIK_TEST_NET(net, 1);
  auto cams = netns::StartCameras(*net, {.datagram = true, .multicast = false});
  ASSERT_EQ(cams.size(), 1u);
  CGif89a3 c;
  AimAt(c, *net, 0);
  // 7 is not an expected result, so a call that left the out parameter alone would fail the check
  // below.
  LONG v = 7;
  net->InViewer(
      [&] { EXPECT_EQ(c.SetIPAddress(B("10.0.0.1").get(), B("255.255.255.0").get(), nullptr, &v), S_OK); });
  EXPECT_EQ(v, -1);
  EXPECT_EQ(c.conn.ErrCode.load(), -1);
  const auto reqs = cams[0].dgram->Received();
  ASSERT_EQ(reqs.size(), 1u);
  const Bytes& d = reqs[0].bytes;
  ASSERT_EQ(d.size(), 26u);
  // Layout checked here: bytes 4-5 hold 0 and 3, the new address fills 12-15, two zero bytes
  // follow, the mask fills 18-21 and the gateway 22-25, which ends the 26 bytes.
  EXPECT_EQ(Bytes(d.begin() + 4, d.begin() + 6), (Bytes{0, 3}));
  EXPECT_EQ(Bytes(d.begin() + 12, d.begin() + 16), (Bytes{0x0A, 0, 0, 1}));
  EXPECT_EQ(Bytes(d.begin() + 16, d.begin() + 18), (Bytes{0, 0}));
  EXPECT_EQ(Bytes(d.begin() + 18, d.begin() + 22), (Bytes{0xFF, 0xFF, 0xFF, 0}));
  EXPECT_EQ(Bytes(d.begin() + 22, d.end()), (Bytes{0, 0, 0, 0}));  // no gateway given
  // Reading the identity back shows that the camera applied the request, beyond having received
  // it.
  const auto id = cams[0].state->GetIdentity();
  EXPECT_EQ(id.ip, (camsim::Ipv4{10, 0, 0, 1}));
  EXPECT_EQ(id.mask, (camsim::Ipv4{255, 255, 255, 0}));
}

TEST(DiscoverySetAddress, AbsentMaskIsRefusedButTakesASequenceValue) {
  TAVIK_TEST_NET(net, 1);
  auto cams = netns::StartCameras(*net, {.datagram = true, .multicast = false});
  ASSERT_EQ(cams.size(), 1u);
  CGif89a3 c;
  AimAt(c, *net, 0);
  // Starting from 41 makes the count exact: the refused call must leave 42, although no datagram
  // reaches the camera.
  c.conn.m_wDatagramSeq = 41;
  LONG v = 7;
  net->InViewer([&] {
    EXPECT_EQ(c.SetIPAddress(B("10.0.0.1").get(), nullptr, B("10.0.0.254").get(), &v), E_INVALIDARG);
  });
  EXPECT_EQ(v, 0);
  EXPECT_EQ(c.conn.m_wDatagramSeq.load(), 42);
  EXPECT_TRUE(cams[0].dgram->Received().empty());
  net->InViewer(
      [&] { EXPECT_EQ(c.SetIPAddressMulticast(nullptr, B("255.0.0.0").get(), nullptr, &v), E_INVALIDARG); });
  EXPECT_EQ(v, 0);
}

// The answer must come from the camera addressed: another MAC (or another
// request's sequence) is "answered by someone else", ErrCode 0, result 0.
TEST(DiscoverySetAddress, AnswerOfAnotherCameraOrRequestIsNotTaken) {
  TAVIK_TEST_NET(net, 3);
  auto cams = netns::StartCameras(*net, {.datagram = true, .multicast = false});
  ASSERT_EQ(cams.size(), 3u);
  cams[0].dgram->SetFaults({.wrong_mac = true});
  cams[1].dgram->SetFaults({.wrong_seq = true});
  cams[2].dgram->SetFaults({.status = 1});  // the camera refuses: also result 0, ErrCode 0
  for (size_t k = 0; k < 3; ++k) {
    // A new control per camera keeps the result and sequence of one round out of the next.
    CGif89a3 c;
    AimAt(c, *net, k);
    // 99 is a marker: finding 0 afterwards proves that the call itself wrote ErrCode.
    c.conn.ErrCode = 99;
    LONG v = 7;
    net->InViewer(
        [&] { c.SetIPAddress(B("10.0.0.1").get(), B("255.0.0.0").get(), B("10.0.0.2").get(), &v); });
    EXPECT_EQ(v, 0) << k;
    EXPECT_EQ(c.conn.ErrCode.load(), 0) << k;
  }
}

TEST(DiscoveryBroadcastAuth, ChallengeIsStoredAndAnsweredByThePasswordCheck) {
  TAVIK_TEST_NET(net, 1);
  auto cams = netns::StartCameras(*net, {.datagram = true, .multicast = false});
  ASSERT_EQ(cams.size(), 1u);
  CGif89a3 c;
  AimAt(c, *net, 0);
  LONG v = 7;
  net->InViewer([&] { c.get_IsRequireAuthenticationBroadcast(&v); });
  // For this query 2 means a challenge came back, 3 that the camera needs no authentication, and 0
  // that nobody answered. CheckPasswordBroadcast below uses the same numbers differently: 3 for
  // the right password, 2 for a wrong one.
  EXPECT_EQ(v, 2);
  EXPECT_EQ(c.conn.ErrCode.load(), -1);
  const auto ch = cams[0].state->LastChallenge();
  EXPECT_EQ(0, std::memcmp(c.disc.m_byAuthChallenge.data(), ch.data(), 80));
  // The query carried the camera's MAC and address.
  const auto q = cams[0].dgram->Received().at(0);
  EXPECT_EQ(q.command, 18);
  EXPECT_EQ(q.address, (camsim::Ipv4{10, 77, 0, 10}));

  net->InViewer([&] { c.CheckPasswordBroadcast(B("admin").get(), B("admin").get(), &v); });
  EXPECT_EQ(v, 3);
  EXPECT_EQ(c.conn.ErrCode.load(), -1);
  net->InViewer([&] { c.CheckPasswordBroadcast(B("admin").get(), B("wrong").get(), &v); });
  EXPECT_EQ(v, 2);
  EXPECT_EQ(c.cred.Password.get(), "wrong");  // the arguments replace the session's credentials
}

TEST(DiscoveryBroadcastAuth, CameraWithoutAuthenticationAndSilentCamera) {
  TAVIK_TEST_NET(net, 2);
  auto cams = netns::StartCameras(*net, {.datagram = true, .multicast = false});
  ASSERT_EQ(cams.size(), 2u);
  cams[0].state->SetRequiresAuth(false);
  cams[1].dgram->SetFaults({.silent = true});
  CGif89a3 c;
  AimAt(c, *net, 0);
  LONG v = 7;
  net->InViewer([&] { c.get_IsRequireAuthenticationBroadcast(&v); });
  EXPECT_EQ(v, 3);
  // The same control is aimed anew while v still holds 3, so the 0 expected next must come from
  // the second query.
  AimAt(c, *net, 1);
  net->InViewer([&] { c.get_IsRequireAuthenticationBroadcast(&v); });  // three 5-second waits
  EXPECT_EQ(v, 0);
  EXPECT_EQ(c.conn.ErrCode.load(), 15);
  size_t asked = 0;  // broadcasts reach both cameras: count those naming camera 1
  // The comparison adds 1 or 0. The query for camera 0 was broadcast too, and its MAC keeps it out
  // of the count.
  for (const auto& r : cams[1].dgram->Received()) asked += r.command == 18 && r.mac == netns::SimMac(1);
  EXPECT_EQ(asked, 3u);
}

TEST(DiscoveryMulticastSetup, PasswordCheckAndSetAddress) {
  TAVIK_TEST_NET(net, 1);
  auto cams = netns::StartCameras(*net, {.datagram = false, .multicast = true});
  ASSERT_EQ(cams.size(), 1u);
  // Replaces the camera's users, so the password that passes below is "abcd".
  cams[0].state->SetUsers({{"admin", "abcd", 1}});
  CGif89a3 c;
  LONG v = 7;
  net->InViewer([&] { c.SearchCameraMulticast(&v); });  // fills local UUID entry 0
  ASSERT_EQ(v, 1);
  AimAt(c, *net, 0);
  net->InViewer([&] { c.CheckPasswordMulticast(B("admin").get(), B("abcd").get(), &v); });
  EXPECT_EQ(v, -1);
  // The search sent requests earlier, so the last one recorded is the password check.
  const auto last = cams[0].mcast->Received().back();
  EXPECT_EQ(last.size(), 39u);
  EXPECT_EQ(last[0], 3);
  net->InViewer([&] { c.CheckPasswordMulticast(B("admin").get(), B("nope").get(), &v); });
  // Multicast reports acceptance as -1 and refusal as 0, unlike the 3 and 2 of the broadcast
  // check.
  EXPECT_EQ(v, 0);
  net->InViewer([&] { c.SetIPAddressMulticast(B("10.77.0.99").get(), B("255.255.0.0").get(), nullptr, &v); });
  EXPECT_EQ(v, -1);
  const auto id = cams[0].state->GetIdentity();
  EXPECT_EQ(id.ip, (camsim::Ipv4{10, 77, 0, 99}));
  EXPECT_EQ(id.mask, (camsim::Ipv4{255, 255, 0, 0}));
  EXPECT_EQ(id.gateway, (camsim::Ipv4{0, 0, 0, 0}));  // "0.0.0.0" when none is given
}

}  // namespace
