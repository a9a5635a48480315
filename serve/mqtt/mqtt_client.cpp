/*
 * Wraps one libmosquitto client whose network thread connects, reconnects and calls back into this
 * object. Start sets the callbacks, the will, the login and TLS before it connects, since these
 * must be in place for the first connection. The static callbacks get the object back through the
 * pointer given to mosquitto_new. They share the atomic flags connected_ and stopping_ with the
 * thread that calls Stop.
 */
#include "serve/mqtt/mqtt_client.h"

#include <unistd.h>

#include "serve/mqtt/mosquitto_library.h"

namespace mqtt {
namespace {

constexpr const char* kSystemCaPath = "/etc/ssl/certs";

// Dereferences the loaded library, so it may be called only after LoadMosquitto has succeeded.
// Start checks that first, and elsewhere a non-null mosq_ or a running callback implies it.
const MosquittoLibrary& M() { return *LoadMosquitto(); }

std::string ClientId(const MqttSettings& s) {
  if (!s.client_id.empty()) return s.client_id;
  char host[64] = {};
  // One byte less than the zeroed buffer, so the name stays terminated even when it is cut. A host
  // "attic" gives "tavik-attic".
  gethostname(host, sizeof host - 1);
  return "tavik-" + std::string(host);
}

}  // namespace

MqttClient::MqttClient(MqttSettings settings, Callbacks callbacks)
    : s_(std::move(settings)), cb_(std::move(callbacks)) {}

MqttClient::~MqttClient() {
  Stop();
  if (mosq_) M().mosquitto_destroy(mosq_);
}

void MqttClient::Log(const std::string& line) const {
  if (cb_.log) cb_.log("mqtt: " + line);
}

bool MqttClient::Start() {
  if (!LoadMosquitto()) {
    Log("the MQTT library (libmosquitto) cannot be opened");
    return false;
  }
  // The true asks for a clean session: the broker forgets the subscriptions when the connection
  // ends, which is why on_connect must subscribe each time.
  mosq_ = M().mosquitto_new(ClientId(s_).c_str(), true, this);
  if (!mosq_) {
    Log("cannot make a client");
    return false;
  }
  M().mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  M().mosquitto_connect_callback_set(mosq_, OnConnect);
  M().mosquitto_disconnect_callback_set(mosq_, OnDisconnect);
  M().mosquitto_message_callback_set(mosq_, OnMessage);
  M().mosquitto_log_callback_set(mosq_, [](mosquitto*, void* self, int level, const char* text) {
    if (level & MOSQ_LOG_ERR) static_cast<MqttClient*>(self)->Log(text);
  });
  M().mosquitto_reconnect_delay_set(mosq_, 1, 60, true);
  const std::string status = s_.topic_prefix + "/status";
  // 7 is the length of "offline"; QoS 1 and retained, so later subscribers see it too.
  M().mosquitto_will_set(mosq_, status.c_str(), 7, "offline", 1, true);
  if (!s_.user.empty() &&
      M().mosquitto_username_pw_set(
          mosq_, s_.user.c_str(), s_.password.empty() ? nullptr : s_.password.c_str()) != MOSQ_ERR_SUCCESS) {
    Log("cannot set the login");
    return false;
  }
  if (s_.tls) {
    // Exactly one of CA file and CA directory is given; the other stays null.
    int rc = M().mosquitto_tls_set(mosq_, s_.ca_file.empty() ? nullptr : s_.ca_file.c_str(),
                                   s_.ca_file.empty() ? kSystemCaPath : nullptr,
                                   s_.cert_file.empty() ? nullptr : s_.cert_file.c_str(),
                                   s_.key_file.empty() ? nullptr : s_.key_file.c_str(), nullptr);
    if (rc == MOSQ_ERR_SUCCESS)
      rc = M().mosquitto_tls_opts_set(mosq_, 1 /* verify the peer */, nullptr, nullptr);
    if (rc == MOSQ_ERR_SUCCESS) rc = M().mosquitto_tls_insecure_set(mosq_, false);  // the name is checked too
    if (rc != MOSQ_ERR_SUCCESS) {
      Log(std::string("TLS settings refused: ") + M().mosquitto_strerror(rc));
      return false;
    }
  }
  int rc = M().mosquitto_connect_async(mosq_, s_.host.c_str(), s_.port, s_.keepalive_seconds);
  // Not a failure of Start: a broker that is down now may come up later, so the network thread is
  // started all the same.
  if (rc != MOSQ_ERR_SUCCESS)
    Log("broker " + s_.host + ":" + std::to_string(s_.port) + " not reached yet (" +
        M().mosquitto_strerror(rc) + "); retrying");
  if (M().mosquitto_loop_start(mosq_) != MOSQ_ERR_SUCCESS) {
    Log("cannot start the network thread");
    return false;
  }
  started_ = true;
  return true;
}

void MqttClient::Stop() {
  // Makes a second call do nothing, so the destructor can follow an explicit Stop.
  if (!started_) return;
  started_ = false;
  // Set before disconnecting, so that OnDisconnect does not report a lost connection.
  stopping_ = true;
  // After a clean disconnect the broker discards the will, so the message has to be sent here.
  if (connected_) {
    const std::string status = s_.topic_prefix + "/status";
    M().mosquitto_publish(mosq_, nullptr, status.c_str(), 7, "offline", 1, true);
  }
  M().mosquitto_disconnect(mosq_);
  // Without force this waits for the thread to end, which it does only because of the disconnect
  // before it.
  M().mosquitto_loop_stop(mosq_, false);
  connected_ = false;
}

// True means that the library accepted the message, not that the broker has it. The length is
// passed along, so binary payloads may contain zero bytes.
bool MqttClient::Publish(const std::string& topic, std::string_view payload, bool retain) {
  if (!mosq_) return false;
  return M().mosquitto_publish(mosq_, nullptr, topic.c_str(), int(payload.size()), payload.data(), 1,
                               retain) == MOSQ_ERR_SUCCESS;
}

bool MqttClient::Subscribe(const std::string& filter) {
  return mosq_ && M().mosquitto_subscribe(mosq_, nullptr, filter.c_str(), 1) == MOSQ_ERR_SUCCESS;
}

void MqttClient::OnConnect(mosquitto*, void* self, int rc) {
  auto* c = static_cast<MqttClient*>(self);
  if (rc != 0) {
    c->Log("broker refused the connection: " + std::string(M().mosquitto_connack_string(rc)));
    return;
  }
  c->connected_ = true;
  c->Log("connected to " + c->s_.host + ":" + std::to_string(c->s_.port));
  // Replaces the retained "offline" that an earlier will or Stop may have left.
  c->Publish(c->s_.topic_prefix + "/status", "online", true);
  if (c->cb_.on_connect) c->cb_.on_connect();
}

void MqttClient::OnDisconnect(mosquitto*, void* self, int rc) {
  auto* c = static_cast<MqttClient*>(self);
  // The exchange yields true once per established connection, so failed attempts while the broker
  // is away do not log a loss each time.
  const bool was = c->connected_.exchange(false);
  if (was && !c->stopping_)
    c->Log(std::string("connection lost (") + M().mosquitto_strerror(rc) + "); reconnecting");
}

void MqttClient::OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
  auto* c = static_cast<MqttClient*>(self);
  if (!c->cb_.on_message || !m->topic) return;
  // The view points into the library's message, which is gone after the callback; the receiver
  // must copy what it keeps.
  c->cb_.on_message(m->topic, std::string_view(static_cast<const char*>(m->payload), size_t(m->payloadlen)));
}

}  // namespace mqtt
