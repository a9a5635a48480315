// tavik probe: aim a control at a camera (RemoteHost), show the kind of
// access it settled on and the camera's device record.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "job_args.h"
#include "json_writer.h"

namespace {

constexpr char kJob[] = "tavik probe";
constexpr char kUsage[] =
    "usage: tavik probe --host HOST[:PORT] [--user U] [--password P] [--json]\n"
    "Sets the camera address, then prints the access mode it settled on (TCPMode:\n"
    "1 HTTP, 0 datagrams and the camera's TCP protocol), the port, and the camera's\n"
    "device record: name, model, location, MAC, firmware/ROM/hardware versions,\n"
    "address, mask, gateway and protocol flags. When setting the address brought no\n"
    "record, the camera is asked once more (ProbeCamera); in TCP mode, which is also\n"
    "what an address without a camera settles on, that is a datagram to the camera's\n"
    "address, up to three tries of 5 s. The password may also come from\n"
    "$TAVIK_PASSWORD.\n"
    "Exit status: 0 with a device record, 1 without one, 2 on a bad command line.\n";

using Getter = HRESULT (CGif89a3::*)(BSTR*);
const std::vector<std::pair<const char*, Getter>> kFields = {
    {"name", &CGif89a3::get_FoundDevServerName},    {"model", &CGif89a3::get_FoundDevServerModel},
    {"location", &CGif89a3::get_FoundDevLocation},  {"mac", &CGif89a3::get_FoundDevMACAddress},
    {"firmware", &CGif89a3::get_FoundDevFWVersion}, {"rom", &CGif89a3::get_FoundDevROMVersion},
    {"hardware", &CGif89a3::get_FoundDevHWVersion}, {"ip", &CGif89a3::get_FoundIPAddress},
    {"mask", &CGif89a3::get_FoundSubnetMask},       {"gateway", &CGif89a3::get_FoundDefaultGateway},
    {"protocol", &CGif89a3::get_FoundDevProtocol},
};

bool HasRecord(CGif89a3& c) { return cli::Text(c, &CGif89a3::get_FoundDevMACAddress) != "0.0.0.0.0.0"; }

}  // namespace

int RunProbeCommand(int argc, char** argv) {
  cli::CameraOptions cam;
  bool json = false;
  std::vector<cli::Option> opts{{"--json", nullptr, &json}};
  cam.AddTo(&opts);
  if (int rc = cli::ParseArgs(argc, argv, opts, kJob, kUsage); rc != cli::kOk)
    return rc == cli::kHelpShown ? cli::kOk : rc;
  if (!cam.Check(kJob, kUsage)) return cli::kUsage;

  CGif89a3 c;
  if (!cli::OpenCamera(c, cam, kJob)) return cli::kFailed;
  c.put_FoundIndex(-1);  // the found-device properties describe the current camera
  bool have = HasRecord(c);
  LONG err = 0;
  if (!have) {
    LONG r = 0;
    c.ProbeCamera(&r);
    c.get_ErrCode(&err);
    have = r == -1 && HasRecord(c);
  }
  const long mode = cli::Number(c, &CGif89a3::get_TCPMode);
  const long port = cli::Number(c, &CGif89a3::get_RemotePort);
  if (json) {
    std::printf("{\"TCPMode\":%ld,\"RemotePort\":%ld", mode, port);
    if (have) {
      for (const auto& [key, get] : kFields)
        std::printf(",%s:%s", shell::JsonString(key).c_str(), shell::JsonString(cli::Text(c, get)).c_str());
      SHORT status = 0;
      c.get_FoundDevServerStatus(&status);
      std::printf(",\"status\":%d,\"uptime\":%ld", int(status),
                  cli::Number(c, &CGif89a3::get_FoundDevUpTime));
    } else {
      std::fputs(",\"device\":null", stdout);
    }
    std::fputs("}\n", stdout);
  } else {
    std::printf("TCPMode=%ld\nRemotePort=%ld\n", mode, port);
    if (have)
      for (const auto& [key, get] : kFields) std::printf("%s=%s\n", key, cli::Text(c, get).c_str());
  }
  if (!have) {
    std::fprintf(stderr, "%s: no device record from %s (ErrCode %d)\n", kJob, cam.host->c_str(), int(err));
    return cli::kFailed;
  }
  return cli::kOk;
}
