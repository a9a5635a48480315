// Simulated cameras for the namespace test net: one per camera namespace,
// each with its own state (MAC 00:50:C2:77:00:k, the namespace's address,
// mask 255.255.255.0, gateway 10.77.0.1, name "cam<k>"), a datagram
// responder on port 62976 and a multicast responder on 224.0.0.1:13579.
#pragma once

#include <memory>
#include <vector>

#include "camsim/camera_state.h"
#include "camsim/datagram_camera.h"
#include "camsim/multicast_camera.h"
#include "netns/test_net.h"

namespace netns {

struct SimCamera {
  std::unique_ptr<camsim::CameraState> state;
  std::unique_ptr<camsim::DatagramCamera> dgram;   // null when not asked for
  std::unique_ptr<camsim::MulticastCamera> mcast;  // null when not asked for
};

struct SimOptions {
  bool datagram = true;
  bool multicast = true;
  bool answer_by_broadcast = false;  // datagram answers to 255.255.255.255
};

// Starts the cameras inside their namespaces; an empty vector when one
// could not start.
std::vector<SimCamera> StartCameras(const TestNet& net, SimOptions opts = {});

camsim::Mac SimMac(size_t k);

}  // namespace netns
