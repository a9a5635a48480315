/*
 * Runs the camera's device commands and turns each outcome into a pVal and an ErrCode. A command
 * clears last_failure, then either goes through HttpCommand and searches the answer's text, or has
 * MakeCommand build a frame that RunDatagramCommand sends and matches. Causes of failure and
 * ErrCode are both kept in the session's Connection. DeviceSession is passed by value but holds
 * references, so these writes reach the caller's session. Apart from RequestDownload, the commands
 * call Settled before they read TCPMode, because the route depends on it.
 */
#include "camera/device_commands.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "camera/device_datagram.h"
#include "camera/exchange.h"
#include "codec/coding.h"
#include "codec/datagram_header.h"
#include "codec/device_record.h"
#include "codec/login_response.h"
#include "discovery/datagram_seq.h"
#include "discovery/found_device.h"
#include "state/mode_wait.h"
#include "transport/failures.h"

namespace camera {

namespace {

// The pVal of a command that succeeded. The authentication query and the password check return 2
// or 3 instead.
constexpr int32_t kDone = -1;
// The TCPMode value that selects the datagram route; any other settled value goes over HTTP.
constexpr int32_t kModeDatagram = 0;
constexpr uint16_t kStatusWanted = discovery::kStatusAuthWanted;  // bytes 00 01
constexpr size_t kChallengeSize = 80;
// Seconds per try. This and the next value replace the m_nDatagramTimeout that MakeCommand puts in
// wait_s. With the default three tries, a silent camera holds the caller for about 15 seconds here
// and 30 in the password check.
constexpr int kAuthQueryWait = 5;
constexpr int kPasswordCheckWait = 10;

using discovery::Command;

// How a command reports failures in pVal: the error code itself (Reset,
// FactoryReset, RequestDownload) or 0.
enum class FailValue { kZero, kErrCode };

// Writes ErrCode in both cases; fv only decides what the caller sees. Error 12 with kErrCode
// returns 12, with kZero it returns 0.
int32_t Fail(session::Connection& conn, int32_t err, FailValue fv) {
  conn.ErrCode = err;
  return fv == FailValue::kErrCode ? err : 0;
}

// The start of every command: no cause noted yet, then the route choice
// (false when TCPMode stays 99: the caller fails as "connect failed").
bool Settled(session::Connection& conn) {
  if (session::WaitForSettledMode(conn)) return true;
  transport::NoteUnsettled(conn);
  return false;
}

std::string Peer(const transport::Target& t) { return transport::PeerOf(t, transport::RouteOf(t)); }

// The trailer travels in the header's status field and stays 0 for commands that pass none.
discovery::Header CommandHeader(session::Connection& conn, uint16_t seq, Command c, uint16_t trailer = 0) {
  discovery::Header h;
  h.seq = seq;
  h.command = static_cast<uint16_t>(c);
  h.mac = conn.m_byCameraMAC;
  h.address = conn.m_byHostIP;
  h.status = trailer;
  return h;
}

// The cast keeps the bit pattern, so negative values survive the trip: -1 is written as FF FF and
// GetLE16 reads it back as -1.
void PutLE16(std::vector<uint8_t>& out, int16_t v) { codec::AppendLE16(out, static_cast<uint16_t>(v)); }

// Does no bounds check: the caller must know that off + 1 lies inside b. GetTime demands 32 bytes
// before its last read at offset 30.
int16_t GetLE16(const std::vector<uint8_t>& b, size_t off) {
  return static_cast<int16_t>(codec::DecodeLE16(&b[off]));
}

// A command datagram ready to run: the next sequence value, the frame of
// header and data, the camera's address and MAC.
DatagramCommand MakeCommand(DeviceSession& s, Command c, std::vector<uint8_t> data = {},
                            uint16_t trailer = 0) {
  DatagramCommand cmd;
  cmd.host = s.conn.m_sHostName.get();
  cmd.port = s.datagram_port;
  // The sequence value is drawn once per command and used twice, in the frame's header and in
  // cmd.seq. The two must agree, because RunDatagramCommand accepts an answer only when it matches
  // cmd.seq.
  cmd.seq = discovery::NextDatagramSeq(s.conn);
  cmd.mac = s.conn.m_byCameraMAC;
  cmd.frame = discovery::BuildDatagram(CommandHeader(s.conn, cmd.seq, c, trailer), data);
  cmd.wait_s = s.conn.m_nDatagramTimeout.load();
  cmd.clock = s.conn.clock;
  return cmd;
}

// The common exchange of the HTTP route: until quiet, 1024-byte answer, the
// header end required. nullopt after a failure (ErrCode and pVal 0 set).
std::optional<transport::Answer> HttpCommand(DeviceSession& s, std::string_view method, std::string_view path,
                                             std::optional<std::string_view> body, int idle_limit_100ms) {
  transport::Target target = transport::Target::Of(s.conn);
  Request req;
  req.method = method;
  req.path = path;
  req.body = body;
  req.style = Style::kUntilQuiet;
  req.answer_size = 1024;
  req.idle_limit_100ms = idle_limit_100ms;
  transport::Answer a = Exchange(target, s.cred, req);
  if (!a.answered()) {
    s.conn.ErrCode = transport::ErrCodeOf(a.outcome());
    s.conn.last_failure.Note(a.failure());
    return std::nullopt;
  }
  // The exchange itself was answered here, so a missing header end counts as a bad answer and not
  // as a connection failure.
  if (!a.HeaderEnd()) {
    s.conn.ErrCode = transport::kErrBadAnswer;
    s.conn.last_failure.Note(transport::UnexpectedAnswer(a, Peer(target)));
    return std::nullopt;
  }
  return a;
}

// An HTTP answer that is not the one the command expects.
void NoteUnexpected(DeviceSession& s, const transport::Answer& a) {
  s.conn.last_failure.Note(transport::UnexpectedAnswer(a, Peer(transport::Target::Of(s.conn))));
}

// Turns Timeout into units of 100 ms: a Timeout of 5 gives 50 units, or 5 seconds. SetImageConfig
// does not use this, so there the same 5 means half a second.
int IdleLimit(DeviceSession& s) { return s.conn.Timeout.load() * 10; }

// A POST whose answer must contain "204".
int32_t Post204(DeviceSession& s, std::string_view path, std::optional<std::string_view> body, int idle) {
  std::optional<transport::Answer> a = HttpCommand(s, "POST", path, body, idle);
  if (!a) return 0;
  // Success leaves ErrCode as it was; only the failure paths write it. The datagram route differs,
  // as DatagramDone sets kErrSuccess.
  if (a->Contains("204")) return kDone;
  s.conn.ErrCode = transport::kErrBadAnswer;
  NoteUnexpected(s, *a);
  return 0;
}

// The datagram form of the commands whose answer only has to belong to them.
int32_t DatagramDone(DeviceSession& s, DatagramCommand cmd, FailValue fv) {
  DatagramResult r = RunDatagramCommand(cmd);
  if (r.outcome != DatagramOutcome::kAnswered) {
    s.conn.last_failure.Note(r.failure);
    int32_t err = DatagramErrCode(r.outcome);
    // A silent camera gives ErrCode 15, with pVal 15 for Reset and 0 for SetImageConfig. A foreign
    // answer gives 0 for both values, whatever fv says.
    return r.outcome == DatagramOutcome::kForeign ? Fail(s.conn, 0, FailValue::kZero) : Fail(s.conn, err, fv);
  }
  s.conn.ErrCode = transport::kErrSuccess;
  return kDone;
}

int32_t ResetLike(DeviceSession s, Command c, std::string_view path) {
  s.conn.last_failure.Clear();
  // An unsettled route returns pVal 0 even though the datagram failures of these commands return
  // the error code.
  if (!Settled(s.conn)) return Fail(s.conn, transport::kErrConnectFailed, FailValue::kZero);
  if (s.conn.TCPMode.load() != kModeDatagram) return Post204(s, path, std::nullopt, IdleLimit(s));
  DatagramCommand cmd = MakeCommand(s, c);
  cmd.pause_after_silence = true;
  return DatagramDone(s, std::move(cmd), FailValue::kErrCode);
}

// strtol-like reading of a field: leading blanks, optional sign, digits.
int16_t ReadNumber(std::string_view field) {
  // strtol needs a terminating zero, which a view into the middle of the answer does not have,
  // hence the copy. A field without digits, even an empty one, reads as 0.
  std::string s(field);
  return int16_t(std::strtol(s.c_str(), nullptr, 10));
}

}  // namespace

int32_t Reset(DeviceSession s) { return ResetLike(s, Command::kReset, "/IOCONTROL.CGI?CGIQUaere=Reset"); }

int32_t FactoryReset(DeviceSession s) {
  return ResetLike(s, Command::kFactoryReset, "/IOCONTROL.CGI?CGIQUaere=Factory");
}

// Has no Settled call, since the route does not depend on TCPMode: the frame goes out even while
// the mode is still 99.
int32_t RequestDownload(DeviceSession s) {
  s.conn.last_failure.Clear();
  DatagramCommand cmd = MakeCommand(s, Command::kRequestDownload);
  cmd.pause_after_silence = true;
  DatagramResult r = RunDatagramCommand(cmd);
  // Runs on success too, where RunDatagramCommand has left the failure empty.
  s.conn.last_failure.Note(r.failure);
  if (r.outcome == DatagramOutcome::kForeign) return Fail(s.conn, 0, FailValue::kZero);
  if (r.outcome != DatagramOutcome::kAnswered)
    return Fail(s.conn, DatagramErrCode(r.outcome), FailValue::kErrCode);
  // A matching answer is not enough here: the camera must also report kStatusDone. Any other
  // status is a refusal, returned as pVal 0 with ErrCode 0.
  if (discovery::DatagramView(r.answer).Status() != discovery::kStatusDone) {
    s.conn.last_failure.Note(transport::CameraFailed(cmd.host + ":" + std::to_string(cmd.port),
                                                     "the camera refused the download"));
    return Fail(s.conn, 0, FailValue::kZero);
  }
  return kDone;  // ErrCode unchanged
}

std::string ImageConfigBody(const ImageSettings& v) {
  char body[256];
  int n =
      std::snprintf(body, sizeof body,
                    "Video_Mode=%d&Compress=%d&Frame_Rate=%d&Bright_cntl=%d&Contrast_cntl=%d&Hue_cntl=%d"
                    "&Light_Freq=%d \r\n\r\n",
                    v.resolution, v.compression, v.frame_rate, v.brightness, v.contrast, v.hue, v.light_freq);
  // Seven 16-bit numbers make at most 130 characters, so the 256-byte buffer holds them and n is
  // the true length. A formatting error (negative n) gives an empty body.
  std::string s(body, n > 0 ? size_t(n) : 0);
  // The fixed text takes 88 characters, which leaves 39 for the seven numbers. Ordinary values
  // fit; seven times -32768 would need 42, and the cut would then take the last three characters
  // of the closing line breaks.
  if (s.size() > kImageBodyLimit) s.resize(kImageBodyLimit);
  return s;
}

int32_t SetImageConfig(DeviceSession s, const ImageSettings& v) {
  s.conn.last_failure.Clear();
  if (!Settled(s.conn)) return Fail(s.conn, transport::kErrConnectFailed, FailValue::kZero);
  if (s.conn.TCPMode.load() != kModeDatagram) {
    std::string body = ImageConfigBody(v);
    // This command's idle limit is Timeout itself, in 100 ms units.
    return Post204(s, "/IOCONTROL.CGI?CGIQUaere=Image", body, s.conn.Timeout.load());
  }
  std::vector<uint8_t> data;
  // Fourteen bytes, low byte first, in this fixed order: a brightness of 300 goes out as 2C 01.
  for (int16_t x : {v.resolution, v.compression, v.frame_rate, v.brightness, v.contrast, v.hue, v.light_freq})
    PutLE16(data, x);
  return DatagramDone(s, MakeCommand(s, Command::kSetImage, data), FailValue::kZero);
}

std::string SetTimeBody(const CameraTime& t) {
  // The fixed text is 34 characters and six numbers add at most 36, so 70 always fit. The field
  // day is not sent in this form; only the datagram carries it.
  char body[128];
  int n = std::snprintf(body, sizeof body, "Date_manual=%d-%d-%d&Time_manual=%d:%d:%d \r\n\r\n", t.year,
                        t.month, t.date, t.hour, t.minute, t.second);
  return std::string(body, n > 0 ? size_t(n) : 0);
}

int32_t SetTime(DeviceSession s, const CameraTime& t) {
  s.conn.last_failure.Clear();
  if (!Settled(s.conn)) return Fail(s.conn, transport::kErrConnectFailed, FailValue::kZero);
  if (s.conn.TCPMode.load() != kModeDatagram) {
    std::string body = SetTimeBody(t);
    return Post204(s, "/IOCONTROL.CGI?CGIQUaere=Datetime", body, IdleLimit(s));
  }
  std::vector<uint8_t> data;
  // Seconds come first and the year last, the same order in which GetTime reads the numbers back.
  for (int16_t x : {t.second, t.minute, t.hour, t.date, t.month, t.day, t.year}) PutLE16(data, x);
  return DatagramDone(s, MakeCommand(s, Command::kSetTime, data), FailValue::kZero);
}

bool ParseDatetimeAnswer(std::string_view text, CameraTime* out) {
  static constexpr std::string_view kDate = "Date_manual=";
  static constexpr std::string_view kTime = "&Time_manual=";
  size_t p = text.find(kDate);
  if (p == std::string_view::npos) return false;
  p += kDate.size();
  // Each field runs from p up to its delimiter; all six must be there.
  std::string_view fields[6];
  const std::string_view delims[6] = {"-", "-", kTime, ":", ":", "\r\n"};
  // The delimiters are searched in order, each from the end of the one before.
  // "Date_manual=2024-3-5&Time_manual=12:30:07" followed by a line break gives the fields 2024, 3,
  // 5, 12, 30 and 07. The date ends at the whole "&Time_manual=", which also moves p to the hour.
  for (int i = 0; i < 6; ++i) {
    size_t d = text.find(delims[i], p);
    if (d == std::string_view::npos) return false;
    fields[i] = text.substr(p, d - p);
    p = d + delims[i].size();
  }
  out->year = ReadNumber(fields[0]);
  out->month = ReadNumber(fields[1]);
  out->date = ReadNumber(fields[2]);
  // The text has six numbers for seven fields, so day repeats the date: 5 in the example above.
  out->day = out->date;
  out->hour = ReadNumber(fields[3]);
  out->minute = ReadNumber(fields[4]);
  out->second = ReadNumber(fields[5]);
  return true;
}

int32_t GetTime(DeviceSession s, CameraTime* out) {
  s.conn.last_failure.Clear();
  if (!Settled(s.conn)) return Fail(s.conn, transport::kErrConnectFailed, FailValue::kZero);
  if (s.conn.TCPMode.load() != kModeDatagram) {
    std::optional<transport::Answer> a =
        HttpCommand(s, "GET", "/IOCONTROL.CGI?CGIQUaere=Datetime", std::nullopt, IdleLimit(s));
    if (!a) return 0;
    CameraTime t{};
    if (!ParseDatetimeAnswer(a->text(), &t)) {
      NoteUnexpected(s, *a);
      return Fail(s.conn, transport::kErrBadAnswer, FailValue::kZero);
    }
    *out = t;
    return kDone;
  }
  DatagramCommand cmd = MakeCommand(s, Command::kGetTime);
  // 18 header bytes plus seven 2-byte numbers. The default answer size of 18 would leave no room
  // for the clock.
  cmd.answer_size = 32;
  DatagramResult r = RunDatagramCommand(cmd);
  s.conn.last_failure.Note(r.failure);
  if (r.outcome == DatagramOutcome::kForeign) return Fail(s.conn, 0, FailValue::kZero);
  if (r.outcome != DatagramOutcome::kAnswered)
    return Fail(s.conn, DatagramErrCode(r.outcome), FailValue::kZero);
  // An answer that belongs but stops before its seven numbers is a bad
  // answer: nothing is read from bytes that did not arrive.
  if (r.answer.size() < 32) {
    s.conn.last_failure.Note({session::Cause::kBadAnswer, cmd.host + ":" + std::to_string(cmd.port),
                              "a time answer of " + std::to_string(r.answer.size()) + " bytes"});
    return Fail(s.conn, transport::kErrBadAnswer, FailValue::kZero);
  }
  const auto& b = r.answer;
  *out = CameraTime{GetLE16(b, 18), GetLE16(b, 20), GetLE16(b, 22), GetLE16(b, 24),
                    GetLE16(b, 26), GetLE16(b, 28), GetLE16(b, 30)};
  s.conn.ErrCode = transport::kErrSuccess;
  return kDone;
}

std::string FirmwareVersionText(const std::array<uint8_t, 244>& record) {
  // Bytes 29 = 1, 28 = 19 and 27 = a space give "1.19 ", the text IsRequireAuthentication compares
  // with. The blank at its end is the letter and belongs to the comparison.
  return discovery::VersionText(record, discovery::rec::kFWVersion);
}

int32_t IsRequireAuthentication(DeviceSession s, const std::array<uint8_t, 244>& current_device,
                                std::array<uint8_t, 80>& challenge) {
  s.conn.last_failure.Clear();
  // The frame (and the sequence value) come before the route choice.
  const bool old_firmware = FirmwareVersionText(current_device) == "1.19 ";
  DatagramCommand cmd = MakeCommand(s, Command::kAuthQuery, {}, old_firmware ? 0 : discovery::kTrailer7777);
  // The sequence value is already used up at this point, even if the route fails or HTTP is taken
  // and cmd is never sent.
  if (!Settled(s.conn)) return Fail(s.conn, transport::kErrConnectFailed, FailValue::kZero);
  if (s.conn.TCPMode.load() != kModeDatagram) {
    std::optional<transport::Answer> a =
        HttpCommand(s, "GET", "/IOCONTROL.CGI?CGIQUaere=Datetime", std::nullopt, IdleLimit(s));
    if (!a) return 0;
    return a->Contains("401") || a->Contains("200") ? 2 : 3;
  }
  // 98 bytes: the header and the whole 80-byte challenge.
  cmd.answer_size = 18 + kChallengeSize;
  cmd.wait_s = kAuthQueryWait;
  DatagramResult r = RunDatagramCommand(cmd);
  s.conn.last_failure.Note(r.failure);
  if (r.outcome != DatagramOutcome::kAnswered)
    return Fail(s.conn, DatagramErrCode(r.outcome), FailValue::kZero);
  // Any matching answer sets the success code, so a 0 returned further down for an odd status or a
  // short challenge comes with it.
  s.conn.ErrCode = transport::kErrSuccess;
  uint16_t status = discovery::DatagramView(r.answer).Status();
  if (status == discovery::kStatusDone) return 3;
  // "Wanted" with the challenge cut short: the challenge is not taken from
  // bytes that did not arrive.
  if (status != kStatusWanted || r.answer.size() < 18 + kChallengeSize) return 0;
  // The size check above guarantees that these 80 bytes exist; on the other paths the caller's
  // challenge keeps its old content.
  std::copy_n(r.answer.begin() + 18, kChallengeSize, challenge.begin());
  return 2;
}

int32_t CheckPassword(DeviceSession s, const std::array<uint8_t, 80>& challenge) {
  s.conn.last_failure.Clear();
  if (!Settled(s.conn)) return Fail(s.conn, transport::kErrConnectFailed, FailValue::kZero);
  if (s.conn.TCPMode.load() != kModeDatagram) {
    // The challenge plays no part on this route: HttpCommand hands the session's credentials to
    // the exchange.
    std::optional<transport::Answer> a = HttpCommand(s, "GET", "/IOCONTROL.CGI", std::nullopt, IdleLimit(s));
    if (!a) return 0;
    if (a->Contains("200")) return 3;
    NoteUnexpected(s, *a);
    return Fail(s.conn, transport::kErrBadAnswer, FailValue::kZero);
  }
  // The 20 zero bytes reserve the space behind the header that rebuild overwrites. Without them
  // its copy would run past the end of the frame.
  DatagramCommand cmd =
      MakeCommand(s, Command::kPasswordCheck, std::vector<uint8_t>(20, 0), discovery::kTrailer7777);
  session::Credentials& cred = s.cred;
  // The 20 bytes are computed again in every try, from the credentials as
  // they stand then.
  cmd.rebuild = [&cred, &challenge](std::vector<uint8_t>& frame) {
    auto answer =
        ComputeLoginResponse(MakeCredentialBlock(cred.UserName.get(), cred.Password.get()), challenge);
    // Writing starts behind the 18 header bytes, so the sequence value and MAC that the answer is
    // matched against stay the same in every try.
    std::copy(answer.begin(), answer.end(), frame.begin() + 18);
  };
  cmd.wait_s = kPasswordCheckWait;
  DatagramResult r = RunDatagramCommand(cmd);
  s.conn.last_failure.Note(r.failure);
  if (r.outcome != DatagramOutcome::kAnswered)
    return Fail(s.conn, DatagramErrCode(r.outcome), FailValue::kZero);
  s.conn.ErrCode = transport::kErrSuccess;
  uint16_t status = discovery::DatagramView(r.answer).Status();
  if (status == kStatusWanted) return 2;
  if (status == discovery::kStatusDone) return 3;
  // A status that is neither of the two decides nothing, so the result is 0 although ErrCode says
  // success.
  return 0;
}

}  // namespace camera
