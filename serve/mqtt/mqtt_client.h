// MqttClient: one connection to the broker through libmosquitto, which runs
// it on a network thread of its own and reconnects by itself (1 s, doubling
// up to 60 s). The last will "{prefix}/status" = "offline" (retained) tells
// the broker's other clients when the service dies; Stop publishes it itself
// before disconnecting cleanly. Every (re)connection calls on_connect, where
// the owner publishes its retained states and subscribes again.
//
// Threads: Publish and Subscribe from any thread. The callbacks run on the
// network thread: they must not block (no camera requests there) and must
// not call Stop.
#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "serve/mqtt/mqtt_settings.h"

struct mosquitto;
struct mosquitto_message;

namespace mqtt {

class MqttClient {
 public:
  struct Callbacks {
    std::function<void()> on_connect;
    std::function<void(const std::string& topic, std::string_view payload)> on_message;
    std::function<void(const std::string& line)> log;  // connection changes, in words; no secrets
  };

  MqttClient(MqttSettings settings, Callbacks callbacks);
  ~MqttClient();  // Stop
  MqttClient(const MqttClient&) = delete;
  MqttClient& operator=(const MqttClient&) = delete;

  // Starts the network thread and the first connection attempt. False (with
  // the reason logged) when the settings are unusable (TLS files, library).
  bool Start();
  // "offline", disconnect, join the network thread.
  void Stop();

  // QoS 1 for states (held by the library while disconnected are only the
  // ones in flight; the owner republishes on connect).
  bool Publish(const std::string& topic, std::string_view payload, bool retain);
  bool Subscribe(const std::string& filter);
  bool connected() const { return connected_.load(); }

 private:
  static void OnConnect(mosquitto*, void* self, int rc);
  static void OnDisconnect(mosquitto*, void* self, int rc);
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* m);
  void Log(const std::string& line) const;

  MqttSettings s_;
  Callbacks cb_;
  mosquitto* mosq_ = nullptr;
  bool started_ = false;
  std::atomic<bool> connected_{false};
  std::atomic<bool> stopping_{false};
};

}  // namespace mqtt
