// tavik set-address: give a camera, named by its MAC address, a new IPv4
// address, mask and gateway without an IP route to it: by broadcast datagram,
// or by the multicast protocol.
//
// Both ways send to the broadcast address or the multicast group; run the job
// only on a network where that is wanted.
#include <cstdio>
#include <string>
#include <vector>

#include "address_text.h"
#include "camera_options.h"
#include "commands.h"
#include "tavik/discovery.h"

namespace {

constexpr char kJob[] = "tavik set-address";
constexpr char kUsage[] =
    "usage: tavik set-address --mac MAC --ip X --mask M [--gateway G] [--multicast]\n"
    "Sets the address of the camera with that MAC (00:50:C2:01:02:03, or six dotted\n"
    "decimals as 'tavik search' shows it: 0.80.194.1.2.3). By default by broadcast datagram (up to three "
    "tries of 3 s);\n"
    "with --multicast by the multicast protocol, after a multicast search (at least\n"
    "10 s per local address) that finds the local address to speak from.\n"
    "Exit status: 0 when the camera took the address, 1 when it did not answer or\n"
    "refused, 2 on a bad command line.\n";

}  // namespace

int RunSetAddressCommand(int argc, char** argv) {
  std::optional<std::string> mac, ip, mask, gateway;
  bool multicast = false;
  std::vector<cli::Option> opts{{"--mac", &mac},
                                {"--ip", &ip},
                                {"--mask", &mask},
                                {"--gateway", &gateway},
                                {"--multicast", nullptr, &multicast}};
  if (int rc = cli::ParseArgs(argc, argv, opts, kJob, kUsage); rc != cli::kOk)
    return rc == cli::kHelpShown ? cli::kOk : rc;
  if (!mac || !ip || !mask) return cli::UsageError(kJob, "--mac, --ip and --mask are required", kUsage);
  const auto parsed_mac = tools::ParseMac(*mac);
  if (!parsed_mac) return cli::UsageError(kJob, "bad MAC address '" + *mac + "'", kUsage);
  if (!tools::IsIpv4(*ip)) return cli::UsageError(kJob, "bad IPv4 address '" + *ip + "'", kUsage);
  if (!tools::IsIpv4(*mask)) return cli::UsageError(kJob, "bad mask '" + *mask + "'", kUsage);
  if (gateway && !tools::IsIpv4(*gateway))
    return cli::UsageError(kJob, "bad gateway '" + *gateway + "'", kUsage);

  if (multicast) std::fprintf(stderr, "%s: finding the local addresses (multicast search)...\n", kJob);
  tavik::Status s = tavik::SetAddress({.mac = tools::DottedMac(*parsed_mac),
                                       .address = *ip,
                                       .subnet_mask = *mask,
                                       .gateway = gateway.value_or(""),
                                       .multicast = multicast});
  if (!s.ok()) return cli::Failed(kJob, s);
  std::printf("%s: %s mask %s gateway %s\n", tools::DottedMac(*parsed_mac).c_str(), ip->c_str(),
              mask->c_str(), gateway ? gateway->c_str() : "0.0.0.0");
  return cli::kOk;
}
