/*
 * Plays the camera's side of a TCP session on top of TcpServer, which runs Serve on a thread per
 * connection. Serve first calls Greet; a false result ends the session, otherwise it reads
 * four-character codes and answers them until the peer leaves, an unknown code arrives or the
 * connection is idle too long. Sessions share the camera state, the request log and one frame
 * source. A message is logged before its answer goes out, so a client that holds the answer can
 * already find its request in the log.
 */
#include "camsim/tcp_camera.h"

#include <cstdio>

#include "camsim/block_layout.h"
#include "camsim/bytes.h"

namespace camsim {
namespace {
using std::chrono::milliseconds;
constexpr milliseconds kMessageWait{5000};  // for the rest of a message once it has begun

// Bytes that are not set here stay zero. The rate is little-endian: 0x0109 goes out as 09 01. A
// non-null first80 must point to at least 80 bytes.
std::string Payload126(uint16_t frame_rate, const uint8_t* first80 = nullptr) {
  std::string p(126, '\0');
  if (first80) std::copy(first80, first80 + 80, p.begin());
  p[124] = static_cast<char>(frame_rate & 0xFF);
  p[125] = static_cast<char>(frame_rate >> 8);
  return p;
}
}  // namespace

// The I/O levels are signed, so -1 is stored as 0xFF and a reader must take the byte as int8_t to
// get -1 back.
std::array<uint8_t, 70> RealTimeRecord(const DateTime& t, const IoState& io) {
  std::array<uint8_t, 70> r{};
  uint8_t* p = r.data();
  p[rtrec::kIn1] = static_cast<uint8_t>(io.in1);
  p[rtrec::kIn2] = static_cast<uint8_t>(io.in2);
  p[rtrec::kOut1] = static_cast<uint8_t>(io.out1);
  p[rtrec::kOut2] = static_cast<uint8_t>(io.out2);
  PutLe16(p + rtrec::kSecond, static_cast<uint16_t>(t.second));
  PutLe16(p + rtrec::kMinute, static_cast<uint16_t>(t.minute));
  PutLe16(p + rtrec::kHour, static_cast<uint16_t>(t.hour));
  PutLe16(p + rtrec::kDate, static_cast<uint16_t>(t.date));
  PutLe16(p + rtrec::kMonth, static_cast<uint16_t>(t.month));
  PutLe16(p + rtrec::kDay, static_cast<uint16_t>(t.weekday));
  PutLe16(p + rtrec::kYear, static_cast<uint16_t>(t.year));
  char text[44];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.date, t.hour, t.minute,
                t.second);
  PutText(p + rtrec::kText, 43, text);
  return r;
}

TcpCamera::TcpCamera(std::shared_ptr<CameraState> state, TcpOptions options,
                     std::shared_ptr<const FrameSource> frames)
    : state_(std::move(state)),
      options_(std::move(options)),
      frames_(std::move(frames)),
      server_(state_, options_.max_connections) {
  // Faults are set before Start, because a connection takes its copy of them when it is accepted.
  server_.SetFaults(options_.faults);
  server_.Start(options_.bind_address, options_.port, [this](Connection& c) {
    Serve(c);
    c.Finish();
  });
}

TcpCamera::~TcpCamera() { server_.Stop(); }

// The lock is held while the source is built, so connections asking at the same time share one. If
// building throws, frames_ stays null and the next picture request tries again.
std::shared_ptr<const FrameSource> TcpCamera::Frames() {
  std::lock_guard lock(frames_mu_);
  if (!frames_) frames_ = std::make_shared<FrameSource>(options_.video);
  return frames_;
}

void TcpCamera::Record(const Connection& c, std::string bytes) {
  log_.Add(Recorded{"tcp", c.id(), 0, std::chrono::system_clock::now(), std::move(bytes), "", ""});
}

bool TcpCamera::Greet(Connection& c) {
  const TcpSettings t = state_->Tcp();
  switch (t.greeting) {
    case TcpSettings::Greeting::kOpen:
      return c.Send(t.open_code + Payload126(t.frame_rate));
    case TcpSettings::Greeting::kSkip:
      return c.Send("0501" + std::string(30, '\0'));
    case TcpSettings::Greeting::kRefuse:
      c.Send(t.refuse_code);
      return false;
    case TcpSettings::Greeting::kChallenge:
      break;
  }
  const Challenge ch = state_->NewChallenge();
  if (!c.Send("0301" + Payload126(t.frame_rate, ch.data()))) return false;
  std::string code = c.ReadExact(4, kMessageWait);
  bool granted = false;
  if (code == "0001") {
    std::string answer = c.ReadExact(20, kMessageWait);
    Record(c, code + answer);
    granted = answer.size() == 20 &&
              state_->CheckLoginResponse(std::span(reinterpret_cast<const uint8_t*>(answer.data()), 20));
  } else if (code == "0003") {
    std::string key = c.ReadExact(260, kMessageWait);
    Record(c, code + key);
    // c_str() ends the key at its first zero byte, which drops the padding that fills the message
    // to 260 bytes.
    granted = key.size() == 260 && state_->CheckKey(std::string_view(key.c_str()));
  } else if (!code.empty()) {
    Record(c, code);
  }
  if (!granted) {
    c.Send(t.refuse_code);
    return false;
  }
  return c.Send(t.open_code + Payload126(t.frame_rate));
}

void TcpCamera::Serve(Connection& c) {
  if (!Greet(c)) return;
  uint64_t picture = 0;
  auto last = std::chrono::steady_clock::now();
  while (!c.closed()) {
    // The wait is short so that the idle limit is checked about once a second; a time-out alone
    // does not end the session.
    std::string code = c.Read(4, milliseconds(1000));
    if (code.empty()) {
      if (c.closed() || std::chrono::steady_clock::now() - last > options_.idle_limit) return;
      continue;
    }
    last = std::chrono::steady_clock::now();
    // TCP may split a code: if "01" came first, the other two characters are read here.
    if (code.size() < 4) code += c.ReadExact(4 - code.size(), kMessageWait);
    if (code == "0111") {
      Record(c, code);
      auto rec = RealTimeRecord(state_->Now(), state_->Io());
      if (!c.Send(std::string_view(reinterpret_cast<const char*>(rec.data()), rec.size()))) return;
    } else if (code == "0002") {
      std::string args = c.ReadExact(2, kMessageWait);
      Record(c, code + args);
      if (args.size() < 2) return;
      // With refuse_outputs set, the || stops before SetOutput, so the outputs keep their state.
      const bool refused = state_->Tcp().refuse_outputs ||
                           !state_->SetOutput(static_cast<uint8_t>(args[0]), static_cast<uint8_t>(args[1]));
      if (!c.Send((refused ? "0502" : "0210") + std::string(30, '\0'))) return;
    } else if (code == "0110") {
      Record(c, code);
      std::shared_ptr<const FrameSource> frames;
      try {
        frames = Frames();
      } catch (const std::exception&) {
        return;
      }
      std::string jpeg = PictureToSend(*frames, picture++, c.faults().damaged_every);
      // Padding comes before the length is taken, so the prefix always matches the bytes that
      // follow.
      if (c.faults().oversized_part > jpeg.size()) jpeg.resize(c.faults().oversized_part, '\0');
      uint8_t len[4];
      PutLe32(len, static_cast<uint32_t>(jpeg.size()));
      if (!c.Send(std::string(reinterpret_cast<char*>(len), 4) + jpeg)) return;
      frames_sent_.fetch_add(1);
    } else {
      Record(c, code);  // "1111" ends the session; anything else is not understood
      return;
    }
  }
}

}  // namespace camsim
