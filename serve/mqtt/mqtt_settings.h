// The [mqtt] settings of the service: where the broker is, who we are to it,
// and how the topics are named.
#pragma once
#include <string>

namespace mqtt {

struct MqttSettings {
  std::string host;  // empty: no MQTT
  int port = 1883;
  std::string user;
  std::string password;  // from password_env; never logged or shown
  std::string topic_prefix = "tavik";
  std::string discovery_prefix = "homeassistant";  // empty: no discovery messages
  std::string client_id;                           // empty: "tavik-" and the host name
  int keepalive_seconds = 30;
  // TLS: the broker's certificate is verified against ca_file, or the
  // system's store when empty, and must name `host`.
  bool tls = false;
  std::string ca_file;
  std::string cert_file, key_file;  // a client certificate, when the broker wants one
};

}  // namespace mqtt
