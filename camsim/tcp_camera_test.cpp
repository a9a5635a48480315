// The TCP-mode camera over a plain socket: greetings, the challenge login,
// the real-time record, output switches and pictures.
#include "camsim/tcp_camera.h"

#include <gtest/gtest.h>

#include "camsim/base64.h"
#include "camsim/bytes.h"
#include "camsim/test_client.h"

namespace camsim {
namespace {
using camsim::testing::RawClient;
using namespace std::chrono_literals;
using G = TcpSettings::Greeting;

// The single user admin/pw is the account the login cases below rely on.
std::shared_ptr<CameraState> StateWith(G greeting, uint16_t frame_rate = 0) {
  CameraState::Options o;
  o.tcp.greeting = greeting;
  o.tcp.frame_rate = frame_rate;
  o.users = {{"admin", "pw", 1}};
  return std::make_shared<CameraState>(o);
}

const uint8_t* U(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(TcpCameraTest, OpenGreetingThenRecordSwitchAndPicture) {
  auto state = StateWith(G::kOpen, 9);
  state->SetClock(DateTime{2004, 11, 5, 12, 34, 56});
  state->SetIo(IoState{1, -1, 0, 1, 0, 0});
  TcpCamera cam(state);
  RawClient c(cam.port());
  std::string g = c.Read(130);
  ASSERT_EQ(g.size(), 130u);
  EXPECT_EQ(g.substr(0, 4), "0200");
  // The offset is 4 code bytes plus 124 bytes into the payload.
  EXPECT_EQ(GetLe16(U(g) + 4 + 124), 9);

  c.Send("0111");
  std::string r = c.Read(70);
  ASSERT_EQ(r.size(), 70u);
  // The cast to int8_t brings back the sign: the -1 set for in2 travels as 0xFF.
  EXPECT_EQ(int8_t(r[4]), 1);
  EXPECT_EQ(int8_t(r[5]), -1);
  EXPECT_EQ(int8_t(r[8]), 0);
  EXPECT_EQ(int8_t(r[9]), 1);
  // Only the range of the second is checked, since time can pass between SetClock and the request.
  EXPECT_LE(GetLe16(U(r) + 12), 59);
  EXPECT_EQ(GetLe16(U(r) + 16), 12);
  EXPECT_EQ(GetLe16(U(r) + 18), 5);
  EXPECT_EQ(GetLe16(U(r) + 20), 11);
  EXPECT_EQ(GetLe16(U(r) + 22), 5);  // 2004-11-05 was a Friday
  EXPECT_EQ(GetLe16(U(r) + 24), 2004);
  // Sixteen characters reach up to the minute and leave out the seconds, for the same reason.
  EXPECT_EQ(GetText(U(r) + 26, 44).substr(0, 16), "2004/11/05 12:34");

  // The output number and its state are raw bytes after the four code digits, six bytes in all.
  c.Send(std::string("0002\x01\x01", 6));
  EXPECT_EQ(c.Read(34), "0210" + std::string(30, '\0'));
  EXPECT_EQ(state->Io().out1, 1);
  c.Send(std::string("0002\x03\x01", 6));
  // A refusal is as long as an acceptance, 34 bytes. All of them are read, or the rest would be
  // taken for the picture length below.
  EXPECT_EQ(c.Read(34).substr(0, 4), "0502") << "output 3 accepted";

  c.Send("0110");
  std::string len = c.Read(4);
  ASSERT_EQ(len.size(), 4u);
  std::string jpeg = c.Read(GetLe32(U(len)));
  EXPECT_EQ(jpeg.size(), GetLe32(U(len)));
  EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");

  c.Send("1111");
  c.ReadAll(2000);
  EXPECT_TRUE(c.closed());
  // The five messages are the record request, two output commands, the picture request and the
  // closing code. The wait is needed because "1111" gets no answer that would show it has been
  // logged.
  ASSERT_TRUE(cam.WaitForRequests(5, 1s));
  auto req = cam.requests();
  EXPECT_EQ(req[0].bytes, "0111");
  EXPECT_EQ(req[1].bytes, std::string("0002\x01\x01", 6));
  EXPECT_EQ(req.back().bytes, "1111");
}

// Runs both login forms, each with a right and a wrong answer, against a new state and camera per
// case, so no case sees another's challenge or log.
TEST(TcpCameraTest, ChallengeLogin) {
  struct Case {
    const char* name;
    bool key;  // "0003" + key instead of "0001" + response
    const char* password;
    bool granted;
  } cases[] = {{"response", false, "pw", true},
               {"wrong response", false, "px", false},
               {"key", true, "pw", true},
               {"wrong key", true, "px", false}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto state = StateWith(G::kChallenge, 4);
    TcpCamera cam(state);
    RawClient c(cam.port());
    std::string g = c.Read(130);
    ASSERT_EQ(g.substr(0, 4), "0301");
    Challenge ch;
    // The challenge starts after the 4 code bytes and must be copied exactly, as the response is
    // computed from it.
    std::copy_n(U(g) + 4, 80, ch.begin());
    if (tc.key) {
      std::string key = Base64Encode(std::string("admin:") + tc.password);
      // The camera waits for the full 260 bytes, so the shorter Base64 text is padded with zeros.
      key.resize(260, '\0');
      c.Send("0003" + key);
    } else {
      auto resp = LoginResponse(MakeCredentialBlock("admin", "pw"), ch);
      // The response does not tell every password apart (a half that is
      // changed can meet one that is not), so a wrong answer is made by
      // spoiling the right one.
      if (!tc.granted) resp[7] ^= 0x01;
      c.Send("0001" + std::string(resp.begin(), resp.end()));
    }
    // Asks for 130 bytes even when a refusal is due: the read then gets the 4 code bytes, runs on
    // into the close, and so sets closed().
    std::string a = c.Read(130, 2000);
    if (tc.granted) {
      ASSERT_EQ(a.size(), 130u);
      EXPECT_EQ(a.substr(0, 4), "0200");
      EXPECT_EQ(GetLe16(U(a) + 128), 4);
    } else {
      EXPECT_EQ(a, "0400");
      EXPECT_TRUE(c.closed());
    }
  }
}

TEST(TcpCameraTest, SkipRefuseAndRefusedOutputs) {
  {
    TcpCamera cam(StateWith(G::kSkip));
    RawClient c(cam.port());
    EXPECT_EQ(c.Read(34), "0501" + std::string(30, '\0'));
    c.Send("0111");
    EXPECT_EQ(c.Read(70).size(), 70u);
  }
  {
    TcpCamera cam(StateWith(G::kRefuse));
    RawClient c(cam.port());
    EXPECT_EQ(c.ReadAll(), "0400");
    EXPECT_TRUE(c.closed());
  }
  auto state = StateWith(G::kOpen);
  // This is a copy; the change reaches the camera only through SetTcp.
  TcpSettings t = state->Tcp();
  t.refuse_outputs = true;
  state->SetTcp(t);
  TcpCamera cam(state);
  RawClient c(cam.port());
  c.Read(130);
  c.Send(std::string("0002\x02\x01", 6));
  EXPECT_EQ(c.Read(34).substr(0, 4), "0502");
  // The refused command asked for state 1, so 0 shows that it never reached the output.
  EXPECT_EQ(state->Io().out2, 0);
}

TEST(TcpCameraTest, OversizedPictureFault) {
  TcpOptions o;
  // The size needs more than 16 bits (65537 is 0x00010001), so the test also covers the upper half
  // of the length prefix.
  o.faults.oversized_part = 65537;
  TcpCamera cam(StateWith(G::kOpen), o);
  RawClient c(cam.port());
  c.Read(130);
  c.Send("0110");
  std::string len = c.Read(4);
  ASSERT_EQ(len.size(), 4u);
  EXPECT_EQ(GetLe32(U(len)), 65537u);
  EXPECT_EQ(c.Read(65537).size(), 65537u);
}

}  // namespace
}  // namespace camsim
