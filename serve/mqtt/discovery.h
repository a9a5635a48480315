// Home Assistant MQTT discovery: the retained config messages under
// {discovery_prefix}/{component}/tavik_{camera}/{object}/config that make
// one device per camera with its motion sensor, connection sensor, the two
// inputs, the two output switches, the motion picture and the frame rate.
// The camera's entities are available while the service is online and the
// camera connected; the connection sensor while the service is online.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace mqtt {

struct CameraDevice {
  std::string id;     // the camera's id in the configuration
  std::string name;   // shown in Home Assistant; the id when empty
  std::string model;  // from the camera's device record, when known
  std::string firmware;
};

struct Message {
  std::string topic;
  std::string payload;
};

std::vector<Message> DiscoveryMessages(const std::string& discovery_prefix, const std::string& topic_prefix,
                                       const CameraDevice& camera);

}  // namespace mqtt
