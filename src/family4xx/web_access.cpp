#include "family4xx/web_access.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/device_record.h"
#include "family4xx/web_form.h"
#include "platform/net/socket_client.h"
#include "transport/exchange.h"
#include "transport/failures.h"

namespace family4xx {
namespace {

using transport::Answer;
using transport::Outcome;
using transport::ReadPolicy;

// A web-form request on a connection of its own. A request that does not
// fit its buffer is not sent at all (outcome: send failed).
Answer WebExchange(const transport::Target& t, const std::optional<std::string>& request,
                   const ReadPolicy& how, int extra_connect_s = 0) {
  if (!request) {
    return Answer(Outcome::kSendFailed,
                  transport::RequestTooLong(transport::PeerOf(t, transport::RouteOf(t))));
  }
  Answer a = transport::Exchange(t, transport::AsBytes(*request), how, extra_connect_s);
  a.Close();
  return a;
}

std::string Peer(const transport::Target& t) { return transport::PeerOf(t, transport::RouteOf(t)); }

// `refusal` words what a redirect to the error page means for this form.
int32_t FormPost(session::Connection& conn, std::string_view path, const std::string& body,
                 const char* refusal) {
  conn.last_failure.Clear();
  transport::Target t = transport::Target::Of(conn);
  Answer a = WebExchange(t, BuildFormPost(t, path, body),
                         ReadPolicy::UntilQuiet(kFormAnswerSize - 1, t.timeout_s * 10, t.connect_timeout_s));
  if (!a.answered()) {
    conn.ErrCode = transport::ErrCodeOf(a.outcome());
    conn.last_failure.Note(a.failure());
    return 0;
  }
  switch (JudgeFormAnswer(a.text())) {
    case FormVerdict::kAccepted:
      return -1;
    case FormVerdict::kRefused:
      conn.last_failure.Note(transport::LoginRefused(Peer(t), refusal));
      return 0;
    case FormVerdict::kBadAnswer:
      break;
  }
  conn.ErrCode = transport::kErrBadAnswer;
  conn.last_failure.Note(transport::UnexpectedAnswer(a, Peer(t)));
  return 0;
}

// A page fetch: pVal 0 on every failure; only a failed connect sets ErrCode.
std::optional<Answer> PageFetch(session::Connection& conn, std::string_view path, size_t answer_size) {
  conn.last_failure.Clear();
  transport::Target t = transport::Target::Of(conn);
  Answer a = WebExchange(t, BuildPageFetch(t, path), ReadPolicy::Exact(answer_size - 1, t.timeout_s),
                         kPageExtraConnectS);
  if (a.outcome() == Outcome::kConnectFailed) conn.ErrCode = transport::kErrConnectFailed;
  if (!a.answered()) {
    conn.last_failure.Note(a.failure());
    return std::nullopt;
  }
  if (!PageServed(a.text())) {
    conn.last_failure.Note(transport::UnexpectedAnswer(a, Peer(t)));
    return std::nullopt;
  }
  return a;
}

// m_sHostName as a dotted address; zero when it is a name (never the
// 255.255.255.255 that a failed conversion would give).
void PutHostAddress(const std::string& host, uint8_t* out) {
  std::memset(out, 0, 4);
  unsigned a, b, c, d;
  char tail;
  if (!net::SocketClient::IsAddress(host)) return;
  if (std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 ||
      c > 255 || d > 255)
    return;
  out[0] = static_cast<uint8_t>(a);
  out[1] = static_cast<uint8_t>(b);
  out[2] = static_cast<uint8_t>(c);
  out[3] = static_cast<uint8_t>(d);
}

void PutRecordText(discovery::DeviceRecord& r, size_t off, std::string_view text) {
  std::memcpy(&r[off], text.data(), text.size());
  r[off + text.size()] = 0;
}

// The record of a web-form camera: fixed model and name, the address it was
// reached at, a class C mask and the family's factory gateway. Bytes not
// listed are zero, so nothing of a camera seen before is left in it.
void FillProbeRecord(discovery::DeviceRecord& r, const std::string& host) {
  namespace rec = discovery::rec;
  r.fill(0);
  discovery::PutRecordU16(r, 0, 2);
  uint8_t address[4];
  PutHostAddress(host, address);
  for (size_t off : {rec::kAddress, rec::kMcastAddress, rec::kIPAddress}) std::memcpy(&r[off], address, 4);
  PutRecordText(r, rec::kServerModel, "MVR-215");
  PutRecordText(r, rec::kServerName, "MVR-215");
  PutRecordText(r, rec::kLocation, "");
  discovery::PutRecordU16(r, rec::kServerStatus, 2);
  discovery::PutRecordU16(r, rec::kProtocol, 0xC7C8);
  const uint8_t mask[4] = {255, 255, 255, 0};
  const uint8_t gateway[4] = {192, 168, 1, 1};
  std::memcpy(&r[rec::kSubnetMask], mask, 4);
  std::memcpy(&r[rec::kGateway], gateway, 4);
}

}  // namespace

int32_t Login(session::Connection& conn, std::string_view user, std::string_view password) {
  std::string body = "f_CookieValue=" + FormEncode(password) + "&f_LOGIN=" + FormEncode(user);
  return FormPost(conn, kLoginPath, body, "the camera refused the user name and password");
}

int32_t AudioOn(session::Connection& conn, std::string_view password) {
  return FormPost(conn, kAudioOnPath, "f_CookieValue=" + FormEncode(password),
                  "the camera refused the password");
}

int32_t ProbeCamera(session::Connection& conn) {
  if (!PageFetch(conn, kLoginPagePath, kLoginPageAnswerSize)) return 0;
  FillProbeRecord(conn.m_byCurrentDevice, conn.m_sHostName.get());
  return -1;
}

int32_t ReadPorts(session::Connection& conn, session::Family4xx& f4xx) {
  auto a = PageFetch(conn, kPortPagePath, kPageAnswerSize);
  if (!a) return 0;
  Ports4xx p = ParsePortPage(a->text());
  f4xx.Qrb4xxCPort = p.control;
  f4xx.Qrb4xxSPort = p.stream;
  f4xx.Qrb4xxIPort = p.viewer;
  return -1;
}

int32_t ReadLocation(session::Connection& conn, session::Family4xx& f4xx) {
  auto a = PageFetch(conn, kVideoPagePath, kPageAnswerSize);
  if (!a) return 0;
  if (auto name = ParseLocation(a->text())) f4xx.m_sQrb4XXHName.set(*name);
  return -1;
}

}  // namespace family4xx
