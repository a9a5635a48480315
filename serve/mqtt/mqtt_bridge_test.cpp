// The bridge against a real broker (mosquitto on loopback) watched with
// mosquitto_sub: retained states, Home Assistant discovery payloads, output
// commands, reconnection to a restarted broker, and the last will when the
// service is killed.
#include "serve/mqtt/mqtt_bridge.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <set>

#include "mqtt_broker.h"

namespace mqtt {
namespace {

using mqtttest::Broker;
using mqtttest::Subscriber;
using nlohmann::json;

// Puts the process id into the client id, because a broker closes the older of two connections
// that use the same one. The topic prefixes keep their defaults, so the tests expect topics under
// tavik/ and homeassistant/.
MqttSettings Settings(const Broker& broker) {
  MqttSettings s;
  s.host = "127.0.0.1";
  s.port = broker.port();
  s.client_id = "tavik-test-" + std::to_string(getpid());
  return s;
}

// Plays the part of the cameras and records each command it is given. The bridge calls the
// function from its worker thread while the test thread asks for the size, hence the mutex.
struct Outputs {
  std::mutex mu;
  std::vector<std::tuple<std::string, int, bool>> calls;
  MqttBridge::OutputFn Fn() {
    // The lambda keeps a pointer to this object, so it must outlive the bridge; the test declares
    // it before the bridge, which therefore goes first.
    return [this](const std::string& cam, int n, bool on) -> std::optional<bool> {
      std::lock_guard<std::mutex> lock(mu);
      calls.emplace_back(cam, n, on);
      // Answers with the requested value as the state read back, so a command "ON" must come out
      // as a published state "ON".
      return on;
    };
  }
  size_t size() {
    std::lock_guard<std::mutex> lock(mu);
    return calls.size();
  }
};

TEST(MqttBridge, StatesDiscoveryAndOutputCommands) {
  Broker broker;
  // Subscribes before the bridge starts, so live messages are seen from the first one on.
  Subscriber sub(broker, "#");
  Outputs outputs;
  MqttBridge bridge(Settings(broker), {{"cam1", "Front door", "model X", "1.2"}}, outputs.Fn(), nullptr);
  ASSERT_TRUE(bridge.Start());
  EXPECT_FALSE(sub.WaitFor("tavik/status", "online").topic.empty());

  bridge.Connected("cam1", true);
  bridge.Motion("cam1", true);
  bridge.Input("cam1", 2, true);
  bridge.Output("cam1", 1, false);
  // Expected below as "10.0": the rate is published rounded to one decimal.
  bridge.FrameRate("cam1", 9.96);
  // The length is given explicitly: 2 marker bytes, a space, 4 letters, a space and 2 marker bytes
  // make 10. The payload is binary and must arrive unchanged.
  bridge.Snapshot("cam1", std::string("\xFF\xD8 jpeg \xFF\xD9", 10));
  for (auto [topic, payload] : std::vector<std::pair<std::string, std::string>>{
           {"tavik/cam1/connected", "ON"},
           {"tavik/cam1/motion", "ON"},
           {"tavik/cam1/input2", "ON"},
           {"tavik/cam1/output1", "OFF"},
           {"tavik/cam1/fps", "10.0"},
           {"tavik/cam1/snapshot", std::string("\xFF\xD8 jpeg \xFF\xD9", 10)}}) {
    EXPECT_FALSE(sub.WaitFor(topic, payload).topic.empty()) << topic;
  }
  {
    Subscriber late(broker, "tavik/#");  // gets what was retained
    // A broker sets the retained flag on what it had stored before the subscription, not on
    // messages passed on live, so the flag proves that the states were kept.
    EXPECT_TRUE(late.WaitFor("tavik/status", "online").retained);
    EXPECT_TRUE(late.WaitFor("tavik/cam1/input2", "ON").retained);
    EXPECT_TRUE(late.WaitFor("tavik/cam1/snapshot").retained);
  }
  bridge.Motion("cam1", false);
  EXPECT_FALSE(sub.WaitFor("tavik/cam1/motion", "OFF").topic.empty());

  // Discovery: one device, eight entities, each with what Home Assistant needs.
  std::map<std::string, json> configs;
  // Polls for at most about 2 s (100 rounds of 20 ms). The map is keyed by topic, so a message
  // seen again in a later round replaces its entry and is not counted twice.
  for (int i = 0; i < 100 && configs.size() < 8; ++i) {
    for (const auto& r : sub.All())
      if (r.topic.rfind("homeassistant/", 0) == 0) configs[r.topic] = json::parse(r.payload);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::set<std::string> topics;
  for (const auto& [topic, c] : configs) {
    topics.insert(topic);
    EXPECT_TRUE(c.contains("name") && c.contains("unique_id")) << topic;
    EXPECT_EQ(c["device"]["identifiers"], json::array({"tavik_cam1"})) << topic;
    EXPECT_EQ(c["device"]["name"], "Front door");
    EXPECT_EQ(c["availability"][0]["topic"], "tavik/status");
    // "homeassistant/" is 14 characters long, so this takes the level after it: for
    // "homeassistant/switch/tavik_cam1/output1/config" the next slash is at 20, which gives 6
    // characters, "switch".
    const std::string component = topic.substr(14, topic.find('/', 14) - 14);
    if (component == "switch") {
      EXPECT_EQ(c["command_topic"], c["state_topic"].get<std::string>() + "/set") << topic;
    } else if (component == "camera") {
      EXPECT_EQ(c["topic"], "tavik/cam1/snapshot");
    } else {
      EXPECT_TRUE(c.contains("state_topic")) << topic;
    }
  }
  // Compares the whole set, so an entity too many fails as well as a missing one.
  EXPECT_EQ(topics, (std::set<std::string>{"homeassistant/binary_sensor/tavik_cam1/connected/config",
                                           "homeassistant/binary_sensor/tavik_cam1/input1/config",
                                           "homeassistant/binary_sensor/tavik_cam1/input2/config",
                                           "homeassistant/binary_sensor/tavik_cam1/motion/config",
                                           "homeassistant/camera/tavik_cam1/snapshot/config",
                                           "homeassistant/sensor/tavik_cam1/fps/config",
                                           "homeassistant/switch/tavik_cam1/output1/config",
                                           "homeassistant/switch/tavik_cam1/output2/config"}));
  EXPECT_EQ(configs["homeassistant/binary_sensor/tavik_cam1/motion/config"]["device_class"], "motion");
  EXPECT_EQ(configs["homeassistant/sensor/tavik_cam1/fps/config"]["unit_of_measurement"], "fps");

  // A command switches the output and its state follows; bad ones are ignored.
  ASSERT_EQ(broker.Publish("tavik/cam1/output1/set", "ON"), 0);
  // output1 was set to OFF above, so this ON can only come from the command.
  EXPECT_FALSE(sub.WaitFor("tavik/cam1/output1", "ON").topic.empty());
  // Three commands that must not reach the output function: a payload that is neither on nor off,
  // a camera the bridge does not have, and an output other than 1 and 2. They are sent before the
  // valid OFF, so once its state has arrived, a count of 2 shows that they were dropped.
  ASSERT_EQ(broker.Publish("tavik/cam1/output2/set", "maybe"), 0);
  ASSERT_EQ(broker.Publish("tavik/cam9/output2/set", "ON"), 0);
  ASSERT_EQ(broker.Publish("tavik/cam1/output3/set", "ON"), 0);
  ASSERT_EQ(broker.Publish("tavik/cam1/output2/set", "OFF"), 0);
  EXPECT_FALSE(sub.WaitFor("tavik/cam1/output2", "OFF").topic.empty());
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_EQ(outputs.calls[0], std::make_tuple(std::string("cam1"), 1, true));
  EXPECT_EQ(outputs.calls[1], std::make_tuple(std::string("cam1"), 2, false));

  bridge.Stop();
  EXPECT_FALSE(sub.WaitFor("tavik/status", "offline").topic.empty()) << "a clean stop says offline itself";
}

// The broker goes away and comes back (empty: nothing retained): the bridge
// connects again by itself and publishes its states and discovery anew.
TEST(MqttBridge, ReconnectsAndRepublishes) {
  auto broker = std::make_unique<Broker>();
  // Remembered because the second broker must listen where the bridge keeps trying to connect.
  const int port = broker->port();
  MqttBridge bridge(Settings(*broker), {{"cam1", "", "", ""}}, nullptr, nullptr);
  ASSERT_TRUE(bridge.Start());
  bridge.Motion("cam1", true);
  for (int i = 0; i < 200 && !bridge.connected(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(bridge.connected());
  broker.reset();
  // Waits until the loss has been noticed; otherwise the bridge could still count as connected to
  // the first broker when the second one starts.
  for (int i = 0; i < 200 && bridge.connected(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(bridge.connected());
  broker = std::make_unique<Broker>(port);
  Subscriber sub(*broker, "#");
  // The new broker has stored nothing and Motion is not called again, so this ON must come from
  // the bridge's own memory. The wait is given explicitly to leave room for the reconnect delay,
  // which starts at 1 s.
  EXPECT_FALSE(sub.WaitFor("tavik/cam1/motion", "ON", 10000).topic.empty());
  EXPECT_FALSE(sub.WaitFor("tavik/status", "online").topic.empty());
  EXPECT_FALSE(sub.WaitFor("homeassistant/binary_sensor/tavik_cam1/motion/config").topic.empty());
}

TEST(MqttBridge, LastWillSaysOfflineWhenKilled) {
  Broker broker;
  // The child starts before any thread here does (the subscriber's reader),
  // and the subscriber gets the retained "online" when it comes late.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Has the kernel kill the child if the test process dies first, so that no bridge is left
    // running.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    MqttBridge bridge(Settings(broker), {{"cam1", "", "", ""}}, nullptr, nullptr);
    bridge.Start();
    // Never returns, so the child cannot run on into the parent's half of the test or the
    // remaining tests.
    for (;;) pause();
  }
  Subscriber sub(broker, "tavik/status");
  EXPECT_FALSE(sub.WaitFor("tavik/status", "online").topic.empty());
  // SIGKILL lets no destructor and no Stop run, so the "offline" below can only be the will
  // published by the broker.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_FALSE(sub.WaitFor("tavik/status", "offline").topic.empty());
}

// Uses a prefix with a slash in it to show that it is matched as a whole and not level by level. A
// null camera marks a topic that must be rejected, such as one with an empty camera name or an
// extra level.
TEST(Topics, CommandTopicsParsedStrictly) {
  Topics t("home/cams");
  struct Case {
    const char* topic;
    const char* camera;
    int output;
  } cases[] = {{"home/cams/door/output1/set", "door", 1},  {"home/cams/door/output2/set", "door", 2},
               {"home/cams/door/output3/set", nullptr, 0}, {"home/cams//output1/set", nullptr, 0},
               {"home/cams/door/output1", nullptr, 0},     {"other/door/output1/set", nullptr, 0},
               {"home/cams/a/b/output1/set", nullptr, 0}};
  for (const Case& c : cases) {
    auto got = t.ParseSet(c.topic);
    EXPECT_EQ(got.has_value(), c.camera != nullptr) << c.topic;
    if (got && c.camera) {
      EXPECT_EQ(got->camera, c.camera);
      EXPECT_EQ(got->output, c.output);
    }
  }
}

}  // namespace
}  // namespace mqtt
