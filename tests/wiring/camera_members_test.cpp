// Members that talk to an HTTP-mode camera, against the simulated camera on
// 127.0.0.1: each row checks what the camera was asked to do (its state
// afterwards, or the request it received) besides the session fields the
// call changed.
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "camsim/camera_state.h"
#include "config_test_fixture.h"
#include "wiring/member_wiring.h"

namespace wiring {
namespace {

using control::Kind;

camsim::CameraState::Options CameraOptions() {
  camsim::CameraState::Options o;
  o.users = {{"admin", "admin", 1}, {"ann", "pw1", 2}};
  o.set_clock = true;
  o.clock = {2011, 9, 17, 13, 23, 7};
  o.identity.name = "wired";
  return o;
}

// Stands for the camera's HTTP port in a row: as a LONG argument, and as
// "{port}" in a text argument or an expected text.
constexpr int32_t kCameraPort = -70000;

std::string WithPort(std::string text, uint16_t port) {
  for (size_t at; (at = text.find("{port}")) != std::string::npos;) text.replace(at, 6, std::to_string(port));
  return text;
}

// The row with the camera's port in place of its stand-ins.
Row ForCamera(Row row, uint16_t port) {
  for (auto& a : row.args) {
    if (a.get().vt == VT_I4 && a.get().lVal == kCameraPort) a = Long(port);
    if (a.get().vt == VT_BSTR && a.get().bstrVal) a = Text(WithPort(ValueText(a.get()), port));
  }
  for (auto& [field, value] : row.changes) value = WithPort(value, port);
  for (auto& out : row.outs) out = WithPort(out, port);
  return row;
}

// What a row's check sees: the camera, what it received, and the session.
struct Seen {
  camsim::CameraState& state;
  std::vector<std::string> targets;  // "METHOD /path?query" of every HTTP request, in order
  std::vector<uint16_t> datagrams;   // command of every datagram, in order
  CGif89a3& c;
};

// What an HTTP camera's state line sets: its clock (the seconds run) and its
// outputs and alarm switches (it carries no inputs).
std::vector<std::pair<std::string, std::string>> ClockAndIo(camsim::IoState io) {
  return {{"clock_io.Second", "*"},
          {"clock_io.Minute", "23"},
          {"clock_io.Hour", "13"},
          {"clock_io.Date", "17"},
          {"clock_io.Month", "9"},
          {"clock_io.Day", "17"},
          {"clock_io.Year", "2011"},
          {"clock_io.TimeString", "*"},
          {"clock_io.IOOut1", std::to_string(io.out1)},
          {"clock_io.IOOut2", std::to_string(io.out2)},
          {"clock_io.ImageUpload", std::to_string(io.upload)},
          {"clock_io.EmailImage", std::to_string(io.email)}};
}
constexpr camsim::IoState kIo{1, 0, 0, 1, 0, 1};  // the camera's I/O before each row

struct CameraRow {
  Row row;
  std::function<void(const Seen&)> check = [](const Seen&) {};
  std::function<void(CGif89a3&)> setup = [](CGif89a3&) {};  // after the sentinels, before the call
};

// The session's switches as the camera has them (a switch sends them all).
void SwitchesAsTheCamera(CGif89a3& c) {
  c.clock_io.IOOut1 = kIo.out1;
  c.clock_io.IOOut2 = kIo.out2;
  c.clock_io.ImageUpload = kIo.upload;
  c.clock_io.EmailImage = kIo.email;
}

class CameraWiring : public configtest::SimCameraTest {
 protected:
  void SetUp() override {
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
  }
  // A new camera, and the sentinel state aimed at it in HTTP mode.
  void Prepare(CGif89a3& c) {
    StartCamera(CameraOptions());
    SetSentinels(c);
    Aim(c, 1);
    c.conn.Timeout = 2;
    c.conn.m_lConnectTimeout = 2;
    c.conn.m_nDatagramTimeout = 1;
    c.cred.DeviceSerialNo.set("");  // no cached credential: the user name and password go
    c.cred.AuthType = 0;
    state_->SetIo(kIo);
  }
  void Run(const std::vector<CameraRow>& rows) {
    for (const CameraRow& r : rows) {
      CGif89a3 c;
      Prepare(c);
      r.setup(c);
      // A camera request caches the Base64 credential it sent.
      Row row = ForCamera(r.row, http_->port());
      bool names_credential = false;
      for (const auto& [field, value] : row.changes) names_credential |= field == "cred.DeviceSerialNo";
      if (!names_credential)
        row.changes.push_back({"cred.DeviceSerialNo", "YWRtaW46YWRtaW4="});  // admin:admin
      ExpectRow(c, row);
      Seen seen{*state_, {}, {}, c};
      for (const auto& q : http_->requests()) seen.targets.push_back(q.method + " " + q.target);
      for (const auto& d : dgram_->Received()) seen.datagrams.push_back(d.command);
      SCOPED_TRACE(r.row.member);
      r.check(seen);
    }
  }
};

// The switch values with the camera's inputs.
camsim::IoState With(int out1, int out2, int upload, int email) { return {1, 0, out1, out2, upload, email}; }
std::function<void(const Seen&)> IoIs(camsim::IoState io) {
  return [io](const Seen& s) { EXPECT_EQ(s.state.Io(), io); };
}

// The text of a field of m_byCurrentDevice's device record, at its offset
// in the camera's own record.
std::string CurrentDeviceText(const CGif89a3& c, size_t at) {
  return std::string(reinterpret_cast<const char*>(&c.conn.m_byCurrentDevice[18 + at]));
}

const std::vector<CameraRow>& DeviceCommandsRows() {
  static const std::vector<CameraRow> rows = {
      {{"Reset", Kind::kMethod, {}, {}, {"-1"}},
       [](const Seen& s) { EXPECT_EQ(s.state.ResetGeneration(), 1u); }},
      {{"FactoryReset", Kind::kMethod, {}, {}, {"-1"}},
       [](const Seen& s) { EXPECT_EQ(s.state.FactoryResetCount(), 1u); }},
      {{"RequestDownload", Kind::kMethod, {}, {{"cred.DeviceSerialNo", ""}}, {"-1"}},
       [](const Seen& s) {
         EXPECT_EQ(s.datagrams, std::vector<uint16_t>{6});
       }},  // by datagram, no credential
      {{"SetImageConfig",
        Kind::kMethod,
        {Short(1), Short(2), Short(3), Short(4), Short(5), Short(6), Short(7)},
        {},
        {"-1"}},
       [](const Seen& s) {
         EXPECT_EQ(s.state.Image(), (camsim::ImageSettings{1, 2, 3, 4, 5, 6, 7}));
       }},
      {{"SetTime",
        Kind::kMethod,
        {Short(1), Short(2), Short(3), Short(4), Short(5), Short(0), Short(2006)},
        {},
        {"-1"}},
       [](const Seen& s) {
         camsim::DateTime t = s.state.Now();
         EXPECT_EQ(t.year * 10000 + t.month * 100 + t.date, 20060504);
         EXPECT_EQ(t.hour * 100 + t.minute, 302);
         EXPECT_GE(t.second, 1);  // the camera's clock runs on from the time set
         EXPECT_LE(t.second, 5);
       }},
      {{"GetTime", Kind::kMethod, {}, {}, {"*", "23", "13", "17", "9", "*", "2011", "-1"}}},
      {{"IsRequireAuthentication", Kind::kGet, {}, {}, {"2"}}},
      {{"CheckPassword",
        Kind::kMethod,
        {Text("ann"), Text("pw1")},
        {{"cred.UserName", "ann"}, {"cred.Password", "pw1"}, {"cred.DeviceSerialNo", "YW5uOnB3MQ=="}},
        {"3"}}},
      {{"CheckPassword",
        Kind::kMethod,
        {Text("ann"), Text("bad")},
        {{"cred.UserName", "ann"},
         {"cred.Password", "bad"},
         {"cred.DeviceSerialNo", "YW5uOmJhZA=="},
         {"conn.ErrCode", "15"}},
        {"0"}}},
  };
  return rows;
}

const std::vector<CameraRow>& RealTimeDataAndSwitchesRows() {
  static const std::vector<CameraRow> rows = {
      {{"GetRealTimeData", Kind::kMethod, {}, ClockAndIo(kIo), {"-1"}}, IoIs(kIo)},
      {{"IOOut1", Kind::kPut, {Long(1)}, ClockAndIo(With(1, 1, 0, 1))},
       IoIs(With(1, 1, 0, 1)),
       SwitchesAsTheCamera},
      {{"IOOut2", Kind::kPut, {Long(0)}, ClockAndIo(With(0, 0, 0, 1))},
       IoIs(With(0, 0, 0, 1)),
       SwitchesAsTheCamera},
      {{"ImageUpload", Kind::kPut, {Long(1)}, ClockAndIo(With(0, 1, 1, 1))},
       IoIs(With(0, 1, 1, 1)),
       SwitchesAsTheCamera},
      {{"EmailImage", Kind::kPut, {Long(0)}, ClockAndIo(With(0, 1, 0, 0))},
       IoIs(With(0, 1, 0, 0)),
       SwitchesAsTheCamera},
      {{"SetImageUpload", Kind::kMethod, {Long(1)}, {{"clock_io.ImageUpload", "1"}}, {"-1"}},
       IoIs(With(0, 1, 1, 1)),
       SwitchesAsTheCamera},
      {{"SetEmailImage", Kind::kMethod, {Long(0)}, {{"clock_io.EmailImage", "0"}}, {"-1"}},
       IoIs(With(0, 1, 0, 0)),
       SwitchesAsTheCamera},
  };
  return rows;
}

const std::vector<CameraRow>& TargetProbeAndConfigurationRows() {
  static const std::vector<CameraRow> rows = {
      {{"ProbeCamera", Kind::kMethod, {}, {}, {"-1"}},
       [](const Seen& s) { EXPECT_EQ(CurrentDeviceText(s.c, camsim::devrec::kName), "wired"); }},
      {{"RemoteHost",
        Kind::kPut,
        {Text("127.0.0.1:{port}")},
        {{"conn.RemoteHost", "127.0.0.1:{port}"},
         {"conn.m_sHostName", "127.0.0.1"},
         {"conn.RemotePort", "{port}"},
         {"conn.m_bPortInHost", "1"},
         {"conn.TCPMode", "1"}}}},
      {{"RemoteWeb",
        Kind::kPut,
        {Long(kCameraPort)},
        {{"conn.RemoteWeb", "{port}"}, {"conn.RemotePort", "{port}"}, {"conn.TCPMode", "1"}}}},
      {{"GetConfig", Kind::kMethod, {}, {}, {"-1"}},
       [](const Seen& s) {
         const std::vector<uint8_t> block = s.state.ConfigBlock();
         EXPECT_TRUE(std::equal(s.c.config.m_byConfig.begin(), s.c.config.m_byConfig.end(), block.begin()));
       }},
      {{"SetConfig", Kind::kMethod, {Long(0), Long(0)}, {}, {"-1"}},
       [](const Seen& s) { EXPECT_EQ(s.state.GetIdentity().name, "renamed"); },
       [](CGif89a3& c) {
         LONG r = 0;
         c.GetConfig(&r);
         c.SetConfigValue(com::Bstr(u"SysName").get(), Text("renamed").get());
       }},
  };
  return rows;
}

TEST_F(CameraWiring, DeviceCommands) { Run(DeviceCommandsRows()); }
TEST_F(CameraWiring, RealTimeDataAndSwitches) { Run(RealTimeDataAndSwitchesRows()); }
TEST_F(CameraWiring, TargetProbeAndConfiguration) { Run(TargetProbeAndConfigurationRows()); }

}  // namespace

std::vector<MemberRef> CameraTableMembers() {
  std::vector<MemberRef> out;
  for (const auto* rows :
       {&DeviceCommandsRows(), &RealTimeDataAndSwitchesRows(), &TargetProbeAndConfigurationRows()})
    for (const CameraRow& r : *rows) out.push_back({r.row.member, r.row.kind});
  return out;
}

}  // namespace wiring
