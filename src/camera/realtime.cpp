/*
 * Reads and switches the camera's inputs, outputs, clock and alarm flags over one of two routes.
 * Calls that reach the camera first clear the last failure, wait until the camera kind is settled,
 * and then branch on TcpMode. The HTTP route makes a new connection per exchange and parses a
 * state line; the TCP route reuses one greeted connection, which is touched under realtime_mu.
 * Both write what they learn into the session's ClockIo and note the cause of a failure in
 * last_failure, while ErrCode is set here by the HTTP route and by an unsettled query.
 */
#include "camera/realtime.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "camera/exchange.h"
#include "camera/state_line.h"
#include "camera/tcp_greeting.h"
#include "camera/tcp_link.h"
#include "codec/realtime_record.h"
#include "platform/sys/clock.h"
#include "state/mode_wait.h"
#include "transport/connect.h"
#include "transport/failures.h"

namespace camera {
namespace {

constexpr std::string_view kIoPath = "/IOCONTROL.CGI";

// Nonzero counts as HTTP, an unsettled mode included, so this is asked only after
// WaitForSettledMode has succeeded.
bool TcpMode(const session::Connection& c) { return c.TCPMode.load() == 0; }

// Date and Day both take the day of the month, as the state line has one value for them; the TCP
// record fills the two separately. EmailImage keeps its old value when the line had no ImageEmail
// or it was not looked for.
void Store(session::ClockIo& io, const StateLine& s) {
  io.IOOut1 = s.Trigger1;
  io.IOOut2 = s.Trigger2;
  io.ImageUpload = s.ImageUpload;
  if (s.ImageEmail) io.EmailImage = *s.ImageEmail;
  io.Year = s.Year;
  io.Month = s.Month;
  io.Date = s.Day;
  io.Day = s.Day;
  io.Hour = s.Hour;
  io.Minute = s.Minute;
  io.Second = s.Second;
  io.TimeString.set(StateTimeString(s));
}

// Opens the real-time connection when it is not usable. Caller holds
// realtime_mu. The connect is bounded by m_lConnectTimeout rather than left
// to the system, so a silent camera cannot hold the caller for minutes.
bool EnsureRealTimeLink(RealTimeParts& p) {
  net::SocketClient& rt = p.links.realtime;
  if (rt.IsConnected()) return true;
  rt.Close();
  // TCP-mode cameras are reached directly, never through the proxy.
  const transport::Target target = transport::Target::Of(p.conn);
  transport::Connected c =
      transport::Connect(rt, target, transport::Route::kDirect, target.connect_timeout_s);
  if (!c) {
    p.conn.last_failure.Note(std::move(c.failure));
    return false;
  }
  session::Failure why;
  // The greeting runs once per connection, before any command; a link found connected above skips
  // it.
  if (RunGreeting(rt, p.conn, p.cred, &why)) return true;
  p.conn.last_failure.Note(std::move(why));
  return false;
}

// "HOST:PORT" of the camera's own port (TCP mode, and the failure reports).
std::string CameraPeer(const session::Connection& c) {
  return transport::PeerOf(transport::Target::Of(c), transport::Route::kDirect);
}

// A read on the real-time connection that brought nothing.
session::Failure NothingRead(net::SocketClient& rt, const session::Connection& c, int wait_s) {
  // A link that is still connected ran out of time; otherwise it is reported as closed. The state
  // is read here, so call this before closing the link. The 64-bit product keeps a long wait from
  // overflowing.
  return rt.IsConnected()
             ? transport::TimedOut(CameraPeer(c),
                                   "no answer within " + transport::LimitText(int64_t(wait_s) * 1000))
             : transport::Closed(CameraPeer(c));
}

// The exchange's failure, or (when it was answered) the answer's.
session::Failure FailureOf(const transport::Answer& a, const transport::Target& t) {
  if (!a.answered()) return a.failure();
  return transport::UnexpectedAnswer(a, transport::PeerOf(t, transport::RouteOf(t)));
}

int32_t GetRealTimeDataTcp(RealTimeParts& p) {
  // Held through send and receive, so no other holder of the lock can come between the command and
  // its answer.
  std::lock_guard<std::mutex> lock(p.links.realtime_mu);
  net::SocketClient& rt = p.links.realtime;
  if (!EnsureRealTimeLink(p)) return 0;
  SocketLink link(rt, CameraPeer(p.conn));
  if (!link.Send(transport::AsBytes("0111"))) {
    p.conn.last_failure.Note(
        transport::FromErrno(session::Cause::kSendFailed, CameraPeer(p.conn), link.send_errno()));
    rt.Close();
    return 0;
  }
  uint8_t record[rtr::kSize + 1] = {};
  const int wait_s = p.conn.Timeout.load();
  // Takes whatever has arrived, perhaps part of the record. If 30 bytes come, the read below
  // continues at record + 30 and asks for the remaining kSize - 30.
  int n = link.ReceiveOnce(std::span<uint8_t>(record, rtr::kSize), wait_s);
  if (n <= 0) {
    p.conn.last_failure.Note(NothingRead(rt, p.conn, wait_s));
    rt.Close();
    return 0;
  }
  // A record split over two segments is completed rather than misread.
  if (static_cast<size_t>(n) < rtr::kSize)
    link.ReceiveExact(std::span<uint8_t>(record + n, rtr::kSize - static_cast<size_t>(n)), wait_s);
  RealTimeValues v = ParseRealTimeRecord(record);
  session::ClockIo& io = p.io;
  io.IOIn1 = v.IOIn1;
  io.IOIn2 = v.IOIn2;
  io.IOOut1 = v.IOOut1;
  io.IOOut2 = v.IOOut2;
  io.Second = v.Second;
  io.Minute = v.Minute;
  io.Hour = v.Hour;
  io.Date = v.Date;
  io.Month = v.Month;
  io.Day = v.Day;
  io.Year = v.Year;
  io.TimeString.set(v.TimeString);
  return -1;
}

Request StateRequest(int idle_limit_100ms) {
  Request r = Get(kIoPath);
  r.answer_size = 1024;
  r.idle_limit_100ms = idle_limit_100ms;
  return r;
}

int32_t GetRealTimeDataHttp(RealTimeParts& p) {
  transport::Target target = transport::Target::Of(p.conn);
  transport::Answer a = Exchange(target, p.cred, StateRequest(target.timeout_s * 10));
  if (!a.answered()) {
    p.conn.ErrCode = transport::ErrCodeOf(a.outcome());
    p.conn.last_failure.Note(a.failure());
    return 0;
  }
  auto line = a.HeaderEnd() && a.Contains("200") ? ParseStateLine(a.text(), true) : std::nullopt;
  if (!line) {
    p.conn.ErrCode = transport::kErrBadAnswer;
    p.conn.last_failure.Note(FailureOf(a, target));
    return 0;
  }
  Store(p.io, *line);
  return -1;
}

// Per-member differences of the HTTP switch.
struct SwitchRule {
  size_t answer_size;
  bool idle_is_100ms;          // IOOut2: 100 ms; the others Timeout x 100 ms
  bool read_back_image_email;  // whether the read-back looks for "&ImageEmail="
};

SwitchRule RuleOf(SwitchItem item) {
  switch (item) {
    case SwitchItem::kIOOut1:
      return {256, false, false};
    case SwitchItem::kIOOut2:
      return {256, true, true};
    default:
      return {512, false, true};
  }
}

// The body names all four switches, so the three not being changed are sent with their stored
// values. Switching IOOut1 to 1 with 0, 1 and 0 stored gives
// "Trigger1=1&Trigger2=0&ImageUpload=1&ImageEmail=0" and two line ends.
std::string SwitchBody(const session::ClockIo& io, SwitchItem item, int32_t value) {
  int32_t t1 = item == SwitchItem::kIOOut1 ? value : io.IOOut1.load();
  int32_t t2 = item == SwitchItem::kIOOut2 ? value : io.IOOut2.load();
  int32_t up = item == SwitchItem::kImageUpload ? value : io.ImageUpload.load();
  int32_t em = item == SwitchItem::kEmailImage ? value : io.EmailImage.load();
  // The fixed text is 48 characters and four 32-bit numbers take at most 11 each, 92 in all, so
  // nothing is cut.
  char body[160];
  std::snprintf(body, sizeof body, "Trigger1=%d&Trigger2=%d&ImageUpload=%d&ImageEmail=%d\r\n\r\n", t1, t2, up,
                em);
  return body;
}

enum class PostResult { kNoAnswer, kNot204, k204 };

// Steps 1-4 of a switch: POST the body; the answer with its header end
// decides. ErrCode is left alone when nothing (or no header end) came; the
// cause of a failure is noted either way.
PostResult PostSwitch(RealTimeParts& p, SwitchItem item, int32_t value, const SwitchRule& rule) {
  transport::Target target = transport::Target::Of(p.conn);
  std::string body = SwitchBody(p.io, item, value);
  // The request only views the body, so the string must live until Exchange returns.
  Request r = Post(kIoPath, std::string_view(body));
  r.answer_size = rule.answer_size;
  // Here the Timeout number itself counts 100 ms steps: 10 waits 1 s, where the state query would
  // wait 10 s.
  r.idle_limit_100ms = rule.idle_is_100ms ? 1 : target.timeout_s;
  transport::Answer a = Exchange(target, p.cred, r);
  // The header end is tested first: a "204" in an answer without it still counts as no answer.
  PostResult result = !a.answered() || !a.HeaderEnd() ? PostResult::kNoAnswer
                      : a.Contains("204")             ? PostResult::k204
                                                      : PostResult::kNot204;
  if (result != PostResult::k204) p.conn.last_failure.Note(FailureOf(a, target));
  return result;
}

// Fetches the state after a successful POST and stores it. ErrCode stays untouched when the values
// were stored and when the connect failed; the other ways out set it.
void ReadBack(RealTimeParts& p, const SwitchRule& rule) {
  sys::Sleep(100);
  transport::Target target = transport::Target::Of(p.conn);
  transport::Answer a = Exchange(target, p.cred, StateRequest(rule.idle_is_100ms ? 1 : target.timeout_s));
  if (!a.answered()) p.conn.last_failure.Note(a.failure());
  if (a.outcome() == transport::Outcome::kConnectFailed) return;
  if (!a.answered()) {
    p.conn.ErrCode = transport::ErrCodeOf(a.outcome());
    return;
  }
  if (!a.HeaderEnd() || !a.Contains("200")) {
    p.conn.ErrCode = transport::kErrBadAnswer;
    p.conn.last_failure.Note(FailureOf(a, target));
    return;
  }
  // "204" anywhere in the answer wins over a state line that may follow: the call ends as a
  // success with nothing stored.
  if (a.Contains("204")) {
    p.conn.ErrCode = transport::kErrSuccess;
    return;
  }
  auto line = a.Contains("Trigger1=") ? ParseStateLine(a.text(), rule.read_back_image_email) : std::nullopt;
  if (!line) {
    p.conn.ErrCode = transport::kErrBadAnswer;
    p.conn.last_failure.Note(FailureOf(a, target));
    return;
  }
  Store(p.io, *line);
}

bool SwitchOutputTcp(RealTimeParts& p, SwitchItem item, int32_t value) {
  std::lock_guard<std::mutex> lock(p.links.realtime_mu);
  net::SocketClient& rt = p.links.realtime;
  if (!EnsureRealTimeLink(p)) return false;
  // Output and value go out as raw bytes, not digits, and the value is cut to its low 8 bits:
  // 0x101 is sent as 0x01. Anything but kIOOut1 becomes output 2, so the caller must pass an
  // output item.
  const uint8_t output = item == SwitchItem::kIOOut1 ? 1 : 2;
  const uint8_t command[6] = {'0', '0', '0', '2', output, static_cast<uint8_t>(value & 0xFF)};
  SocketLink link(rt, CameraPeer(p.conn));
  if (!link.Send(command)) {
    p.conn.last_failure.Note(
        transport::FromErrno(session::Cause::kSendFailed, CameraPeer(p.conn), link.send_errno()));
    return false;
  }
  const int wait_s = p.conn.Timeout.load();
  uint8_t code[4];
  if (link.ReceiveExact(code, wait_s) != 4) {
    p.conn.last_failure.Note(NothingRead(rt, p.conn, wait_s));
    return false;
  }
  uint8_t payload[kShortPayload];
  if (std::memcmp(code, "0210", 4) == 0) {
    // The payload is not used, but left unread it would be taken for the next command's answer.
    // The new state is stored only once it has arrived.
    if (link.ReceiveExact(payload, wait_s) != sizeof payload) {
      p.conn.last_failure.Note(NothingRead(rt, p.conn, wait_s));
      return false;
    }
    (item == SwitchItem::kIOOut1 ? p.io.IOOut1 : p.io.IOOut2) = value;
    return true;
  }
  const std::string said(reinterpret_cast<const char*>(code), 4);
  if (said == "0502") {
    link.ReceiveExact(payload, wait_s);
    p.conn.last_failure.Note(transport::CameraFailed(
        CameraPeer(p.conn),
        "output " + std::to_string(output) + " did not switch (the camera answered 0502)"));
  } else {
    p.conn.last_failure.Note({session::Cause::kBadAnswer, CameraPeer(p.conn), "answer code " + said});
  }
  return false;
}

}  // namespace

int32_t GetRealTimeData(RealTimeParts p) {
  p.conn.last_failure.Clear();
  if (!session::WaitForSettledMode(p.conn)) {
    p.conn.ErrCode = transport::kErrConnectFailed;
    transport::NoteUnsettled(p.conn);
    return 0;
  }
  return TcpMode(p.conn) ? GetRealTimeDataTcp(p) : GetRealTimeDataHttp(p);
}

bool Switch(RealTimeParts p, SwitchItem item, int32_t value) {
  p.conn.last_failure.Clear();
  if (!session::WaitForSettledMode(p.conn)) {
    transport::NoteUnsettled(p.conn);
    return true;  // as a failed connect: nothing changes
  }
  if (TcpMode(p.conn)) {
    if (item == SwitchItem::kIOOut1 || item == SwitchItem::kIOOut2) return SwitchOutputTcp(p, item, value);
    return true;
  }
  SwitchRule rule = RuleOf(item);
  switch (PostSwitch(p, item, value, rule)) {
    case PostResult::kNoAnswer:
      return true;
    case PostResult::kNot204:
      p.conn.ErrCode = transport::kErrBadAnswer;
      return true;
    case PostResult::k204:
      break;
  }
  ReadBack(p, rule);
  return true;
}

// The item must be one of the two alarm actions, since the store at the end treats all but
// kImageUpload as EmailImage. A complete answer without "204" sets ErrCode and returns 0, yet the
// value is still stored.
int32_t SetAlarmAction(RealTimeParts p, SwitchItem item, int32_t value) {
  p.conn.last_failure.Clear();
  if (!session::WaitForSettledMode(p.conn)) {
    transport::NoteUnsettled(p.conn);
    return 0;
  }
  if (TcpMode(p.conn)) return 0;
  PostResult r = PostSwitch(p, item, value, RuleOf(item));
  if (r == PostResult::kNoAnswer) return 0;
  if (r == PostResult::kNot204) p.conn.ErrCode = transport::kErrBadAnswer;
  (item == SwitchItem::kImageUpload ? p.io.ImageUpload : p.io.EmailImage) = value;
  return r == PostResult::k204 ? -1 : 0;
}

bool IsRealTimeDataConnected(session::Connections& links) {
  // Waits while a query or switch holds the link, which can last as long as its time-outs.
  std::lock_guard<std::mutex> lock(links.realtime_mu);
  return links.realtime.IsConnected();
}

}  // namespace camera
