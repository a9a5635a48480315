// The cameras through the web host: their state, stills, members and the
// secrets they keep, against simulated cameras on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "codec/base64.h"
#include "control/dispatch.h"
#include "platform/image/jpeg.h"
#include "serve/tests/camera_fixture.h"
#include "serve/tests/log_capture.h"

namespace servetest {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Each test gets its own host, cameras and log. Members are destroyed in reverse order, so the log
// capture also outlives the cameras and the host.
class CamerasTest : public ::testing::Test {
 protected:
  Reply Call(const std::string& method, const std::string& target, const std::string& body = "") {
    return cams_.Call(method, target, body);
  }
  json Member(const std::string& method, const std::string& cam, const std::string& name,
              const std::string& body = "") {
    return cams_.Member(method, cam, name, body);
  }
  LogCapture log_;  // before the cameras: it sees them start
  CamerasFixture cams_;
};

TEST_F(CamerasTest, ListsBothCamerasPlayingWithTheirMode) {
  Reply r = Call("GET", "/api/cameras");
  ASSERT_EQ(r.status, 200);
  json list = json::parse(r.body);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], "door");
  // The value runs against its name: 1 is the camera reached over HTTP, and 0 is the yard, which
  // is in TCP mode.
  EXPECT_EQ(list[0]["tcp_mode"], 1);
  EXPECT_EQ(list[1]["id"], "yard");
  EXPECT_EQ(list[1]["tcp_mode"], 0);
  for (const json& c : list) {
    EXPECT_EQ(c["state"], "playing") << c.dump();
    EXPECT_GT(c["pictures"].get<int>(), 0);
  }
  EXPECT_EQ(Call("GET", "/api/cameras/nope").status, 404);
}

TEST_F(CamerasTest, StillsAreTheCamerasBytesOrTheDisplayedPicture) {
  for (const char* cam : {"door", "yard"}) {
    Reply raw = Call("GET", std::string("/api/cameras/") + cam + "/frame.jpeg?raw=1");
    ASSERT_EQ(raw.status, 200) << cam << ": " << raw.body;
    EXPECT_EQ(raw.header("content-type"), "image/jpeg");
    bool one_of_the_cameras = false;
    // Which picture is current depends on timing, so the still is compared with each frame of the
    // shared source. Equality of the whole body shows that the host passed the bytes on without
    // encoding them again.
    for (size_t i = 0; i < cams_.frames()->count(); ++i)
      one_of_the_cameras |= raw.body == cams_.frames()->Frame(i);
    EXPECT_TRUE(one_of_the_cameras) << cam << ": the raw still is not a picture the camera sent";
  }
  // Rotated a quarter turn, the displayed picture stands upright: 240 x 320.
  Member("PUT", "door", "RotateAngle", R"({"value": 90})");
  image::JpegInfo info;
  // Stops at the first still 240 wide. If none of the 20 is turned, info keeps the size of the
  // last one and the checks after the loop fail with it.
  for (int i = 0; i < 20; ++i) {  // the pictures already under way are not turned yet
    Reply shown = Call("GET", "/api/cameras/door/frame.jpeg");
    ASSERT_EQ(shown.status, 200) << shown.body;
    ASSERT_EQ(
        image::ReadJpegInfo(reinterpret_cast<const uint8_t*>(shown.body.data()), shown.body.size(), &info),
        image::Status::kOk);
    if (info.width == 240) break;
  }
  EXPECT_EQ(info.width, 240);
  EXPECT_EQ(info.height, 320);
}

TEST_F(CamerasTest, MembersAnswerAsTheShellDoesAndReachTheCamera) {
  // Compares the whole object, so an extra key or a missing empty out would fail too.
  EXPECT_EQ(Member("GET", "door", "TCPMode"),
            json::parse(R"({"member": "TCPMode", "hr": 0, "retval": 1, "out": {}})"));
  // Output 1 switched through the member reaches the camera, and reads back.
  Member("PUT", "door", "IOOut1", R"({"value": 1})");
  // Read from the simulated camera itself, not through the host, so a value merely remembered by
  // the host would not pass.
  EXPECT_EQ(cams_.door_state().Io().out1, 1);
  json rt = Member("POST", "door", "GetRealTimeData");
  EXPECT_EQ(rt["retval"], -1) << rt.dump();
  EXPECT_EQ(Member("GET", "door", "IOOut1")["retval"], 1);
  json t = Member("POST", "door", "GetTime");
  // GetTime hands back its results through output parameters, which the answer collects under out,
  // seven of them.
  EXPECT_EQ(t["out"].size(), 7u) << t.dump();
  json cv = Member("POST", "door", "GetConfigValue", R"({"args": ["ImageResolution"]})");
  EXPECT_EQ(cv["member"], "GetConfigValue");

  // The status tells the kinds of mistake apart: 404 for an unknown member or camera, 405 for a
  // known member called with the wrong method, and 400 for a body or arguments that do not parse
  // or do not fit. The last row is well-formed JSON, but an absolute path is refused as a
  // recording name; the recording test shows that a relative one is taken.
  struct {
    const char* method;
    const char* target;
    const char* body;
    int status;
  } bad[] = {
      {"GET", "/api/cameras/door/members/NoSuch", "", 404},
      {"GET", "/api/cameras/nope/members/TCPMode", "", 404},
      {"GET", "/api/cameras/door/members/Play", "", 405},
      {"PUT", "/api/cameras/door/members/IOOut1", "{\"value\": ", 400},
      {"PUT", "/api/cameras/door/members/IOOut1", "[1]", 400},
      {"POST", "/api/cameras/door/members/SetTime", "{\"args\": [1]}", 400},
      {"PUT", "/api/cameras/door/members/IOOut1", "{\"value\": \"on\"}", 400},
      {"GET", "/api/cameras/door/members/Attachments?args=[0", "", 400},
      {"PUT", "/api/cameras/door/members/AVIFileName", "{\"value\": \"/tmp/x.avi\"}", 400},
  };
  for (auto& b : bad) {
    Reply r = Call(b.method, b.target, b.body);
    EXPECT_EQ(r.status, b.status) << b.method << " " << b.target << " " << b.body << ": " << r.body;
    // An error body that is not JSON parses to a discarded value, for which contains is false, so
    // it fails the check without throwing.
    EXPECT_TRUE(json::parse(r.body, nullptr, false).contains("error")) << r.body;
  }
  EXPECT_EQ(Call("GET", "/api/cameras/door/members/Play").header("allow"), "POST");
}

TEST_F(CamerasTest, NoAnswerCarriesACameraOrWebPassword) {
  Member("POST", "door", "GetRealTimeData");  // caches the credential in DeviceSerialNo
  // The user:password pair as HTTP Basic authentication sends it. Searching for the plain password
  // alone would miss this form.
  const std::string credential = codec::Base64Encode(std::string("admin:") + kCameraPassword);
  // Every text property of both controls, as an API client may read them (those
  // are read from the session alone; none sends anything).
  for (const char* cam : {"door", "yard"}) {
    // Walks the member table instead of a fixed list, so a text property added to the table is
    // covered without a change here. Members that need inputs are skipped, since the request
    // passes none.
    for (const control::Member& m : control::MemberTable()) {
      if (m.kind != control::Kind::kGet || control::InCount(m) != 0 ||
          m.params[0].type != control::ParamType::kBstr)
        continue;
      Reply r = Call("GET", std::string("/api/cameras/") + cam + "/members/" + m.name);
      EXPECT_EQ(r.status, 200) << m.name;
      for (const std::string& secret : {std::string(kCameraPassword), std::string(kWebPassword), credential})
        EXPECT_EQ(r.body.find(secret), std::string::npos) << m.name << ": " << r.body;
    }
  }
  Member("POST", "door", "GetConfig");  // the users come with the configuration block
  Member("POST", "door", "GetUserCount");
  // Index 0 is admin, the one user the simulated camera starts with. The name may be shown, but
  // the password must come back as the mask.
  json user = Member("POST", "door", "GetUser", R"({"args": [0]})");
  EXPECT_EQ(user["out"]["psPassword"], "********") << user.dump();
  json admin_pw = Member("POST", "door", "GetConfigValueBSTR", R"({"args": ["SysAdminPassword"]})");
  EXPECT_EQ(admin_pw["retval"], "********") << admin_pw.dump();
  for (const char* target : {"/api/cameras", "/api/cameras/door", "/metrics"})
    EXPECT_EQ(Call("GET", target).body.find(kCameraPassword), std::string::npos) << target;
  // Nor does the log, which saw the logins, every request and the puts of secrets.
  Fetch(cams_.port(), "POST", "/api/login", {{"Content-Type", "application/json"}},
        std::string("{\"user\": \"admin\", \"password\": \"") + kWebPassword + "\"}");
  // A refused login: the wrong password is the right one plus an x, so a log line that printed it
  // in plain text would still contain the secret searched for below.
  Fetch(cams_.port(), "GET", "/api/me",
        {{"Authorization", BasicAuth(kWebUser, std::string(kWebPassword) + "x")}});
  // Here the secret is the value being set, and in the next call it is an argument, so both ways a
  // request body can carry one are tried.
  Member("PUT", "yard", "SendMailPWD", std::string("{\"value\": \"") + kCameraPassword + "\"}");
  Member("POST", "door", "CheckPassword",
         std::string("{\"args\": [\"admin\", \"") + kCameraPassword + "\"]}");
  std::string log = log_.text();
  // Shows that the capture did record these requests. Without it an empty log would pass the
  // searches that follow.
  EXPECT_NE(log.find("GET /api/cameras/door/members/Password"), std::string::npos) << "requests are logged";
  for (const std::string& secret : {std::string(kCameraPassword), std::string(kWebPassword), credential})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in the log:\n" << log;
}

TEST_F(CamerasTest, RecordingsLandInTheCamerasDataFolder) {
  // The folder is named after the camera's id, below the host's data directory.
  const auto folder = cams_.host().app().config().server.data_dir / "door";
  // Through the page's record button.
  Reply start = Call("POST", "/api/cameras/door/recording/start");
  ASSERT_EQ(start.status, 200) << start.body;
  EXPECT_TRUE(json::parse(Call("GET", "/api/cameras/door").body)["recording"]["active"]);
  // Time for some pictures to arrive: at the fixture's default of 15 a second, 800 ms is about 12.
  std::this_thread::sleep_for(800ms);
  json stopped = json::parse(Call("POST", "/api/cameras/door/recording/stop").body);
  EXPECT_FALSE(json::parse(Call("GET", "/api/cameras/door").body)["recording"]["active"]);
  // The answer to stop gives a name relative to the recordings folder, so it is joined to the path
  // here.
  auto file = folder / "recordings" / stopped["file"].get<std::string>();
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  EXPECT_GT(stopped["frames"].get<int>(), 0) << stopped.dump();
  // Through the members, with a name of the caller's below the same folder.
  Member("PUT", "door", "AVIFileName", R"({"value": "clips/door.avi"})");
  // Reading the property back gives the full path: the relative name has been resolved against the
  // camera's folder.
  EXPECT_EQ(Member("GET", "door", "AVIFileName")["retval"], (folder / "clips" / "door.avi").string());
  Member("POST", "door", "StartRecording");
  std::this_thread::sleep_for(800ms);
  Member("POST", "door", "StopRecording");
  // The file is awaited for up to 5 seconds, 50 rounds of 100 ms, so the test does not depend on
  // it being there the moment StopRecording answers.
  for (int i = 0; i < 50 && !std::filesystem::exists(folder / "clips" / "door.avi"); ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(std::filesystem::exists(folder / "clips" / "door.avi"));
}

TEST_F(CamerasTest, MetricsArePrometheusTextPerCamera) {
  Call("GET", "/api/cameras/door/frame.jpeg?raw=1");
  Reply r = Call("GET", "/metrics");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.header("content-type"), "text/plain; version=0.0.4; charset=utf-8");
  // The space after the name in the search keeps a family from matching a longer name that begins
  // the same way.
  for (const char* family : {"tavik_pictures_total", "tavik_bytes_total", "tavik_reconnects_total",
                             "tavik_motion_events_total", "tavik_viewers", "tavik_viewer_latency_seconds"})
    EXPECT_NE(r.body.find(std::string("# TYPE ") + family + " "), std::string::npos) << family;
  // Every sample line is NAME{LABELS} VALUE, and the cameras count their pictures.
  std::istringstream lines(r.body);
  std::string line;
  // Stays at -1 if no sample for the door turns up, which fails the check after the loop just as a
  // count of 0 does.
  double door_pictures = -1;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Searching from the end finds the space before the value even if a label contains one. From a
    // line ending in "} 42" the value read is 42; text that does not start with a number makes
    // stod throw, which fails the test.
    size_t space = line.rfind(' ');
    ASSERT_NE(space, std::string::npos) << line;
    double v = std::stod(line.substr(space + 1));
    // rfind with position 0 can match at the start of the line alone, so this is a prefix test.
    if (line.rfind("tavik_pictures_total{camera=\"door\"}", 0) == 0) door_pictures = v;
  }
  EXPECT_GT(door_pictures, 0);
  EXPECT_NE(r.body.find("tavik_camera_up{camera=\"yard\"} 1"), std::string::npos);
}

}  // namespace
}  // namespace servetest
