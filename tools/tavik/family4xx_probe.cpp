#include "family4xx_probe.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "api/automation.h"
#include "api/failure_status.h"
#include "bstr_text.h"
#include "deadline.h"
#include "json_writer.h"

namespace jobs {
namespace {

constexpr LONG kDeviceInformation = 83;  // the frame protocol's device-information command

struct Probed {
  tavik::Status status;
  std::vector<std::pair<const char*, std::string>> text;
  std::vector<std::pair<const char*, long>> numbers;
};

// Why a 4XX exchange failed: the recorded cause, else what ErrCode says.
tavik::Status Why(CGif89a3& c, const std::string& what) {
  LONG err = 0;
  c.get_ErrCode(&err);
  session::Failure f = c.conn.last_failure.Get();
  if (f.cause != session::Cause::kNone) return tavik::internal::FromFailure(f, err);
  const std::string peer = tavik::internal::CameraPeer(c);
  if (err == 12) return tavik::Status(tavik::Cause::kNetwork, "cannot connect to " + peer, peer, 12);
  if (err == 14) return tavik::Status(tavik::Cause::kSendFailed, "cannot send to " + peer, peer, 14);
  return tavik::Status(tavik::Cause::kBadAnswer, what, peer, err);
}

Probed Ask(CGif89a3& c, int frame_port) {
  Probed p;
  c.put_Qrb4xxIPort(frame_port);
  c.put_FoundIndex(-1);  // the found-device properties describe this camera
  BSTR answer = nullptr;
  c.conn.last_failure.Clear();
  c.GetQ4xxValue(kDeviceInformation, &answer);
  if (tools::Narrow(answer) == "ERROR") {
    const int port = c.conn.RemotePort.load();
    c.conn.RemotePort = frame_port;  // the frames went to this port: name it
    p.status = Why(c, "no 4XX device information from port " + std::to_string(frame_port));
    c.conn.RemotePort = port;
    return p;
  }
  p.text = {{"name", tools::Text(c, &CGif89a3::get_FoundDevServerName)},
            {"mac", tools::Text(c, &CGif89a3::get_FoundDevMACAddress)},
            {"ip", tools::Text(c, &CGif89a3::get_FoundIPAddress)},
            {"protocol", tools::Text(c, &CGif89a3::get_FoundDevProtocol)}};
  p.numbers = {{"pan_tilt", tools::Number(c, &CGif89a3::get_PT_Support)},
               {"wireless", tools::Number(c, &CGif89a3::get_Wireless_Support)}};
  LONG r = 0;
  c.conn.last_failure.Clear();
  c.GetQrb4xxPort(&r);
  if (r != -1) {
    p.status = Why(c, "the camera's port page could not be read");
    return p;
  }
  p.numbers.push_back({"control_port", tools::Number(c, &CGif89a3::get_Qrb4xxCPort)});
  p.numbers.push_back({"stream_port", tools::Number(c, &CGif89a3::get_Qrb4xxSPort)});
  p.numbers.push_back({"frame_port", tools::Number(c, &CGif89a3::get_Qrb4xxIPort)});
  c.GetQrx4XXHName(&r);
  if (r == -1) p.text.push_back({"location", tools::Text(c, &CGif89a3::get_m_sQrb4XXHName)});
  return p;
}

}  // namespace

int ProbeFamily4xx(const cli::CameraOptions& o, int frame_port, bool json, const char* job) {
  Deadline deadline(job, *o.host, std::chrono::seconds(o.timeout_s));
  tavik::Camera camera;
  // The 4XX series has no probe of its own: aimed as an HTTP camera, nothing
  // is asked before the frames.
  tavik::Target t = o.Target();
  t.mode = tavik::Mode::kHttp;
  cli::Detail(o, job, "asking %s, frames on port %d", t.host.c_str(), frame_port);
  if (tavik::Status s = camera.Open(t); !s.ok()) return cli::Failed(job, s);
  Probed p;
  tavik::internal::WithControl(camera, [&](CGif89a3& c) { p = Ask(c, frame_port); });
  if (!p.status.ok()) return cli::Failed(job, p.status);
  if (json) {
    std::fputs("{\"family\":\"4xx\"", stdout);
    for (const auto& [k, v] : p.text) std::printf(",\"%s\":%s", k, shell::JsonString(v).c_str());
    for (const auto& [k, v] : p.numbers) std::printf(",\"%s\":%ld", k, v);
    std::fputs("}\n", stdout);
  } else {
    std::puts("family=4xx");
    for (const auto& [k, v] : p.text) std::printf("%s=%s\n", k, v.c_str());
    for (const auto& [k, v] : p.numbers) std::printf("%s=%ld\n", k, v);
  }
  return cli::kOk;
}

}  // namespace jobs
