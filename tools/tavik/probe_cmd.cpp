// tavik probe: open a camera, show the kind of access it settled on and the
// camera's device record; with --family 4xx, a camera of the 4XX series
// through its frame protocol and its web forms.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "camera_options.h"
#include "commands.h"
#include "deadline.h"
#include "family4xx_probe.h"
#include "json_writer.h"

namespace {

constexpr char kJob[] = "tavik probe";
constexpr char kUsage[] =
    "usage: tavik probe --host HOST[:PORT] [--user U] [--password P] [--json]\n"
    "                   [--family 4xx [--frame-port N]] [--timeout S] [--verbose | --quiet]\n"
    "Opens the camera, then prints the access mode it settled on (TCPMode: 1 HTTP,\n"
    "0 datagrams and the camera's TCP protocol), the port, and the camera's device\n"
    "record: name, model, location, MAC, firmware/ROM/hardware versions, address,\n"
    "mask, gateway and protocol flags. The password may also come from\n"
    "$TAVIK_PASSWORD.\n"
    "--family 4xx asks a 4XX-series camera instead: its device information over the\n"
    "frame protocol on --frame-port (default 5100) and, from its web forms on PORT,\n"
    "its service ports and location.\n"
    "--timeout S gives up after S seconds when the camera does not answer\n"
    "(default 15).\n"
    "Exit status: 0 with a device record, 1 without one (the cause is printed\n"
    "first), 2 on a bad command line.\n";

// Turns the mode into the number printed as TCPMode: 0 for TCP, 2 for the older HTTP block, and 1
// for any other mode. The 2 is not among the values the usage text explains.
int TcpModeOf(tavik::Mode m) {
  return m == tavik::Mode::kTcp ? 0 : m == tavik::Mode::kHttpOlderBlock ? 2 : 1;
}

// Pairs the text fields with their printed names in output order; both output forms use this list,
// so a field added here appears in both. The values are copied, so the list does not depend on the
// record afterwards.
std::vector<std::pair<const char*, std::string>> Fields(const tavik::DeviceInfo& d) {
  return {{"name", d.name},
          {"model", d.model},
          {"location", d.location},
          {"mac", d.mac},
          {"firmware", d.firmware_version},
          {"rom", d.rom_version},
          {"hardware", d.hardware_version},
          {"ip", d.address},
          {"mask", d.subnet_mask},
          {"gateway", d.gateway},
          {"protocol", d.protocol}};
}

}  // namespace

// Serves two kinds of camera. With --family 4xx everything after the argument checks is handed to
// ProbeFamily4xx; otherwise the camera is opened, its device record read, and the mode, port and
// record printed.
int RunProbeCommand(int argc, char** argv) {
  cli::CameraOptions cam;
  bool json = false;
  std::optional<std::string> family, frame_port;
  std::vector<cli::Option> opts{
      {"--json", nullptr, &json}, {"--family", &family}, {"--frame-port", &frame_port}};
  cam.AddTo(&opts);
  if (int rc = cli::ParseArgs(argc, argv, opts, kJob, kUsage); rc != cli::kOk)
    return rc == cli::kHelpShown ? cli::kOk : rc;
  if (!cam.Check(kJob, kUsage)) return cli::kUsage;
  if (family && *family != "4xx") return cli::UsageError(kJob, "--family takes 4xx", kUsage);
  long port_4xx = 5100;
  // The family is tested first, so --frame-port without --family is refused before its number is
  // looked at. '--family 4xx --frame-port 5200' sets port_4xx to 5200; 0 or 65536 is refused;
  // without the option 5100 stays.
  if (frame_port && !(family && cli::ParseLong(*frame_port, 1, 65535, &port_4xx)))
    return cli::UsageError(kJob, "--frame-port wants a port from 1 to 65535, with --family 4xx", kUsage);
  // This must come before the deadline below, because ProbeFamily4xx arms its own and two watches
  // would run at once. The cast loses nothing, as the port is at most 65535.
  if (family) return jobs::ProbeFamily4xx(cam, int(port_4xx), json, kJob);

  jobs::Deadline deadline(kJob, *cam.host, std::chrono::seconds(cam.timeout_s));
  tavik::Camera c;
  // Set up before Open, so that the opening itself can be traced.
  cli::TraceEvents(c, cam, kJob);
  if (!cli::Open(c, cam, kJob)) return cli::kFailed;
  tavik::Result<tavik::DeviceInfo> info = c.Probe();
  if (!info.ok()) return cli::Failed(kJob, info.status());
  // Read after the opening, because the mode printed is the one the camera settled on, not the one
  // asked for.
  const int mode = TcpModeOf(c.mode());
  if (json) {
    // The object is opened here and closed by the last printf of this branch; nothing in between
    // may return, or the output would be cut off in the middle.
    std::printf("{\"TCPMode\":%d,\"RemotePort\":%d", mode, c.port());
    for (const auto& [key, value] : Fields(*info))
      std::printf(",%s:%s", shell::JsonString(key).c_str(), shell::JsonString(value).c_str());
    // Status and uptime appear in the JSON form only. The cast makes the argument match %lld
    // whatever integer type the field has.
    std::printf(",\"status\":%d,\"uptime\":%lld}\n", info->status, (long long)info->up_time);
  } else {
    std::printf("TCPMode=%d\nRemotePort=%d\n", mode, c.port());
    // Values are printed as they come, without escaping, so a line break inside one would split
    // its line; the JSON form escapes it.
    for (const auto& [key, value] : Fields(*info)) std::printf("%s=%s\n", key, value.c_str());
  }
  return cli::kOk;
}
