// The stream's timing rules on a fake clock, at their boundaries and without
// waiting them out: the silence limit (m_lConnectTimeout x 2 s) one tick
// before and after, and the pause before each new connection.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/sys/fake_clock.h"
#include "session/stream_observer.h"
#include "stream_fixture.h"
#include "support/scripted_peer.h"

namespace {

using streamtest::Session;
using streamtest::WaitUntil;
using testsupport::Script;
using testsupport::ScriptedPeer;

// The stream's connection attempts and ends, each at the fake time it came.
class Timeline : public session::StreamObserver {
 public:
  explicit Timeline(sys::FakeClock& clock) : clock_(clock) {}
  struct Event {
    bool connecting;
    session::Cause cause;
    uint32_t at;
  };
  void OnConnecting() override { Add({true, session::Cause::kNone, clock_.TickCount()}); }
  void OnConnectionEnded(const session::Failure& why) override {
    Add({false, why.cause, clock_.TickCount()});
  }
  size_t Count(bool connecting) {
    std::lock_guard<std::mutex> lock(mu_);
    size_t n = 0;
    for (const Event& e : events_) n += e.connecting == connecting;
    return n;
  }
  std::vector<Event> events() {
    std::lock_guard<std::mutex> lock(mu_);
    return events_;
  }

 private:
  void Add(Event e) {
    std::lock_guard<std::mutex> lock(mu_);
    events_.push_back(e);
  }
  sys::FakeClock& clock_;
  std::mutex mu_;
  std::vector<Event> events_;
};

// Lets the stream thread see the clock's new time: a few more reads than a
// turn of its loop takes.
void LetTheStreamLook(sys::FakeClock& clock, uint64_t mark) { ASSERT_TRUE(clock.AwaitReads(mark, 10)); }

const char kHeader[] =
    "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=--myboundary\r\n\r\n";

struct Fixture {
  explicit Fixture(uint16_t port, int32_t mode = 1) : s(port, mode), timeline(clock) {
    s.c->UseClock(clock);
    s.c->conn.m_lConnectTimeout = 5;  // a silence limit of 10 000 ms
    s.c->conn.Timeout = 1;
    s.c->video.observer = &timeline;
  }
  ~Fixture() {
    s.c->Stop();
    s.c->video.observer = nullptr;
  }
  sys::FakeClock clock;
  Session s;
  Timeline timeline;
};

TEST(StreamTiming, SilenceLimitEndsTheConnectionOneTickAfterIt) {
  ScriptedPeer camera({Script().ReadRequest().Send(kHeader).StayOpen(), Script().ReadRequest().StayOpen()});
  Fixture f(camera.port());
  ASSERT_EQ(f.s.c->Play(), S_OK);
  ASSERT_TRUE(camera.WaitFinished(1, 5000));  // the header is sent, then nothing comes
  LetTheStreamLook(f.clock, f.clock.Mark());  // the header is read: the silence starts now
  const uint32_t connected = f.clock.TickCount();

  uint64_t mark = f.clock.Mark();
  f.clock.AdvanceMs(10000);  // silent for exactly the limit: still waiting
  LetTheStreamLook(f.clock, mark);
  EXPECT_EQ(f.timeline.Count(false), 0u);

  f.clock.AdvanceMs(1);
  ASSERT_TRUE(WaitUntil([&] { return f.timeline.Count(false) == 1; }, 5000));
  const auto ended = f.timeline.events().at(1);
  EXPECT_EQ(ended.cause, session::Cause::kTimedOut);
  EXPECT_EQ(ended.at - connected, 10001u);
}

// What ends a connection, and how long the stream waits before the next one.
struct PauseCase {
  const char* what;
  int32_t mode;
  bool refuse;  // nothing listens
  std::vector<Script> camera;
  uint32_t pause_ms;
};

TEST(StreamTiming, PauseBeforeTheNextConnection) {
  const PauseCase cases[] = {
      {"HTTP connect refused", 1, true, {}, 1000},
      {"HTTP camera closed", 1, false, {Script().ReadRequest().Send(kHeader).Close()}, 2000},
      {"HTTP answer without 200",
       1,
       false,
       {Script().ReadRequest().Send("HTTP/1.0 404 Not Found\r\n\r\n")},
       2000},
      {"TCP connect refused", 0, true, {}, 100},
      {"TCP camera closed", 0, false, {Script().Close()}, 100},
  };
  for (const PauseCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPeer camera(c.camera);
    Fixture f(c.refuse ? testsupport::UnusedPort() : camera.port(), c.mode);
    ASSERT_EQ(f.s.c->Play(), S_OK);
    // The connection's end (an answer that brings no picture may be told
    // first, then the close): the pause runs from the last one.
    ASSERT_TRUE(WaitUntil([&] { return f.timeline.Count(false) >= 1; }, 5000));
    ASSERT_TRUE(f.clock.AwaitReads(f.clock.Mark(), 10));
    const uint32_t ended = f.timeline.events().back().at;

    uint64_t mark = f.clock.Mark();
    f.clock.AdvanceMs(c.pause_ms - 1);
    LetTheStreamLook(f.clock, mark);
    EXPECT_EQ(f.timeline.Count(true), 1u);

    f.clock.AdvanceMs(1);
    ASSERT_TRUE(WaitUntil([&] { return f.timeline.Count(true) == 2; }, 5000));
    EXPECT_EQ(f.timeline.events().back().at - ended, c.pause_ms);
  }
}

}  // namespace
