#include "session/stream_thread.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "camera/exchange.h"
#include "codec/login_response.h"
#include "platform/net/wire_trace.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"
#include "platform/win/window.h"
#include "session/answer_head_trace.h"
#include "session/multipart_reader.h"
#include "session/picture_protocol.h"
#include "session/recording_step.h"
#include "session/snapshot.h"
#include "session/stream_failure.h"
#include "session/stream_workers.h"
#include "transport/connect.h"
#include "transport/failures.h"

namespace session {
namespace {

bool Playing(const LiveVideo& v) { return v.m_nPlayState.load() == 5; }

StreamObserver* Observer(const StreamParts& p) { return p.video.observer.load(std::memory_order_acquire); }

void Connecting(const StreamParts& p) {
  if (StreamObserver* o = Observer(p)) o->OnConnecting();
}
// A connect cut short by a stop has no cause and is not reported.
void Ended(const StreamParts& p, const Failure& why) {
  if (StreamObserver* o = Observer(p); o && why.cause != Cause::kNone && Playing(p.video))
    o->OnConnectionEnded(why);
}

// Step 1 and the end of each turn: a recording the host stopped is closed
// and Status goes back to 1 (CloseStoppedRecording does nothing while
// recording).
void Turn(StreamParts& p) { CloseStoppedRecording(p.rec, p.video); }

// ---------------------------------------------------------------- HTTP

enum class HttpEnd { kStopped, kReconnect };

// Where the stream's connection goes: the camera, or the proxy.
std::string PeerOf(const transport::Target& t) { return transport::PeerOf(t, transport::RouteOf(t)); }

// One connection's life: request, then reading until Stop or a reason to
// reconnect.
HttpEnd ReadHttpStream(StreamParts& p, MultipartReader& reader, PipelineBuffers& scratch) {
  StreamWorkers& w = p.video.workers;
  net::SocketClient& link = p.links.picture;
  sys::Clock& clock = *p.conn.clock;
  reader.Reset();
  uint32_t last_data = clock.TickCount();
  std::vector<uint8_t> chunk(kReceiveChunk);
  // The observer learns at once of an answer that will never bring a
  // picture (a 401 page is read on as data until the stream gives up on it).
  const std::string peer = PeerOf(transport::Target::Of(p.conn));
  std::string first_bytes;
  std::optional<Failure> answer_failure;
  AnswerHeadTrace head(peer);

  while (Playing(p.video)) {
    if (reader.phase() == MultipartReader::kRequest) {
      link.ClearReceiveBuffer();
      std::string credential = camera::Credential(p.cred);
      auto text = camera::BuildRequest(transport::Target::Of(p.conn), p.cred.UserName.get(), credential,
                                       camera::Get("/VIDEO.CGI"));
      if (text) {
        link.Send(*text);  // sent once; a failure shows as silence
        net::TraceSent(peer, *text);
      }
      head.clear();
      reader.RequestSent();
    }

    // Wait for data, a wake-up, the end of the silence allowance, or the
    // next turn, whichever comes first.
    int64_t limit = int64_t(p.conn.m_lConnectTimeout.load()) * kSilenceFactorMs;
    int64_t idle = int64_t(uint32_t(clock.TickCount() - last_data));
    if (idle > limit) {
      Ended(p, answer_failure.value_or(SilenceFailure(int(limit / 1000), peer)));
      return HttpEnd::kReconnect;
    }
    int wait = int(std::min<int64_t>(limit - idle + 1, kTurnMs));

    auto ready = w.WaitReadable(clock, link.Handle(), wait);
    if (ready == StreamWorkers::Ready::kReadable) {
      ssize_t n = recv(link.Handle(), chunk.data(), chunk.size(), MSG_DONTWAIT);
      if (n > 0) {
        last_data = clock.TickCount();
        head.Add(std::span<const uint8_t>(chunk.data(), size_t(n)));
        if (first_bytes.size() < 64 && reader.phase() == MultipartReader::kResponse && !answer_failure) {
          first_bytes.append(reinterpret_cast<const char*>(chunk.data()),
                             std::min(size_t(n), 64 - first_bytes.size()));
          answer_failure = AnswerFailure(first_bytes, peer);
          if (answer_failure) Ended(p, *answer_failure);
        }
        bool go_on = reader.Feed(
            std::span<const uint8_t>(chunk.data(), size_t(n)), [&](const MultipartReader::Event& ev) {
              using K = MultipartReader::Event;
              switch (ev.kind) {
                case K::kReconnect:
                  if (!answer_failure)
                    answer_failure = transport::BadAnswer(peer, "no picture stream in the answer");
                  return false;
                case K::kHeader:
                  if (ev.header.date_line) {
                    sys::OutputDebugString(*ev.header.date_line);
                    ApplyCameraDate(ParseDateLine(*ev.header.date_line), p.clock);
                  }
                  return true;
                case K::kPicture:
                  DeliverPicture(p, ev.picture.data(), ev.picture.size(), scratch);
                  return true;
                default:
                  return true;
              }
            });
        if (!go_on || reader.OverLimit()) {
          Ended(p, answer_failure.value_or(transport::BadAnswer(peer, "too many bytes without a picture")));
          return HttpEnd::kReconnect;
        }
      } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        // The camera closed (or the connection broke): nothing more can
        // come, so waiting out the silence limit would only lose pictures.
        Ended(p, answer_failure.value_or(transport::Closed(peer)));
        return HttpEnd::kReconnect;
      }
    }
    Turn(p);
  }
  return HttpEnd::kStopped;
}

void RunHttp(StreamParts& p) {
  StreamWorkers& w = p.video.workers;
  MultipartReader reader;
  PipelineBuffers scratch;
  for (;;) {
    Turn(p);
    if (!Playing(p.video)) return;
    const transport::Target t = transport::Target::Of(p.conn);
    Connecting(p);
    if (transport::Connected c =
            transport::Connect(p.links.picture, t, transport::RouteOf(t), t.connect_timeout_s, w.WakeFd());
        !c) {
      Ended(p, c.failure);
      w.Sleep(*p.conn.clock, kHttpConnectRetryMs);
      continue;
    }
    if (ReadHttpStream(p, reader, scratch) == HttpEnd::kStopped) return;
    p.links.picture.Close();
    w.Sleep(*p.conn.clock, kHttpReconnectPauseMs);
  }
}

// ---------------------------------------------------------------- TCP

// The picture connection as the protocol sees it. Every wait also ends on
// the workers' wake-up, so Stop does not wait out a receive time-out. While
// `traced` names the peer (the greeting), what goes each way is traced.
class SocketLink : public picture_protocol::PictureLink {
 public:
  SocketLink(net::SocketClient& c, StreamWorkers& w, sys::Clock& clock) : c_(c), w_(w), clock_(clock) {}
  void ClearReceive() override { c_.ClearReceiveBuffer(); }
  bool Send(std::span<const uint8_t> b) override {
    if (c_.SendBlock(b.data(), b.size()) != b.size()) return false;
    if (traced) net::TraceSent(*traced, b);
    return true;
  }
  size_t ReceiveExact(std::span<uint8_t> out, int wait_s) override {
    const size_t got = ReadExact(out, wait_s);
    if (traced && got) net::TraceReceived(*traced, out.first(got));
    return got;
  }
  int ReceiveOnce(std::span<uint8_t> out, int wait_s) override {
    const int got = ReadOnce(out, wait_s);
    if (traced && got > 0) net::TraceReceived(*traced, out.first(size_t(got)));
    return got;
  }

  const std::string* traced = nullptr;

 private:
  size_t ReadExact(std::span<uint8_t> out, int wait_s) {
    size_t got = 0;
    for (int reads = 0; got < out.size() && reads < net::SocketClient::kMaxExactReads; ++reads) {
      if (!Ready(wait_s)) break;
      ssize_t n = recv(c_.Handle(), out.data() + got, out.size() - got, MSG_DONTWAIT);
      if (n > 0)
        got += size_t(n);
      else if (n == 0 || (errno != EAGAIN && errno != EINTR))
        break;
    }
    return got;
  }
  int ReadOnce(std::span<uint8_t> out, int wait_s) {
    if (!Ready(wait_s)) return 0;
    ssize_t n = recv(c_.Handle(), out.data(), out.size(), MSG_DONTWAIT);
    if (n >= 0) return int(n);
    return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
  }
  bool Ready(int wait_s) {
    if (c_.Handle() < 0) return false;
    return w_.WaitReadable(clock_, c_.Handle(), std::max(wait_s, 0) * 1000) ==
           StreamWorkers::Ready::kReadable;
  }
  net::SocketClient& c_;
  StreamWorkers& w_;
  sys::Clock& clock_;
};

void Respond(uint8_t out[20], const uint8_t credential[20], const uint8_t challenge[80]) {
  camera::CredentialBlock block;
  camera::LoginChallenge c;
  std::memcpy(block.data(), credential, block.size());
  std::memcpy(c.data(), challenge, c.size());
  auto answer = camera::ComputeLoginResponse(block, c);
  std::memcpy(out, answer.data(), answer.size());
}

void RunTcp(StreamParts& p) {
  namespace pp = picture_protocol;
  StreamWorkers& w = p.video.workers;
  net::SocketClient& client = p.links.picture;
  sys::Clock& clock = *p.conn.clock;
  SocketLink link(client, w, clock);
  PipelineBuffers scratch;
  pp::GreetingState greeting;  // cleared once; kept across reconnections
  std::vector<uint8_t> picture(pp::kMaxPictureLength);

  while (true) {
    Turn(p);
    if (!Playing(p.video)) break;
    // The TCP picture protocol goes to the camera itself, never through the
    // proxy, and connects within Timeout.
    int timeout = p.conn.Timeout.load();
    const transport::Target target = transport::Target::Of(p.conn);
    const std::string peer = transport::PeerOf(target, transport::Route::kDirect);
    Connecting(p);
    if (transport::Connected c =
            transport::Connect(client, target, transport::Route::kDirect, timeout, w.WakeFd());
        !c) {
      Ended(p, c.failure);
      w.Sleep(clock, kTcpReconnectPauseMs);
      continue;
    }
    pp::GreetingInput in{p.cred.AuthType.load(),
                         p.cred.UserName.get(),
                         p.cred.Password.get(),
                         p.cred.DeviceSerialNo.get(),
                         timeout,
                         Respond};
    link.traced = &peer;
    const bool granted = pp::RunGreeting(link, in, greeting);
    link.traced = nullptr;
    if (!granted) {
      Ended(p, GreetingFailure(greeting.end, peer));
      client.Close();
      w.Sleep(clock, kTcpReconnectPauseMs);
      continue;
    }
    uint16_t rate = pp::CameraRate(greeting.payload);
    p.pictures.m_lCameraRate = rate;
    uint32_t delay = pp::PacingDelayMs(rate);

    bool reconnect = false;
    while (Playing(p.video) && !reconnect) {
      if (delay != 0 && (!w.Sleep(clock, delay) || !Playing(p.video))) break;
      pp::Fetch f = pp::FetchPicture(link, picture, p.conn.Timeout.load());
      if (f.kind == pp::Fetch::kReconnect) {
        reconnect = Playing(p.video);  // else the stop cut the read short: the stream ends, and says so
        Ended(p, transport::Closed(peer, "the picture request went unanswered"));
      } else if (f.kind == pp::Fetch::kPicture)
        DeliverPicture(p, picture.data(), f.length, scratch);
      Turn(p);
    }
    if (!reconnect) break;
    client.Close();
    w.Sleep(clock, kTcpReconnectPauseMs);
  }
  // The camera learns that the stream ends on both connections.
  // A picture may still be on its way: it is read and dropped before the
  // close, which would otherwise reset the connection under the camera.
  std::string_view bye = pp::kEndOfStream;
  if (client.Handle() >= 0) client.SendBlock(bye.data(), bye.size());
  client.CloseAfterLastWords(kEndOfStreamWaitMs);
  std::lock_guard<std::mutex> lock(p.links.realtime_mu);
  if (p.links.realtime.Handle() >= 0) p.links.realtime.SendBlock(bye.data(), bye.size());
  p.links.realtime.CloseAfterLastWords(kEndOfStreamWaitMs);
}

void End(StreamParts& p) {
  p.links.picture.Close();
  if (win::HWND h = p.pipeline.window.load(); h != 0) win::PostMessage(h, win::WM_PAINT, 0, 0);
  p.video.m_nPlayState = 2;
  p.video.workers.NotifyStopped();
  if (p.rec.Recording.load() == 1 || p.rec.RecordingInit.load() == 1) {
    CloseRecording(p.rec);
    p.video.Status = 1;
  }
  p.video.Status = 0;
}

}  // namespace

void DeliverPicture(StreamParts& p, const uint8_t* bytes, size_t len, PipelineBuffers& scratch) {
  HandOnPicture(p.pictures, bytes, len);
  p.video.workers.pictures_handed_on.fetch_add(1);
  StreamObserver* o = Observer(p);
  if (o) o->OnPicture({bytes, len});
  if (!p.video.workers.skip_pipeline.load()) {
    std::lock_guard<std::mutex> lock(p.video.workers.pipeline_mu);
    RunPicturePipeline(p.pipeline, bytes, len, scratch);
  }
  if (o) o->OnPipelineDone();
}

void RunStream(StreamParts parts, int32_t mode) {
  if (mode == 1)
    RunHttp(parts);
  else
    RunTcp(parts);
  End(parts);
  parts.video.workers.NotifyEnded();
}

}  // namespace session
