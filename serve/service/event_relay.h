// EventRelay: the host's events carried out of the house's web page: to the
// MQTT broker (states, Home Assistant discovery, output commands back), to
// the web hooks and, for motion, to the recorders and the mail. A motion
// is on from the first picture that shows it until no picture has shown it
// for the camera's motion_off_seconds; its start and end go on the bus as
// {"kind": "motion", "active": true|false} (the motion picture goes to MQTT
// and the mail).
//
// Threads: the bus hands events to a thread of the relay's own (a handler
// must not wait); that thread also publishes the frame rates every 10 s and
// ends motions that went quiet. Stop before the cameras stop.
#pragma once
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "serve/config/config.h"
#include "serve/events/event_bus.h"
#include "serve/hooks/hook_sender.h"
#include "serve/host/camera_set.h"
#include "serve/mail/motion_mail.h"
#include "serve/mqtt/mqtt_bridge.h"
#include "serve/service/motion_tracker.h"
#include "serve/service/recording_service.h"

namespace serve {

class EventRelay {
 public:
  static constexpr std::chrono::seconds kFrameRateEvery{10};

  EventRelay(const Config& config, CameraSet& cameras, EventBus& bus, RecordingService* recordings);
  ~EventRelay();
  EventRelay(const EventRelay&) = delete;
  EventRelay& operator=(const EventRelay&) = delete;

  void Start();
  void Stop();

  const mqtt::MqttBridge* mqtt() const { return mqtt_.get(); }
  const hooks::HookSender* hooks() const { return hooks_.get(); }

 private:
  void Run();
  void Handle(const BusEventPtr& e);
  void Timers();
  std::optional<bool> SetOutput(const std::string& camera, int n, bool on);
  void Describe(const std::string& camera);

  const Config& config_;
  CameraSet& cameras_;
  EventBus& bus_;
  RecordingService* recordings_;
  std::unique_ptr<mqtt::MqttBridge> mqtt_;
  std::unique_ptr<hooks::HookSender> hooks_;
  std::unique_ptr<motionmail::MotionMailer> mail_;
  std::map<std::string, MotionTracker> motion_;  // relay thread only
  std::set<std::string> described_;              // relay thread only

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<BusEventPtr> queue_;
  bool stop_ = false;
  EventBus::Subscription subscription_;
  std::thread thread_;
};

}  // namespace serve
