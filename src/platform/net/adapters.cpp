/*
 * Reads the system's interface list through getifaddrs, where an interface's MAC and each of its
 * IPv4 addresses sit in separate entries. ListLocalAddresses collects both by interface name in
 * one walk and joins them afterwards, so the order of the entries does not matter.
 * InterfaceOfAddress walks a list of its own for one address. Neither keeps state between calls.
 */
#include "platform/net/adapters.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace net {

std::optional<std::vector<LocalAddress>> ListLocalAddresses() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::vector<std::string> order;  // interface names in order of first appearance
  std::map<std::string, std::array<uint8_t, 6>> macs;
  std::map<std::string, std::vector<in_addr>> addrs;
  for (ifaddrs* p = list; p; p = p->ifa_next) {
    if (!p->ifa_name || !p->ifa_addr || (p->ifa_flags & IFF_LOOPBACK)) continue;
    const std::string name = p->ifa_name;
    if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
    if (p->ifa_addr->sa_family == AF_PACKET) {
      const auto* ll = reinterpret_cast<const sockaddr_ll*>(p->ifa_addr);
      std::array<uint8_t, 6> mac{};
      // Hardware addresses of any other length leave the MAC at zero.
      if (ll->sll_halen == 6) std::memcpy(mac.data(), ll->sll_addr, 6);
      macs[name] = mac;
    } else if (p->ifa_addr->sa_family == AF_INET) {
      addrs[name].push_back(reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr);
    }
  }
  freeifaddrs(list);
  std::vector<LocalAddress> out;
  for (const auto& name : order) {
    auto a = addrs.find(name);
    // An interface seen only through its MAC or an IPv6 address is in the order but has no IPv4
    // entry, so it gives no result.
    if (a == addrs.end()) continue;
    for (const in_addr& addr : a->second) {
      LocalAddress la;
      la.interface_name = name;
      la.ifindex = if_nametoindex(name.c_str());
      if (auto m = macs.find(name); m != macs.end()) la.mac = m->second;
      la.address = addr;
      out.push_back(la);
    }
  }
  return out;
}

unsigned InterfaceOfAddress(const in_addr& address) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  unsigned index = 0;
  // Stops at the first match. Loopback is not skipped here, unlike in the list above.
  for (ifaddrs* p = list; p && !index; p = p->ifa_next) {
    if (!p->ifa_addr || p->ifa_addr->sa_family != AF_INET || !p->ifa_name) continue;
    if (reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr == address.s_addr)
      index = if_nametoindex(p->ifa_name);
  }
  freeifaddrs(list);
  return index;
}

}  // namespace net
