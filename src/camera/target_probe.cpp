#include "camera/target_probe.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera/exchange.h"
#include "camera/probe_datagram.h"
#include "codec/device_record.h"
#include "codec/dotted_text.h"
#include "platform/net/socket_client.h"
#include "platform/net/wire_trace.h"
#include "platform/sys/clock.h"
#include "platform/sys/proxy_settings.h"
#include "state/mode_wait.h"
#include "transport/connect.h"
#include "transport/failures.h"
#include "transport/request_line.h"

namespace camera {
namespace {

constexpr size_t kProxyTextLimit = 79;
constexpr size_t kTimingAnswerBytes = 56;

enum class ProbeKind { kTarget, kWebPort };

// Copies the 226-byte record at the start of body into the current device
// answer, and the record's MAC into the answer header's MAC field.
void StoreDeviceRecord(session::Connection& conn, const uint8_t* body) {
  namespace rec = discovery::rec;
  std::memcpy(conn.m_byCurrentDevice.data() + rec::kRecordStart, body, rec::kRecordSize);
  std::memcpy(conn.m_byCurrentDevice.data() + rec::kMac, body + (rec::kRecordMac - rec::kRecordStart), 6);
}

// Reads the body of a device answer by its length and stores the record.
void TakeDeviceBody(session::Connection& conn, transport::Answer& answer, size_t capacity) {
  std::vector<uint8_t> body(std::max(capacity, discovery::rec::kRecordSize), 0);
  answer.BodyByLength(body.data(), capacity, conn.Timeout.load());
  StoreDeviceRecord(conn, body.data());
}

// The probe chooses the route itself: it falls back from the proxy to the
// camera, and tests the proxy alone.
// A connection that counts and fails leaves its cause in last_failure.
bool ConnectDirect(net::SocketClient& c, session::Connection& conn, int port, int timeout) {
  transport::Connected r =
      transport::Connect(c, transport::Target::Of(conn).AtPort(port), transport::Route::kDirect, timeout);
  if (!r) conn.last_failure.Note(std::move(r.failure));
  return r.ok;
}
bool ConnectProxy(net::SocketClient& c, const session::Connection& conn, int timeout) {
  return bool(transport::Connect(c, transport::Target::Of(conn), transport::Route::kProxy, timeout));
}

bool AnyTcpModeCode(const transport::Answer& a) {
  return a.Contains("02") || a.Contains("05") || a.Contains("03");
}

// Steps shared by both setters: the timing request that sizes
// m_lConnectTimeout, then the device request that settles TCPMode.
void RunProbe(session::Connection& conn, session::Credentials& cred, int32_t web_port, ProbeKind kind) {
  // First connection: the proxy if one is in use, else (or when it fails)
  // the camera.
  net::SocketClient first;
  bool connected = false;
  if (conn.ProxyFlag.load() == 1) {
    connected = ConnectProxy(first, conn, kProbeConnectTimeoutS);
    if (!connected) conn.ProxyFlag = 0;
  }
  if (!connected) connected = ConnectDirect(first, conn, web_port, kProbeConnectTimeoutS);
  if (!connected) {
    conn.TCPMode = 0;
    return;
  }

  // Timing request: no user agent, no authorization.
  std::string timing;
  transport::AppendRequestLine(timing, transport::Target::Of(conn).AtPort(web_port), "GET", "/HOME.htm",
                               "HTTP/1.0");
  timing += "\r\n\r\n";
  const transport::Target timing_target = transport::Target::Of(conn).AtPort(web_port);
  const std::string timing_peer = transport::PeerOf(timing_target, transport::RouteOf(timing_target));
  first.ClearReceiveBuffer();
  sys::Clock& clock = *conn.clock;
  const uint32_t sent_at = clock.TickCount();
  if (first.Send(timing) != static_cast<int>(timing.size())) {
    conn.last_failure.Note(transport::FromErrno(session::Cause::kSendFailed, timing_peer, errno));
    first.Close();
    conn.TCPMode = 0;
    return;
  }
  net::TraceSent(timing_peer, timing);
  first.WaitForData(kTimingAnswerWaitMs);
  uint8_t scrap[kTimingAnswerBytes];
  net::TraceReceived(timing_peer,
                     std::span<const uint8_t>(scrap, first.ReceiveExact(scrap, sizeof scrap, 5)));
  first.ClearReceiveBuffer();
  first.Close();
  const int64_t elapsed = int64_t(uint32_t(clock.TickCount() - sent_at));
  conn.m_lConnectTimeout = ConnectTimeoutFor(elapsed);

  // Second connection and the device request.
  sys::Sleep(100);
  const int timeout = conn.m_lConnectTimeout.load();
  auto link = std::make_unique<net::SocketClient>();
  if (conn.ProxyFlag.load() == 1) {
    connected = ConnectProxy(*link, conn, timeout);
    if (!connected) {
      connected = ConnectDirect(*link, conn, web_port, timeout);
      if (connected) conn.ProxyFlag = 0;
    }
  } else {
    connected = ConnectDirect(*link, conn, web_port, timeout);
  }
  if (connected) conn.last_failure.Clear();  // a first connect that fell back is not this probe's failure
  if (!connected) {
    conn.TCPMode = 0;
    return;
  }
  const transport::Target target = transport::Target::Of(conn).AtPort(web_port);
  Request request = Get("/DevInfo.CGI");
  request.idle_limit_100ms = conn.Timeout.load() * 10;
  // A TCP-mode camera greets every connection with its code at once; the
  // codes below are looked for in that greeting. Dropped as stale bytes, it
  // would leave only the camera's refusal of the request, and whether the
  // camera is taken for TCP mode would depend on which came first.
  request.keep_received = true;
  transport::Answer answer = Transact(std::move(link), target, cred, request);
  if (!answer.answered()) {
    conn.last_failure.Note(answer.failure());
    conn.TCPMode = 0;
    return;
  }

  conn.TCPMode = 1;
  if (!answer.HeaderEnd()) {
    if (AnyTcpModeCode(answer)) conn.TCPMode = 0;
    return;
  }
  if (AnyTcpModeCode(answer) || answer.Contains("404")) {
    conn.TCPMode = 0;
    return;
  }
  if (kind == ProbeKind::kTarget) {
    conn.RemotePort = web_port;
    if (!answer.Contains(" 200") || !answer.ContentLength()) return;
    TakeDeviceBody(conn, answer, kDeviceBodyBuffer);
  } else {
    if (!answer.ContentLength()) return;
    TakeDeviceBody(conn, answer, kDeviceBodyBuffer);
  }
}

}  // namespace

int32_t DecimalValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > INT32_MAX) {
      v = INT32_MAX;
      break;
    }
  }
  return static_cast<int32_t>(negative ? -v : v);
}

void ProxyStep(session::Connection& conn, Setter setter) {
  if (conn.ProxyFlag.load() != -1) return;
  sys::ProxySettings settings = sys::ReadProxySettings();
  std::string server = settings.server.substr(0, std::min(settings.server.size(), kProxyTextLimit));
  if (settings.enable != 1 || server.empty()) return;  // undecided: asked again next time
  conn.ProxyFlag = 1;
  size_t colon = server.find(':');
  if (colon != std::string::npos) {
    conn.ProxyServer.set(server.substr(0, colon));
    conn.ProxyPort = DecimalValue(std::string_view(server).substr(colon + 1));
  }
  if (setter == Setter::kRemoteWeb && colon == std::string::npos) return;  // stays 1, untested
  // The reachability test. A client of its own, so that a test during a
  // running stream cannot cut the stream's picture connection.
  net::SocketClient test;
  int timeout = setter == Setter::kRemoteHost ? kProbeConnectTimeoutS : conn.m_lConnectTimeout.load();
  if (!ConnectProxy(test, conn, timeout)) conn.ProxyFlag = 0;
  test.Close();
}

void SetRemoteHost(session::Connection& conn, session::Credentials& cred, std::string_view text) {
  conn.last_failure.Clear();
  ProxyStep(conn, Setter::kRemoteHost);
  sys::Sleep(100);

  conn.RemoteHost.set(text);
  std::string rest = conn.RemoteHost.get();
  if (rest.rfind("HTTP://", 0) == 0 || rest.rfind("http://", 0) == 0) {
    conn.TCPMode = 1;
    rest.erase(0, 7);
  }
  int32_t web_port;
  size_t colon = rest.find(':');
  if (colon != std::string::npos) {
    conn.m_bPortInHost = 1;
    web_port = DecimalValue(std::string_view(rest).substr(colon + 1));
    conn.RemotePort = web_port;
    rest.erase(colon);
  } else {
    conn.RemotePort = session::kDefaultCameraPort;
    web_port = kDefaultWebPort;
  }
  conn.m_sHostName.set(rest);

  // m_byHostIP: from the dotted text, or from the name's first address. A
  // name that does not resolve leaves zeros, so no datagram goes to the
  // previous camera's address.
  if (net::SocketClient::IsAddress(rest)) {
    ParseDottedText(rest, conn.m_byHostIP.data(), 4);
  } else {
    char dotted[64] = {};
    conn.m_byHostIP.fill(0);
    if (net::SocketClient::AddressFromName(rest, dotted, sizeof dotted))
      ParseDottedText(dotted, conn.m_byHostIP.data(), 4);
  }
  RunProbe(conn, cred, web_port, ProbeKind::kTarget);
}

void SetRemoteWeb(session::Connection& conn, session::Credentials& cred, int32_t web_port) {
  conn.last_failure.Clear();
  ProxyStep(conn, Setter::kRemoteWeb);
  if (!session::WaitForSettledMode(conn)) {
    transport::NoteUnsettled(conn);
    return;
  }
  if (web_port == 0) return;
  conn.RemoteWeb = web_port;
  conn.RemotePort = web_port;
  RunProbe(conn, cred, web_port, ProbeKind::kWebPort);
}

int32_t ProbeCamera(session::Connection& conn, session::Credentials& cred) {
  conn.last_failure.Clear();
  if (!session::WaitForSettledMode(conn)) {
    conn.ErrCode = transport::kErrConnectFailed;
    transport::NoteUnsettled(conn);
    return 0;
  }
  if (conn.TCPMode.load() == 0) {
    int32_t val = 0;
    ProbeByDatagram(conn, &val);
    return val;
  }
  transport::Target target = transport::Target::Of(conn);
  Request request = Get("/DevInfo.CGI");
  request.style = Style::kExact;
  request.wait_s = target.timeout_s;
  request.extra_connect_s = 5;
  transport::Answer answer = Exchange(target, cred, request);
  const std::string peer = transport::PeerOf(target, transport::RouteOf(target));
  conn.last_failure.Note(answer.failure());
  switch (answer.outcome()) {
    case transport::Outcome::kConnectFailed:
      conn.ErrCode = transport::kErrConnectFailed;
      return 0;
    case transport::Outcome::kSendFailed:
      return 0;
    case transport::Outcome::kNothingReceived:
      conn.ErrCode = transport::kErrBadAnswer;
      return 0;
    case transport::Outcome::kAnswered:
      break;
  }
  if (!answer.HeaderEnd() || answer.Contains("404") || !answer.Contains("200"))
    conn.last_failure.Note(transport::UnexpectedAnswer(answer, peer));
  if (!answer.HeaderEnd()) {
    conn.ErrCode = transport::kErrBadAnswer;
    return 0;
  }
  if (answer.Contains("404")) return 0;
  if (!answer.Contains("200")) return 0;
  if (answer.ContentLength()) TakeDeviceBody(conn, answer, kProbeCameraBodyBuffer);
  return -1;
}

}  // namespace camera
