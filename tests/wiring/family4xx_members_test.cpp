// The second family's members against the simulated 4XX camera on
// 127.0.0.1: its command frames and its web forms. Each row checks what the
// camera holds afterwards besides the session fields the call changed.
#include <functional>

#include "camsim/family4xx_camera.h"
#include "wiring/member_wiring.h"

namespace wiring {
namespace {

using control::Kind;

// The frame login and the web login differ, and so do the three ports, so a member that uses the
// wrong one gives a visible result. Qrb4XXLogin with webuser and framepw must answer 0, and
// swapped ports would break the 6010, 6011, 6012 row.
camsim::Family4xxSettings Settings() {
  camsim::Family4xxSettings s;
  s.device_name = "wired-4xx";
  s.user_id = "frameid";
  s.user_password = "framepw";
  s.web_user = "webuser";
  s.web_password = "webpw";
  s.av_control_port = 6010;
  s.av_stream_port = 6011;
  s.ip_viewer_port = 6012;
  s.location = "wired lobby";
  // Key 7 is left out on purpose of the set row: finding "seven" there afterwards can only come
  // from the call.
  s.values = {{1, "1.02b"}, {2, "two"}};
  return s;
}

// A command frame that the camera answered.
const std::vector<std::pair<std::string, std::string>> kAnswered = {{"conn.ErrCode", "-1"}};

// The check runs after the call and sees the camera's own state; a row without one gets a check
// that does nothing.
struct Family4xxRow {
  Row row;
  std::function<void(const camsim::Family4xxCamera&)> check = [](const camsim::Family4xxCamera&) {};
};

const std::vector<Family4xxRow>& Rows() {
  static const std::vector<Family4xxRow> rows = {
      {{"GetQ4xxValue", Kind::kMethod, {Long(2)}, kAnswered, {"two"}}},
      {{"GetQ4xxValue", Kind::kMethod, {Long(1)}, kAnswered, {"1.02b"}}},
      {{"SetQ4xxValue", Kind::kMethod, {Long(7), Text("seven"), Long(5)}, kAnswered, {"-1"}},
       [](const camsim::Family4xxCamera& cam) { EXPECT_EQ(cam.settings().values.at(7), "seven"); }},
      {{"chkQ4xxIDPWD", Kind::kMethod, {Text("checkid"), Text("checkpw")}, kAnswered, {"-1"}},
       [](const camsim::Family4xxCamera& cam) {
         const auto frames = cam.frame_requests();
         ASSERT_EQ(frames.size(), 1u);
         // The literal is split because a hex escape takes in every hex digit that follows: joined
         // up, the c of checkpw would become part of \xAA.
         EXPECT_NE(frames[0].bytes.find("checkid\x55\xAA"
                                        "checkpw"),
                   std::string::npos);
       }},
      {{"SetQ4xxIDPWD", Kind::kMethod, {Text("newid"), Text("newpw")}, kAnswered, {"-1"}},
       [](const camsim::Family4xxCamera& cam) {
         EXPECT_EQ(cam.settings().user_id, "newid");
         EXPECT_EQ(cam.settings().user_password, "newpw");
       }},
      {{"Qrb4XXLogin", Kind::kMethod, {Text("webuser"), Text("webpw")}, {}, {"-1"}}},
      {{"Qrb4XXLogin", Kind::kMethod, {Text("webuser"), Text("framepw")}, {}, {"0"}}},
      {{"ProbeCameraQrb4XX", Kind::kMethod, {}, {}, {"-1"}}},
      {{"GetQrb4xxPort",
        Kind::kMethod,
        {},
        {{"f4xx.Qrb4xxCPort", "6010"}, {"f4xx.Qrb4xxSPort", "6011"}, {"f4xx.Qrb4xxIPort", "6012"}},
        {"-1"}}},
      {{"GetQrx4XXHName", Kind::kMethod, {}, {{"f4xx.m_sQrb4XXHName", "wired lobby"}}, {"-1"}}},
      {{"Qrb4XXAudioON", Kind::kMethod, {Text("webpw")}, {}, {"-1"}},
       [](const camsim::Family4xxCamera& cam) { EXPECT_TRUE(cam.settings().audio_on); }},
  };
  return rows;
}

TEST(Family4xxWiring, EachReachesItsOwnFrameOrForm) {
  for (const Family4xxRow& r : Rows()) {
    camsim::Family4xxCamera camera;
    camera.SetSettings(Settings());
    CGif89a3 c;
    // The sentinels must come first, since they fill the connection fields too: ProxyFlag would
    // stay at 108 and Timeout at 106 without the lines below.
    SetSentinels(c);
    c.conn.m_sHostName.set("127.0.0.1");
    c.conn.RemotePort = camera.web_port();
    c.conn.ProxyFlag = 0;
    c.conn.Timeout = 2;
    c.conn.m_lConnectTimeout = 2;
    c.f4xx.Qrb4xxIPort = camera.frame_port();
    // The row's starting snapshot is taken in here, so the connection values set above do not
    // count as changes.
    ExpectRow(c, r.row);
    SCOPED_TRACE(r.row.member);
    r.check(camera);
  }
}

}  // namespace

std::vector<MemberRef> Family4xxTableMembers() {
  std::vector<MemberRef> out;
  // A member with two rows, such as Qrb4XXLogin, is listed twice.
  for (const Family4xxRow& r : Rows()) out.push_back({r.row.member, r.row.kind});
  return out;
}

}  // namespace wiring
