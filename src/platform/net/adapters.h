// The local computer's IPv4 addresses with the MAC address of their
// interface, as the multicast search numbers them.
#pragma once
#include <netinet/in.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace net {

struct LocalAddress {
  std::string interface_name;
  unsigned ifindex = 0;
  std::array<uint8_t, 6> mac{};  // zero when the interface has none
  in_addr address{};
};

// Every IPv4 address of every interface but loopback: interfaces in the
// system's order (first appearance in the interface list), the addresses of
// each in order. nullopt when the system refuses the list.
std::optional<std::vector<LocalAddress>> ListLocalAddresses();

// The index of the interface holding this local address; 0 when none does.
unsigned InterfaceOfAddress(const in_addr& address);

}  // namespace net
