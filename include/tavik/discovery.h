// Finding cameras on the local network and giving one a new address.
//
// Both send to the broadcast address and the multicast group of the local
// network: use them only where that is wanted. Each call blocks its thread
// for the search (16 s or more); calls from several threads are serialized.
#pragma once
#include <string>
#include <vector>

#include "tavik/device_info.h"
#include "tavik/status.h"

namespace tavik {

struct SearchOptions {
  bool multicast_only = false;  // skip the broadcast search
};

// Every camera that answered, in the order found.
Result<std::vector<DeviceInfo>> Search(const SearchOptions& options = {});

struct AddressChange {
  std::string mac;      // the camera's MAC as a search shows it: "0.80.194.1.2.3"
  std::string address;  // the new dotted IPv4 address
  std::string subnet_mask;
  std::string gateway;  // empty: 0.0.0.0
  // Through the multicast protocol (the camera must have answered a
  // multicast search from this computer) instead of by broadcast.
  bool multicast = false;
};

Status SetAddress(const AddressChange& change);

}  // namespace tavik
