// A camera's administration through the web host: its configuration
// values, users and clock, against a simulated camera.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "serve/tests/camera_fixture.h"

namespace servetest {
namespace {

using nlohmann::json;

// GoogleTest makes a new fixture for each test, so a renamed camera or added user in one test does
// not show in the next. The tests write through the web API and then look at the simulated
// camera's own state, which shows that a change really arrived.
class CameraAdmin : public ::testing::Test {
 protected:
  Reply Call(const std::string& method, const std::string& target, const std::string& body = "") {
    return cams_.Call(method, target, body);
  }
  CamerasFixture cams_;
};

TEST_F(CameraAdmin, ConfigurationValuesAreCheckedBeforeAnythingIsWritten) {
  json fields = json::parse(Call("GET", "/api/config-fields").body);
  bool sysname = false;
  for (const json& f : fields)
    if (f["name"] == "SysName") sysname = f["type"] == "text" && f["max_length"].get<int>() > 0;
  EXPECT_TRUE(sysname) << fields.dump();

  json before = json::parse(Call("GET", "/api/cameras/door/config").body);
  EXPECT_EQ(before["values"]["SysName"], "camsim") << before.dump();
  EXPECT_EQ(before["values"]["SysAdminPassword"], "********");

  // A client that sends back what it read returns the mask for the password. The mask has to mean
  // "unchanged": the name becomes Porch, and the old password must still log in afterwards.
  Reply ok = Call(
      "PUT", "/api/cameras/door/config",
      R"({"values": [{"name": "SysName", "value": "Porch"}, {"name": "SysAdminPassword", "value": "********"}]})");
  EXPECT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(json::parse(Call("GET", "/api/cameras/door/config").body)["values"]["SysName"], "Porch");
  EXPECT_TRUE(cams_.door_state().CheckUser("admin", kCameraPassword))
      << "the masked password was not written back";

  // Here says is a piece of text the error must contain, so the caller learns which field was
  // refused. The first row puts a valid name before a brightness that is out of range: a host that
  // wrote values as it went would leave the name at Again. The others are a name of 51 characters,
  // an unknown field, an object in place of the list, and JSON that breaks off.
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

TEST_F(CameraAdmin, UsersAreListedWithoutPasswordsAddedAndDeleted) {
  json list = json::parse(Call("GET", "/api/cameras/door/users").body);
  ASSERT_EQ(list["users"].size(), 1u) << list.dump();
  EXPECT_EQ(list["users"][0]["name"], "admin");
  EXPECT_EQ(list["users"][0]["password"], "********");
  EXPECT_EQ(Call("POST", "/api/cameras/door/users", R"({"name": "bob", "password": "pw12", "privilege": 0})")
                .status,
            200);
  EXPECT_TRUE(cams_.door_state().CheckUser("bob", "pw12"));
  Reply too_long =
      Call("POST", "/api/cameras/door/users", R"({"name": "a-name-longer-than-twelve", "password": "x"})");
  EXPECT_EQ(too_long.status, 400) << too_long.body;
  // Users are addressed by their place in the list: admin is 0, so bob, added second, is 1.
  EXPECT_EQ(Call("DELETE", "/api/cameras/door/users/1").status, 200);
  EXPECT_FALSE(cams_.door_state().CheckUser("bob", "pw12"));
  EXPECT_EQ(Call("DELETE", "/api/cameras/door/users/x").status, 400);
  json dev = json::parse(Call("GET", "/api/cameras/door/device").body);
  EXPECT_EQ(dev["name"], "camsim") << dev.dump();
  // The MAC is six bytes in decimal with dots, so 80 and 194 are hexadecimal 50 and C2.
  EXPECT_EQ(dev["mac"], "0.80.194.1.2.3");
}

TEST_F(CameraAdmin, TheClockIsReadAndSet) {
  Reply read = Call("GET", "/api/cameras/door/clock");
  ASSERT_EQ(read.status, 200) << read.body;
  // 19 characters is the length of a time such as 2024-05-01 12:34:56.
  EXPECT_EQ(json::parse(read.body)["time"].get<std::string>().size(), 19u) << read.body;
  Reply set = Call("PUT", "/api/cameras/door/clock", R"({"time": "2024-05-01 12:34:56"})");
  ASSERT_EQ(set.status, 200) << set.body;
  // The comparison stops at the hour, so seconds passing between the set and this read cannot fail
  // it.
  camsim::DateTime now = cams_.door_state().Now();
  EXPECT_EQ(now.year, 2024);
  EXPECT_EQ(now.month, 5);
  EXPECT_EQ(now.date, 1);
  EXPECT_EQ(now.hour, 12);
  // A month of 13, text that is no date, and a body without the time key must each be refused.
  for (const char* bad : {R"({"time": "2024-13-01 12:00:00"})", R"({"time": "yesterday"})", R"({"when": 5})"})
    EXPECT_EQ(Call("PUT", "/api/cameras/door/clock", bad).status, 400) << bad;
}

}  // namespace
}  // namespace servetest
