// The 4XX command members against the simulated 4XX camera on 127.0.0.1:
// the frames it receives, what the answers leave in the session, and the
// failure codes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "camsim/family4xx_camera.h"
#include "control/gif89a3.h"
#include "family4xx/frame_exchange.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "support/scripted_peer.h"

namespace {

// Sends 4XX commands from the control to a simulated camera and compares the recorded request
// frames byte for byte with ones built by Frame. The fixture points the control at the camera's
// frame port; Get runs a query and LastFrame fetches what arrived. Tests then look at the returned
// value, at ErrCode and at the session fields an answer should or should not change. Faults set on
// the camera stay in force until replaced, so the order of calls within a test matters.
std::string Text(const com::Bstr& b) { return com::Utf16ToUtf8(b.view()); }

// What a request frame should be: signature, command, bytes at offsets.
std::string Frame(uint32_t command, std::initializer_list<std::pair<size_t, std::string>> fields) {
  // Starts from 128 zero bytes, so whatever a test does not list is expected to be zero. The
  // command goes in low byte first at 16-19: 0xFFFFFFFE becomes FE FF FF FF. Fields are copied
  // without a bounds check, so offset plus length must stay within 128.
  std::string f(128, '\0');
  std::memcpy(f.data(), "Quillorand", 10);
  for (int i = 0; i < 4; ++i) f[16 + i] = static_cast<char>(command >> (8 * i));
  for (auto& [off, bytes] : fields) std::memcpy(f.data() + off, bytes.data(), bytes.size());
  return f;
}

// The camera is declared before the control and therefore outlives it when the fixture is
// destroyed.
class Frames4xx : public ::testing::Test {
 protected:
  void SetUp() override {
    c.conn.m_sHostName.set("127.0.0.1");
    // Nothing listens on this port, so a command that went to RemotePort instead of Qrb4xxIPort
    // would fail to connect.
    c.conn.RemotePort = testsupport::UnusedPort();
    c.conn.m_lConnectTimeout = 1;
    c.f4xx.Qrb4xxIPort = sim.frame_port();
    // 77 matches none of the codes expected below, so it shows whether a call wrote ErrCode.
    c.conn.ErrCode = 77;
  }
  std::string Get(LONG command) {
    com::Bstr v;
    EXPECT_EQ(c.GetQ4xxValue(command, v.out()), S_OK);
    return Text(v);
  }
  std::string LastFrame() {
    auto r = sim.frame_requests();
    // With nothing received this gives an empty string, which fails a frame comparison cleanly,
    // where back() on an empty vector would be undefined.
    return r.empty() ? std::string() : r.back().bytes;
  }
  camsim::Family4xxCamera sim;
  CGif89a3 c;
};

TEST_F(Frames4xx, GetValueSendsAQueryAndReturnsTheData) {
  EXPECT_EQ(Get(1), "1.02b");
  EXPECT_EQ(c.conn.ErrCode.load(), -1);
  EXPECT_EQ(LastFrame(), Frame(1, {}));
  EXPECT_EQ(Get(7), "");  // answered without data
  // A negative command is not refused: its 32 bits go out unchanged and the answer carries no
  // data.
  EXPECT_EQ(Get(-2), "");
  EXPECT_EQ(LastFrame(), Frame(0xFFFFFFFE, {}));
}

TEST_F(Frames4xx, DeviceInformationFeedsTheFlagsAndTheCurrentDevice) {
  LONG v = 9;
  c.get_PT_Support(&v);
  EXPECT_EQ(v, 0);  // nothing known before the first answer
  // Index -1 makes the Found getters read the current device instead of an entry of the search
  // list.
  c.put_FoundIndex(-1);
  // Wireless goes first to 1 and then to 0, so the second round proves that a new answer also
  // clears the flag. In the protocol text it shows as the third character.
  for (uint8_t wireless : {1, 0}) {
    auto s = sim.settings();
    s.wireless = wireless;
    s.ip = {10, 20, 30, 40};
    sim.SetSettings(s);
    EXPECT_EQ(Get(83), "");  // the data stays in the session
    c.get_PT_Support(&v);
    EXPECT_EQ(v, 1);
    c.get_Wireless_Support(&v);
    EXPECT_EQ(v, wireless);
    com::Bstr t;
    c.get_FoundDevProtocol(t.out());
    EXPECT_EQ(Text(t), wireless ? "1110011111001000" : "1100011111001000");
    c.get_FoundDevServerName(t.out());
    EXPECT_EQ(Text(t), "camsim-4xx");
    c.get_FoundIPAddress(t.out());
    EXPECT_EQ(Text(t), "10.20.30.40");
    c.get_FoundDevMACAddress(t.out());
    EXPECT_EQ(Text(t), "0.80.194.4.5.6");
  }
}

TEST_F(Frames4xx, SetValueFrames) {
  // Command 16 puts the length at 20 and the text at 24, while command 18 puts the text straight
  // at 20. Length 3 cuts "abcdef" to "abc", 500 gives the same frame as 6 because the rest is zero
  // anyway, and -5 sends no text.
  struct Case {
    LONG command, buf_len;
    std::string frame;
  } cases[] = {
      {16, 6, Frame(16, {{20, std::string("\x06\0\0\0", 4)}, {24, "abcdef"}})},
      {18, 6, Frame(18, {{20, "abcdef"}})},
      {18, 3, Frame(18, {{20, "abc"}})},
      {18, 500, Frame(18, {{20, "abcdef"}})},  // zero bytes after the text, cut at 64
      {18, -5, Frame(18, {})},
  };
  com::Variant text = com::Variant::Str(u"abcdef");
  for (const auto& k : cases) {
    LONG r = 0;
    EXPECT_EQ(c.SetQ4xxValue(k.command, text.get(), k.buf_len, &r), S_OK);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(LastFrame(), k.frame) << k.command << " " << k.buf_len;
  }
  EXPECT_EQ(sim.settings().values.at(16), "abcdef");

  // Only string values are sent.
  size_t before = sim.frame_requests().size();
  LONG r = 5;
  EXPECT_EQ(c.SetQ4xxValue(18, com::Variant::I4(3).get(), 4, &r), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(sim.frame_requests().size(), before);

  sim.SetFrameFault(camsim::FrameFault::kWrongSignature);
  // A bad answer to a set shows up in the result alone: the call still returns S_OK, and ErrCode
  // is -1 as after a good exchange.
  EXPECT_EQ(c.SetQ4xxValue(18, text.get(), 6, &r), S_OK);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c.conn.ErrCode.load(), -1);
}

TEST_F(Frames4xx, IdAndPasswordCheckAndSet) {
  com::Bstr user = com::BstrFromUtf8("admin"), pwd = com::BstrFromUtf8("abcd");
  LONG r = 0;
  EXPECT_EQ(c.chkQ4xxIDPWD(user.get(), pwd.get(), &r), S_OK);
  EXPECT_EQ(r, -1);
  // User and password are joined by the bytes 55 AA. The literal is split because a, b, c and d
  // are hex digits and would otherwise be read as part of the \xAA escape.
  EXPECT_EQ(LastFrame(), Frame(45, {{20, std::string("admin\x55\xAA"
                                                     "abcd")}}));

  sim.SetFrameFault(camsim::FrameFault::kNoAnswer);  // -1 whatever the answer
  r = 0;
  c.chkQ4xxIDPWD(user.get(), pwd.get(), &r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(c.conn.ErrCode.load(), -1);
  sim.SetFrameFault(camsim::FrameFault::kNone);

  com::Bstr new_user = com::BstrFromUtf8("operator"), new_pwd = com::BstrFromUtf8("s3cret");
  EXPECT_EQ(c.SetQ4xxIDPWD(new_user.get(), new_pwd.get(), &r), S_OK);
  EXPECT_EQ(r, -1);
  // The set command uses fixed places instead of a separator: the user at 20 and the password 64
  // bytes later at 84.
  EXPECT_EQ(LastFrame(), Frame(46, {{20, "operator"}, {84, "s3cret"}}));
  EXPECT_EQ(sim.settings().user_id, "operator");
  EXPECT_EQ(sim.settings().user_password, "s3cret");

  size_t before = sim.frame_requests().size();
  EXPECT_EQ(c.chkQ4xxIDPWD(nullptr, pwd.get(), &r), E_INVALIDARG);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c.SetQ4xxIDPWD(nullptr, pwd.get(), &r), E_INVALIDARG);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(sim.frame_requests().size(), before);

  c.f4xx.Qrb4xxIPort = testsupport::UnusedPort();
  // A null password is accepted where a null user is refused. Even without a connection the result
  // is -1, so ErrCode 12 is what reveals the failure.
  c.chkQ4xxIDPWD(user.get(), nullptr, &r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(c.conn.ErrCode.load(), 12);
}

TEST_F(Frames4xx, FailedExchangesGiveErrorAndTheirCode) {
  // Once connected, a bad or missing answer yields the text "ERROR" with ErrCode -1; code 12 is
  // left for a failed connection. The split answer is no failure: its pieces are put together and
  // the value comes back whole.
  struct Case {
    const char* what;
    camsim::FrameFault fault;
    std::string value;
  } cases[] = {
      {"wrong signature", camsim::FrameFault::kWrongSignature, "ERROR"},
      {"wrong marker", camsim::FrameFault::kWrongMarker, "ERROR"},
      {"short frame", camsim::FrameFault::kShortFrame, "ERROR"},
      {"closed unanswered", camsim::FrameFault::kNoAnswer, "ERROR"},
      {"length beyond the frame", camsim::FrameFault::kOversizeLength, "ERROR"},
      {"answer in pieces", camsim::FrameFault::kSplit, "1.02b"},
  };
  for (const auto& k : cases) {
    sim.SetFrameFault(k.fault);
    c.conn.ErrCode = 77;
    EXPECT_EQ(Get(1), k.value) << k.what;
    EXPECT_EQ(c.conn.ErrCode.load(), -1) << k.what;
  }
  c.f4xx.Qrb4xxIPort = testsupport::UnusedPort();
  EXPECT_EQ(Get(1), "ERROR");
  EXPECT_EQ(c.conn.ErrCode.load(), 12);
}

TEST_F(Frames4xx, DeviceInformationFailureLeavesTheSessionAlone) {
  c.put_FoundIndex(-1);
  // A known fill lets one sampled byte show whether the failed query touched the current device.
  c.conn.m_byCurrentDevice.fill(0x33);
  sim.SetFrameFault(camsim::FrameFault::kShortFrame);
  EXPECT_EQ(Get(83), "ERROR");
  EXPECT_EQ(c.conn.m_byCurrentDevice[70], 0x33);
  LONG v = 9;
  c.get_Wireless_Support(&v);
  EXPECT_EQ(v, 0);
}

TEST_F(Frames4xx, WithTheProxyFlagTheFramesGoToTheProxy) {
  c.conn.ProxyFlag = 1;
  c.conn.ProxyServer.set("127.0.0.1");
  c.conn.ProxyPort = sim.frame_port();
  // The camera's own port is dead here, so the value can arrive only by way of the proxy address.
  // The frame is the same as without a proxy.
  c.f4xx.Qrb4xxIPort = testsupport::UnusedPort();
  EXPECT_EQ(Get(1), "1.02b");
  EXPECT_EQ(LastFrame(), Frame(1, {}));
}

// A peer that takes the request and never answers holds the caller only
// for the answer wait, not for ever.
TEST(Frames4xxWait, APeerThatStaysSilentEndsAtTheAnswerWait) {
  // The first script stays silent. The second sends the 10 signature bytes and, 150 ms later, 3
  // more, so 13 bytes of an unfinished frame must also end as no valid answer.
  testsupport::ScriptedPeer peer(
      {testsupport::Script().Read(128).StayOpen(),
       testsupport::Script().Read(128).Send("Quillorand").Wait(150).Send("xyz").StayOpen()});
  transport::Target t;
  t.host = "127.0.0.1";
  t.port = peer.port();
  t.connect_timeout_s = 1;
  for (int i = 0; i < 2; ++i) {
    auto start = std::chrono::steady_clock::now();
    auto a = family4xx::ExchangeFrame(t, family4xx::QueryFrame(1), 300);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(a.outcome, family4xx::FrameOutcome::kNoValidAnswer);
    // The lower bound lies 50 ms under the 300 ms wait, and the upper one leaves ample room for a
    // slow machine.
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_LT(took, std::chrono::milliseconds(3000));
  }
  EXPECT_EQ(peer.Received(0), Frame(1, {}));
}

TEST_F(Frames4xx, PortProperties) {
  // SetUp has already changed Qrb4xxIPort on c, so the defaults have to be read from an untouched
  // control.
  CGif89a3 fresh;
  LONG v = 0;
  fresh.get_Qrb4xxIPort(&v);
  EXPECT_EQ(v, 5100);
  fresh.get_Qrb4xxCPort(&v);
  EXPECT_EQ(v, 5000);
  fresh.get_Qrb4xxSPort(&v);
  EXPECT_EQ(v, 5001);
  fresh.put_Qrb4xxSPort(-4);  // stored unchecked
  fresh.get_Qrb4xxSPort(&v);
  EXPECT_EQ(v, -4);
  EXPECT_EQ(fresh.get_Qrb4xxCPort(nullptr), E_POINTER);
  EXPECT_EQ(fresh.GetQ4xxValue(1, nullptr), E_POINTER);
}

}  // namespace
