// The event stream through the web host: motion and a camera that goes away
// and comes back, as a client of /api/events reads them.
#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "serve/host/camera_host.h"
#include "serve/tests/camera_fixture.h"

namespace servetest {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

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
      20s,
      [&] {
        cams.StopDoor();
        std::this_thread::sleep_for(500ms);
        cams.StartDoor();
      });
  EXPECT_TRUE(lost) << "no reconnecting event";
  EXPECT_TRUE(back) << "not playing again";
  Reply r = Fetch(cams.port(), "GET", "/api/cameras/door", {{"Authorization", cams.basic()}});
  EXPECT_GE(json::parse(r.body)["reconnects"].get<int>(), 1);
}

// The camera's event thread may still hold events when its host goes: the
// host is torn down only after the last of them, and none reaches it after
// (under AddressSanitizer, one that did wrote into the host's destroyed state).
TEST(CamerasEvents, EventsStillQueuedWhenAHostGoesReachNothingOfIt) {
  camsim::CameraState::Options so;
  so.users = {{"admin", kCameraPassword, 1}};
  auto cam_state = std::make_shared<camsim::CameraState>(so);
  auto camera = std::make_unique<camsim::HttpCamera>(cam_state, camsim::HttpOptions{});
  serve::CameraConfig cam;
  cam.id = "going";
  cam.host = "127.0.0.1:" + std::to_string(camera->port());
  cam.password = kCameraPassword;
  serve::EventBus bus;
  auto host = std::make_unique<serve::CameraHost>(cam, bus, 80, std::filesystem::temp_directory_path());
  host->Start();
  for (int i = 0; i < 200 && host->status().state != "playing"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(host->status().state, "playing");

  // A slow hand on the bus holds the event thread at the next event (the
  // camera going away), so the host's own "stopped" waits behind it.
  std::atomic<bool> held{false};
  auto slow = bus.Subscribe([&](const serve::BusEventPtr& e) {
    if (e->data.value("kind", "") != "connection" || e->data.value("state", "") != "reconnecting") return;
    if (held.exchange(true)) return;
    std::this_thread::sleep_for(300ms);
  });
  camera.reset();
  for (int i = 0; i < 200 && !held; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(held) << "the camera's going made no event";
  host.reset();
}

}  // namespace
}  // namespace servetest

namespace servetest {
namespace {

// A port nothing listens on yet: bound for a moment to find it, then freed.
uint16_t FreePort() {
  namespace asio = serve::http::asio;
  asio::io_context io;
  asio::ip::tcp::acceptor a(io, {asio::ip::make_address("127.0.0.1"), 0});
  return a.local_endpoint().port();
}

TEST(CamerasEvents, ACameraAbsentAtTheStartIsShownUnreachableInWordsAndPlaysOnceItAnswers) {
  uint16_t port = FreePort();
  serve::Config c = TestConfig();
  serve::CameraConfig cam;
  cam.id = "late";
  cam.host = "127.0.0.1:" + std::to_string(port);
  cam.password = kCameraPassword;
  c.cameras = {cam};
  HostFixture host(c);
  auto state = [&] {
    return json::parse(
        Fetch(host.port(), "GET", "/api/cameras/late", {{"Authorization", BasicAuth(kWebUser, kWebPassword)}})
            .body);
  };
  json s;
  for (int i = 0; i < 100 && (s = state())["state"] != "unreachable"; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(s["state"], "unreachable") << s.dump();
  EXPECT_NE(s["state_text"].get<std::string>().find("refused"), std::string::npos) << s.dump();
  EXPECT_EQ(s["cause"], "refused");

  camsim::CameraState::Options so;
  so.users = {{"admin", kCameraPassword, 1}};
  auto cam_state = std::make_shared<camsim::CameraState>(so);
  camsim::HttpOptions ho;
  ho.port = port;
  camsim::HttpCamera camera(cam_state, ho);
  for (int i = 0; i < 200 && (s = state())["state"] != "playing"; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(s["state"], "playing") << s.dump();
}

}  // namespace
}  // namespace servetest
