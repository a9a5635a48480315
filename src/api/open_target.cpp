/*
 * Validates a camera target and points the control at it, either by letting the control probe the
 * camera or by filling in the connection fields directly. The probing path may start a second
 * connect to the default port first, then reads the mode and failure the probe left in the
 * control, and tests the port itself only when the mode came out as TCP. The direct path parses
 * host and port and writes the fields without contacting the camera.
 */
#include "api/open_target.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "api/control_text.h"
#include "api/failure_status.h"
#include "api/port_check.h"
#include "camera/target_probe.h"
#include "codec/dotted_text.h"
#include "platform/net/socket_client.h"
#include "transport/target.h"

namespace tavik::internal {
namespace {

// One byte stays free for the terminating NUL.
constexpr size_t kMaxHost = 71;  // RemoteHost holds 72 bytes
constexpr size_t kMaxCredential = 259;

bool HasNul(const std::string& s) { return s.find('\0') != std::string::npos; }

// Both prefixes are 7 characters long. The result is a view into the argument and must not outlive
// it.
std::string_view WithoutScheme(std::string_view host) {
  if (host.starts_with("http://") || host.starts_with("HTTP://")) host.remove_prefix(7);
  return host;
}

}  // namespace

Mode ModeOf(int32_t m) {
  switch (m) {
    case 0:
      return Mode::kTcp;
    case 2:
      return Mode::kHttpOlderBlock;
    case session::kModeUnsettled:
      return Mode::kUnknown;
    default:
      return Mode::kHttp;  // the exchange takes every other value for HTTP
  }
}

// The length limit applies to the whole host text, scheme and port included, since that is what
// RemoteHost stores. A target without a mode passes; a mode that is given must be a definite one.
Status CheckTarget(const Target& t) {
  if (WithoutScheme(t.host).empty()) return InvalidArgument("no camera host given");
  if (t.host.size() > kMaxHost)
    return InvalidArgument("the camera host is longer than " + std::to_string(kMaxHost) + " characters");
  if (t.user.size() > kMaxCredential || t.password.size() > kMaxCredential)
    return InvalidArgument("the user or password is longer than " + std::to_string(kMaxCredential) +
                           " characters");
  if (HasNul(t.host) || HasNul(t.user) || HasNul(t.password))
    return InvalidArgument("the host, user or password holds a NUL character");
  if (t.mode && *t.mode == Mode::kUnknown) return InvalidArgument("the camera kind given is unknown");
  return Status();
}

Status AimAndProbe(CGif89a3& c, const std::string& host) {
  // Without a port in the text the probe tries the web port and the camera
  // keeps the default one: that one is tried beside the probe.
  const std::string_view rest = WithoutScheme(host);
  std::optional<PortCheck> beside;
  transport::Target own;
  if (rest.find(':') == std::string_view::npos) {
    own.host = std::string(rest);
    own.port = session::kDefaultCameraPort;
    // Must start before RemoteHost is put, since the put runs the probe; started later, the two
    // connect limits would add up. If the function returns early, the destructor cancels this
    // connect.
    beside.emplace(own, camera::kProbeConnectTimeoutS);
  }

  PutText(c, &CGif89a3::put_RemoteHost, host);
  const int32_t mode = c.conn.TCPMode.load();
  const session::Failure f = c.conn.last_failure.Get();
  // Checked ahead of the recorded cause, so an unsettled kind is reported as a timeout whatever
  // failure was recorded.
  if (mode == session::kModeUnsettled)
    return Status(Cause::kTimedOut, "the camera kind at " + host + " could not be settled", host);
  if (f.cause == session::Cause::kUnresolved) return FromFailure(f);
  if (mode != 0) return Status();
  // The probe settles TCP mode whenever nothing answered it over HTTP: a
  // TCP-mode camera must at least take a connection on its port. When the
  // probe already failed to connect to that very port, that is the answer.
  const transport::Target t = transport::Target::Of(c.conn);
  const std::string peer = transport::PeerOf(t, transport::Route::kDirect);
  using S = session::Cause;
  if ((f.cause == S::kRefused || f.cause == S::kTimedOut || f.cause == S::kNetwork) && f.where == peer)
    return FromFailure(f);
  // The side connect counts only if it went to the host and port the control ended up with;
  // otherwise a fresh check is made with the control's own connect limit.
  const bool beside_that_port = beside && own.host == t.host && own.port == t.port;
  const session::Failure why = beside_that_port ? beside->Wait() : PortCheck(t, t.connect_timeout_s).Wait();
  return FromFailure(why);
}

// Parses the port before touching any field, so a bad one leaves the control as it was.
Status AimWithoutProbe(CGif89a3& c, const std::string& text, Mode mode) {
  std::string_view rest = WithoutScheme(text);
  int port = session::kDefaultCameraPort;
  if (size_t colon = rest.find(':'); colon != std::string_view::npos) {
    std::string_view digits = rest.substr(colon + 1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // The digits must be used up entirely: "cam:8481" gives 8481, while "cam:", "cam:84x" and
    // "cam:70000" are refused.
    if (ec != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535)
      return InvalidArgument("bad port in camera host '" + text + "'");
    rest = rest.substr(0, colon);
    c.conn.m_bPortInHost = 1;
  }
  const std::string host(rest);
  c.conn.RemoteHost.set(text);
  c.conn.m_sHostName.set(host);
  c.conn.RemotePort = port;
  // Cleared first so that no earlier camera's address remains; a name that does not resolve leaves
  // the zeros and is not an error here.
  c.conn.m_byHostIP.fill(0);
  char dotted[64] = {};
  if (net::SocketClient::IsAddress(host))
    camera::ParseDottedText(host, c.conn.m_byHostIP.data(), 4);
  else if (net::SocketClient::AddressFromName(host, dotted, sizeof dotted))
    camera::ParseDottedText(dotted, c.conn.m_byHostIP.data(), 4);
  // The reverse of ModeOf: 0 for TCP, 2 for the older block, 1 for the rest.
  c.put_TCPMode(mode == Mode::kTcp ? 0 : mode == Mode::kHttpOlderBlock ? 2 : 1);
  return Status();
}

}  // namespace tavik::internal
