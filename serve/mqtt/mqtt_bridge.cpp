/*
 * Keeps the last payload of each state topic and publishes changes as retained messages, so that
 * PublishAll can send everything again. Output commands go the other way: OnMessage checks and
 * queues them, and one worker thread calls set_output_ and reports the resulting state. mu_ guards
 * the states and the camera list, cmd_mu_ the queue and stop_; neither is held while publishing or
 * switching.
 */
#include "serve/mqtt/mqtt_bridge.h"

#include <cstdio>

namespace mqtt {
namespace {

constexpr size_t kMaxCommands = 16;  // waiting output commands; more are dropped

}  // namespace

// client_ must be initialized after the others it uses: it moves from settings, which s_ and
// topics_ read, and is given log_.
MqttBridge::MqttBridge(MqttSettings settings, std::vector<CameraDevice> cameras, OutputFn set_output,
                       LogFn log)
    : s_(settings),
      topics_(settings.topic_prefix),
      cameras_(std::move(cameras)),
      set_output_(std::move(set_output)),
      log_(log ? std::move(log) : [](const std::string&) {}),
      client_(std::move(settings),
              {[this] { PublishAll(); },
               [this](const std::string& t, std::string_view p) { OnMessage(t, p); }, log_}) {}

MqttBridge::~MqttBridge() { Stop(); }

bool MqttBridge::Start() {
  worker_ = std::thread([this] { RunCommands(); });
  return client_.Start();
}

void MqttBridge::Stop() {
  client_.Stop();
  {
    std::lock_guard<std::mutex> lock(cmd_mu_);
    stop_ = true;
  }
  cmd_cv_.notify_all();
  // Waits for a switch in progress; commands still queued are dropped. The joinable check lets the
  // destructor call Stop a second time.
  if (worker_.joinable()) worker_.join();
}

void MqttBridge::FrameRate(const std::string& camera, double fps) {
  char b[32];
  // Rounding to one decimal also saves messages: 14.96 and 15.04 both become 15.0, and Set skips
  // the second.
  std::snprintf(b, sizeof b, "%.1f", fps);
  Set(camera, "fps", b);
}

uint64_t MqttBridge::discovery_published() const {
  std::lock_guard<std::mutex> lock(mu_);
  return discovery_published_;
}

void MqttBridge::Set(const std::string& camera, const std::string& leaf, std::string payload) {
  const std::string topic = topics_.Of(camera, leaf);
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto& last = states_[topic];
    // Snapshots are the exception: they go out even when equal to the last one.
    if (last == payload && leaf != "snapshot") return;  // unchanged
    last = payload;
  }
  client_.Publish(topic, payload, true);
}

void MqttBridge::SetDevice(const CameraDevice& device) {
  CameraDevice updated;
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (CameraDevice& c : cameras_)
      if (c.id == device.id) {
        // Only model and firmware are taken over; the configured name stays. For an unknown id
        // updated stays empty and nothing is published.
        c.model = device.model;
        c.firmware = device.firmware;
        updated = c;
      }
  }
  if (!updated.id.empty()) PublishDiscovery(updated);
}

bool MqttBridge::Known(const std::string& camera) const {
  std::lock_guard<std::mutex> lock(mu_);
  for (const CameraDevice& c : cameras_)
    if (c.id == camera) return true;
  return false;
}

void MqttBridge::PublishDiscovery(const CameraDevice& camera) {
  if (s_.discovery_prefix.empty()) return;
  uint64_t n = 0;
  for (const Message& m : DiscoveryMessages(s_.discovery_prefix, s_.topic_prefix, camera)) {
    client_.Publish(m.topic, m.payload, true);
    ++n;
  }
  std::lock_guard<std::mutex> lock(mu_);
  discovery_published_ += n;
}

void MqttBridge::PublishAll() {
  client_.Subscribe(topics_.SetFilter());
  if (!s_.discovery_prefix.empty()) client_.Subscribe(s_.discovery_prefix + "/status");
  std::vector<CameraDevice> cameras;
  {
    // Copied under the lock and published without it: PublishDiscovery takes mu_ itself and would
    // deadlock if it were held here.
    std::lock_guard<std::mutex> lock(mu_);
    cameras = cameras_;
  }
  for (const CameraDevice& c : cameras) PublishDiscovery(c);
  std::map<std::string, std::string> states;
  {
    std::lock_guard<std::mutex> lock(mu_);
    states = states_;
  }
  for (const auto& [topic, payload] : states) client_.Publish(topic, payload, true);
}

void MqttBridge::OnMessage(const std::string& topic, std::string_view payload) {
  if (!s_.discovery_prefix.empty() && topic == s_.discovery_prefix + "/status") {
    if (payload == "online") PublishAll();  // Home Assistant restarted
    return;
  }
  auto cmd = topics_.ParseSet(topic);
  if (!cmd) return;
  const bool known = Known(cmd->camera);
  auto on = ParseOnOff(payload);
  if (!known || !on) {
    log_("mqtt: ignored a command on " + topic +
         (known ? " (payload is not ON or OFF)" : " (no such camera)"));
    return;
  }
  std::lock_guard<std::mutex> lock(cmd_mu_);
  // Counts waiting commands only; the one being carried out has left the queue. When it is full,
  // the newest command is the one dropped.
  if (commands_.size() >= kMaxCommands) {
    log_("mqtt: output commands come faster than the cameras answer; " + topic + " dropped");
    return;
  }
  commands_.emplace_back(*cmd, *on);
  cmd_cv_.notify_one();
}

void MqttBridge::RunCommands() {
  std::unique_lock<std::mutex> lock(cmd_mu_);
  for (;;) {
    cmd_cv_.wait(lock, [&] { return stop_ || !commands_.empty(); });
    if (stop_) return;
    auto [cmd, on] = commands_.front();
    commands_.pop_front();
    // Unlocked while the output is switched, so OnMessage can queue more commands and Stop can set
    // stop_ meanwhile.
    lock.unlock();
    std::optional<bool> state = set_output_ ? set_output_(cmd.camera, cmd.output, on) : std::nullopt;
    if (state) {
      // Reports the state set_output_ returned, not the one asked for.
      Output(cmd.camera, cmd.output, *state);
    } else {
      log_("mqtt: output " + std::to_string(cmd.output) + " of " + cmd.camera + " could not be switched");
    }
    lock.lock();
  }
}

}  // namespace mqtt
