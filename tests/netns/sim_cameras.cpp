/*
 * Builds one simulated camera per namespace of a TestNet, with an identity derived from its index,
 * and starts the requested responders inside that namespace. A single failed start gives up the
 * whole set.
 */
#include "netns/sim_cameras.h"

#include <arpa/inet.h>

#include <cstring>

namespace netns {

camsim::Mac SimMac(size_t k) { return {0x00, 0x50, 0xC2, 0x77, 0x00, static_cast<uint8_t>(k)}; }

std::vector<SimCamera> StartCameras(const TestNet& net, SimOptions opts) {
  std::vector<SimCamera> cams;
  for (size_t k = 0; k < net.cameras().size(); ++k) {
    camsim::CameraState::Options o;
    o.identity.mac = SimMac(k);
    in_addr a{};
    inet_pton(AF_INET, net.cameras()[k].address.c_str(), &a);
    std::memcpy(o.identity.ip.data(), &a.s_addr, 4);
    o.identity.mask = {255, 255, 255, 0};
    o.identity.gateway = {10, 77, 0, 1};
    o.identity.name = "cam" + std::to_string(k);
    SimCamera c;
    c.state = std::make_unique<camsim::CameraState>(o);
    bool ok = true;
    net.InCamera(k, [&] {
      if (opts.datagram) {
        camsim::DatagramCamera::Options dopt;
        dopt.answer_by_broadcast = opts.answer_by_broadcast;
        c.dgram = std::make_unique<camsim::DatagramCamera>(*c.state, dopt);
        ok = ok && c.dgram->Start();
      }
      if (opts.multicast) {
        camsim::MulticastCamera::Options mo;
        mo.interface_address = net.cameras()[k].address;
        c.mcast = std::make_unique<camsim::MulticastCamera>(*c.state, mo);
        ok = ok && c.mcast->Start();
      }
    });
    if (!ok) return {};
    // The responders refer to the state, which stays at its heap address when the SimCamera moves.
    cams.push_back(std::move(c));
  }
  return cams;
}

}  // namespace netns
