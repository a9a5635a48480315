// The cameras through the web host: their state, stills, members and events,
// against simulated cameras on loopback.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "codec/base64.h"
#include "control/dispatch.h"
#include "platform/image/jpeg.h"
#include "serve/log/log.h"
#include "serve/tests/camera_fixture.h"

namespace servetest {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Everything the host logs during a test, at the most talkative level.
class LogCapture {
 public:
  LogCapture() : file_(std::tmpfile()) {
    serve::log::SetSink(file_);
    serve::log::SetLevel(serve::log::Level::kDebug);
  }
  ~LogCapture() {
    serve::log::SetSink(nullptr);
    serve::log::SetLevel(serve::log::Level::kInfo);
    std::fclose(file_);
  }
  std::string text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
    return out;
  }

 private:
  std::FILE* file_;
};

class CamerasTest : public ::testing::Test {
 protected:
  Reply Call(const std::string& method, const std::string& target, const std::string& body = "") {
    return Fetch(cams_.port(), method, target,
                 {{"Authorization", cams_.basic()}, {"Content-Type", "application/json"}}, body);
  }
  json Member(const std::string& method, const std::string& cam, const std::string& name,
              const std::string& body = "") {
    Reply r = Call(method, "/api/cameras/" + cam + "/members/" + name, body);
    EXPECT_EQ(r.status, 200) << method << " " << name << ": " << r.body;
    return json::parse(r.body, nullptr, false);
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
    for (size_t i = 0; i < cams_.frames()->count(); ++i)
      one_of_the_cameras |= raw.body == cams_.frames()->Frame(i);
    EXPECT_TRUE(one_of_the_cameras) << cam << ": the raw still is not a picture the camera sent";
  }
  // Rotated a quarter turn, the displayed picture stands upright: 240 x 320.
  Member("PUT", "door", "RotateAngle", R"({"value": 90})");
  image::JpegInfo info;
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
  EXPECT_EQ(Member("GET", "door", "TCPMode"),
            json::parse(R"({"member": "TCPMode", "hr": 0, "retval": 1, "out": {}})"));
  // Output 1 switched through the member reaches the camera, and reads back.
  Member("PUT", "door", "IOOut1", R"({"value": 1})");
  EXPECT_EQ(cams_.door_state().Io().out1, 1);
  json rt = Member("POST", "door", "GetRealTimeData");
  EXPECT_EQ(rt["retval"], -1) << rt.dump();
  EXPECT_EQ(Member("GET", "door", "IOOut1")["retval"], 1);
  json t = Member("POST", "door", "GetTime");
  EXPECT_EQ(t["out"].size(), 7u) << t.dump();
  json cv = Member("POST", "door", "GetConfigValue", R"({"args": ["ImageResolution"]})");
  EXPECT_EQ(cv["member"], "GetConfigValue");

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
    EXPECT_TRUE(json::parse(r.body, nullptr, false).contains("error")) << r.body;
  }
  EXPECT_EQ(Call("GET", "/api/cameras/door/members/Play").header("allow"), "POST");
}

TEST_F(CamerasTest, NoAnswerCarriesACameraOrWebPassword) {
  Member("POST", "door", "GetRealTimeData");  // caches the credential in DeviceSerialNo
  const std::string credential = codec::Base64Encode(std::string("admin:") + kCameraPassword);
  // Every text property of both controls, as an API client may read them (those
  // are read from the session alone; none sends anything).
  for (const char* cam : {"door", "yard"}) {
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
  json user = Member("POST", "door", "GetUser", R"({"args": [0]})");
  EXPECT_EQ(user["out"]["psPassword"], "********") << user.dump();
  json admin_pw = Member("POST", "door", "GetConfigValueBSTR", R"({"args": ["SysAdminPassword"]})");
  EXPECT_EQ(admin_pw["retval"], "********") << admin_pw.dump();
  for (const char* target : {"/api/cameras", "/api/cameras/door", "/metrics"})
    EXPECT_EQ(Call("GET", target).body.find(kCameraPassword), std::string::npos) << target;
  // Nor does the log, which saw the logins, every request and the puts of secrets.
  Fetch(cams_.port(), "POST", "/api/login", {{"Content-Type", "application/json"}},
        std::string("{\"user\": \"admin\", \"password\": \"") + kWebPassword + "\"}");
  Fetch(cams_.port(), "GET", "/api/me",
        {{"Authorization", BasicAuth(kWebUser, std::string(kWebPassword) + "x")}});
  Member("PUT", "yard", "SendMailPWD", std::string("{\"value\": \"") + kCameraPassword + "\"}");
  Member("POST", "door", "CheckPassword",
         std::string("{\"args\": [\"admin\", \"") + kCameraPassword + "\"]}");
  std::string log = log_.text();
  EXPECT_NE(log.find("GET /api/cameras/door/members/Password"), std::string::npos) << "requests are logged";
  for (const std::string& secret : {std::string(kCameraPassword), std::string(kWebPassword), credential})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in the log:\n" << log;
}

// Reads server-sent events until `want` returns true for one, or time runs out.
std::vector<json> ReadEvents(uint16_t port, const std::string& query, const std::string& auth,
                             const std::function<bool(const json&)>& want, std::chrono::milliseconds timeout,
                             const std::function<void()>& meanwhile = nullptr) {
  namespace asio = serve::http::asio;
  asio::io_context io;
  asio::ip::tcp::socket s(io);
  s.connect({asio::ip::make_address("127.0.0.1"), port});
  std::string req = "GET /api/events" + query + " HTTP/1.1\r\nHost: x\r\nAuthorization: " + auth + "\r\n\r\n";
  asio::write(s, asio::buffer(req));
  if (meanwhile) meanwhile();
  std::vector<json> events;
  std::string buf;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  s.non_blocking(true);
  while (std::chrono::steady_clock::now() < deadline) {
    char chunk[4096];
    boost::system::error_code ec;
    size_t n = s.read_some(asio::buffer(chunk), ec);
    if (ec == asio::error::would_block) {
      std::this_thread::sleep_for(10ms);
      continue;
    }
    if (ec) break;
    buf.append(chunk, n);
    size_t at;
    while ((at = buf.find("\n\n")) != std::string::npos) {
      std::string block = buf.substr(0, at);
      buf.erase(0, at + 2);
      size_t d = block.find("data: ");
      if (d == std::string::npos) continue;
      json e = json::parse(block.substr(d + 6, block.find('\n', d) - d - 6), nullptr, false);
      events.push_back(e);
      if (want(e)) return events;
    }
  }
  return events;
}

TEST(CamerasEvents, MotionAndConnectionsArriveAsServerSentEvents) {
  CameraOptions o;
  o.motion = true;
  CamerasFixture cams(o);
  auto motion = ReadEvents(
      cams.port(), "?camera=door&since=0", cams.basic(),
      [](const json& e) { return e.value("kind", "") == "motion"; }, 10s);
  ASSERT_FALSE(motion.empty());
  EXPECT_EQ(motion.back()["camera"], "door");
  bool raw_notification = false;
  for (const json& e : motion) {
    EXPECT_EQ(e["camera"], "door") << e.dump();  // the filter holds
    raw_notification |= e.value("message", 0) == 1025;
  }
  EXPECT_TRUE(raw_notification) << "the control's own motion notification (1025) is passed on too";

  // The camera goes away and comes back on the same port: the stream says so
  // and plays again. (The events since the start are replayed, so none is
  // missed however late the stream starts.)
  std::vector<std::string> states;
  bool lost = false, back = false;
  ReadEvents(
      cams.port(), "?camera=door&since=0", cams.basic(),
      [&](const json& e) {
        if (e.value("kind", "") != "connection") return false;
        states.push_back(e["state"]);
        lost |= states.back() == "reconnecting";
        back = lost && states.back() == "playing";
        return back;
      },
      20s, [&] {
        cams.StopDoor();
        std::this_thread::sleep_for(500ms);
        cams.StartDoor();
      });
  EXPECT_TRUE(lost) << "no reconnecting event";
  EXPECT_TRUE(back) << "not playing again";
  Reply r = Fetch(cams.port(), "GET", "/api/cameras/door", {{"Authorization", cams.basic()}});
  EXPECT_GE(json::parse(r.body)["reconnects"].get<int>(), 1);
}

}  // namespace
}  // namespace servetest

namespace servetest {
namespace {

TEST_F(CamerasTest, ConfigurationValuesAreCheckedBeforeAnythingIsWritten) {
  json fields = json::parse(Call("GET", "/api/config-fields").body);
  bool sysname = false;
  for (const json& f : fields)
    if (f["name"] == "SysName") sysname = f["type"] == "text" && f["max_length"].get<int>() > 0;
  EXPECT_TRUE(sysname) << fields.dump();

  json before = json::parse(Call("GET", "/api/cameras/door/config").body);
  EXPECT_EQ(before["values"]["SysName"], "camsim") << before.dump();
  EXPECT_EQ(before["values"]["SysAdminPassword"], "********");

  Reply ok = Call("PUT", "/api/cameras/door/config",
                  R"({"values": [{"name": "SysName", "value": "Porch"}, {"name": "SysAdminPassword", "value": "********"}]})");
  EXPECT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(json::parse(Call("GET", "/api/cameras/door/config").body)["values"]["SysName"], "Porch");
  EXPECT_TRUE(cams_.door_state().CheckUser("admin", kCameraPassword)) << "the masked password was not written back";

  struct {
    const char* body;
    const char* says;
  } bad[] = {
      {R"({"values": [{"name": "SysName", "value": "Again"}, {"name": "ImageBrightness", "value": 99999}]})",
       "ImageBrightness"},
      {R"({"values": [{"name": "SysName", "value": "this name is far too long for the camera to keep it"}]})",
       "SysName"},
      {R"({"values": [{"name": "NoSuchField", "value": 1}]})", "NoSuchField"},
      {R"({"values": {"SysName": "x"}})", "expected"},
      {R"({"values": )", "JSON object"},
  };
  for (auto& b : bad) {
    Reply r = Call("PUT", "/api/cameras/door/config", b.body);
    EXPECT_EQ(r.status, 400) << b.body << ": " << r.body;
    EXPECT_NE(r.body.find(b.says), std::string::npos) << r.body;
  }
  EXPECT_EQ(json::parse(Call("GET", "/api/cameras/door/config").body)["values"]["SysName"], "Porch")
      << "a refused change writes nothing, not even the values before it";
}

TEST_F(CamerasTest, UsersAreListedWithoutPasswordsAddedAndDeleted) {
  json list = json::parse(Call("GET", "/api/cameras/door/users").body);
  ASSERT_EQ(list["users"].size(), 1u) << list.dump();
  EXPECT_EQ(list["users"][0]["name"], "admin");
  EXPECT_EQ(list["users"][0]["password"], "********");
  EXPECT_EQ(Call("POST", "/api/cameras/door/users", R"({"name": "bob", "password": "pw12", "privilege": 0})").status, 200);
  EXPECT_TRUE(cams_.door_state().CheckUser("bob", "pw12"));
  Reply too_long = Call("POST", "/api/cameras/door/users", R"({"name": "a-name-longer-than-twelve", "password": "x"})");
  EXPECT_EQ(too_long.status, 400) << too_long.body;
  EXPECT_EQ(Call("DELETE", "/api/cameras/door/users/1").status, 200);
  EXPECT_FALSE(cams_.door_state().CheckUser("bob", "pw12"));
  EXPECT_EQ(Call("DELETE", "/api/cameras/door/users/x").status, 400);
  json dev = json::parse(Call("GET", "/api/cameras/door/device").body);
  EXPECT_EQ(dev["name"], "camsim") << dev.dump();
  EXPECT_EQ(dev["mac"], "0.80.194.1.2.3");
}

}  // namespace
}  // namespace servetest
