// MqttBridge: the service's cameras on the broker. Keeps each camera's last
// states (motion, connection, inputs, outputs, frame rate, the motion
// picture) and publishes every change retained; on every (re)connection,
// and when Home Assistant announces it is back online, it publishes the
// discovery messages and all states again. A command on
// "{prefix}/{camera}/outputN/set" is handed to the output function on a
// worker thread of the bridge (a camera request may take seconds; the
// network thread must not wait for it), whose answer is published as the
// output's state.
//
// Threads: the state setters from any thread. Lifetime: Stop before the
// cameras the output function reaches go away.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "serve/mqtt/discovery.h"
#include "serve/mqtt/mqtt_client.h"
#include "serve/mqtt/topics.h"

namespace mqtt {

class MqttBridge {
 public:
  // Switches output n (1, 2) of the camera; the output's state as read
  // back, or nothing when the camera did not answer.
  using OutputFn = std::function<std::optional<bool>(const std::string& camera, int n, bool on)>;
  using LogFn = std::function<void(const std::string&)>;

  MqttBridge(MqttSettings settings, std::vector<CameraDevice> cameras, OutputFn set_output, LogFn log);
  ~MqttBridge();
  MqttBridge(const MqttBridge&) = delete;
  MqttBridge& operator=(const MqttBridge&) = delete;

  bool Start();
  void Stop();

  void Motion(const std::string& camera, bool on) { Set(camera, "motion", OnOff(on)); }
  void Connected(const std::string& camera, bool on) { Set(camera, "connected", OnOff(on)); }
  void Input(const std::string& camera, int n, bool on) {
    Set(camera, "input" + std::to_string(n), OnOff(on));
  }
  void Output(const std::string& camera, int n, bool on) {
    Set(camera, "output" + std::to_string(n), OnOff(on));
  }
  void FrameRate(const std::string& camera, double fps);
  void Snapshot(const std::string& camera, std::string jpeg) { Set(camera, "snapshot", std::move(jpeg)); }

  // What the camera said about itself (model, firmware) for its device
  // entry; its discovery messages go out again.
  void SetDevice(const CameraDevice& device);

  bool connected() const { return client_.connected(); }
  // Discovery messages published so far (for a host's status page and tests).
  uint64_t discovery_published() const;

 private:
  void Set(const std::string& camera, const std::string& leaf, std::string payload);
  void PublishAll();
  void PublishDiscovery(const CameraDevice& camera);
  bool Known(const std::string& camera) const;
  void OnMessage(const std::string& topic, std::string_view payload);
  void RunCommands();

  MqttSettings s_;
  Topics topics_;
  std::vector<CameraDevice> cameras_;
  OutputFn set_output_;
  LogFn log_;
  MqttClient client_;

  mutable std::mutex mu_;                      // the cameras, the states, the count
  std::map<std::string, std::string> states_;  // topic -> last payload
  uint64_t discovery_published_ = 0;

  std::mutex cmd_mu_;
  std::condition_variable cmd_cv_;
  std::deque<std::pair<Topics::SetCommand, bool>> commands_;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace mqtt
