/*
 * Builds the Home Assistant discovery messages of one camera, eight in all, without sending them.
 * The lambda on_off makes the config of an ON/OFF state topic, and add completes a config with
 * name, ids, device and availability and files it under its topic. State topics come from the
 * Topics class, which the bridge also publishes through, so both sides agree on them.
 */
#include "serve/mqtt/discovery.h"

#include <nlohmann/json.hpp>

#include "serve/mqtt/topics.h"

namespace mqtt {

using nlohmann::json;

std::vector<Message> DiscoveryMessages(const std::string& discovery_prefix, const std::string& topic_prefix,
                                       const CameraDevice& camera) {
  const Topics topics(topic_prefix);
  const std::string node = "tavik_" + camera.id;
  json device = {{"identifiers", json::array({node})},
                 {"name", camera.name.empty() ? camera.id : camera.name}};
  // An unknown model or firmware is left out; the topics do not depend on them, so messages sent
  // later with these filled in replace the earlier ones.
  if (!camera.model.empty()) device["model"] = camera.model;
  if (!camera.firmware.empty()) device["sw_version"] = camera.firmware;
  const json service_online = {
      {"topic", topics.Status()}, {"payload_available", "online"}, {"payload_not_available", "offline"}};
  const json camera_online = {{"topic", topics.Of(camera.id, "connected")},
                              {"payload_available", "ON"},
                              {"payload_not_available", "OFF"}};

  std::vector<Message> out;
  auto add = [&](const char* component, const std::string& object, const std::string& name, json config,
                 bool needs_camera = true) {
    config["name"] = name;
    // For camera door and object input1 this gives tavik_door_input1. It must stay the same
    // between runs, or Home Assistant would take it for a new entity.
    config["unique_id"] = node + "_" + object;
    config["object_id"] = node + "_" + object;
    config["device"] = device;
    config["availability"] =
        needs_camera ? json::array({service_online, camera_online}) : json::array({service_online});
    // With two topics, both must report available.
    config["availability_mode"] = "all";
    out.push_back(
        {discovery_prefix + "/" + component + "/" + node + "/" + object + "/config", config.dump()});
  };
  auto on_off = [&](const std::string& leaf) {
    return json{{"state_topic", topics.Of(camera.id, leaf)}, {"payload_on", "ON"}, {"payload_off", "OFF"}};
  };

  json motion = on_off("motion");
  motion["device_class"] = "motion";
  add("binary_sensor", "motion", "Motion", motion);
  json connected = on_off("connected");
  connected["device_class"] = "connectivity";
  connected["entity_category"] = "diagnostic";
  // Not tied to the camera's connection: otherwise it would turn unavailable at a disconnect
  // instead of showing OFF.
  add("binary_sensor", "connected", "Connected", connected, false);
  for (int n : {1, 2}) {
    const std::string in = "input" + std::to_string(n), outn = "output" + std::to_string(n);
    add("binary_sensor", in, "Input " + std::to_string(n), on_off(in));
    json sw = on_off(outn);
    sw["command_topic"] = topics.OutputSet(camera.id, n);
    sw["state_on"] = "ON";
    sw["state_off"] = "OFF";
    add("switch", outn, "Output " + std::to_string(n), sw);
  }
  add("camera", "snapshot", "Motion picture", json{{"topic", topics.Of(camera.id, "snapshot")}});
  add("sensor", "fps", "Frame rate",
      json{{"state_topic", topics.Of(camera.id, "fps")},
           {"unit_of_measurement", "fps"},
           {"state_class", "measurement"},
           {"entity_category", "diagnostic"}});
  return out;
}

}  // namespace mqtt
