// Web hooks against byte-scripted receivers on loopback: the event's JSON in
// a POST, kinds filtered, a 5xx answer retried, and a hook that never
// answers neither blocks Post nor delays the other hooks. Log lines never
// carry the URL's token.
#include "serve/hooks/hook_sender.h"

#include <gtest/gtest.h>

#include "support/scripted_peer.h"

namespace hooks {
namespace {

using namespace std::chrono_literals;
using testsupport::Script;
using testsupport::ScriptedPeer;

// Scripts one connection: read a whole request, send the bare status with an empty body, then hang
// up. As each script ends in a close, every attempt shows up as a connection of its own.
Script Answer(const char* status) {
  return Script()
      .ReadRequest()
      .Send(std::string("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\n\r\n")
      .Close();
}

std::string Url(const ScriptedPeer& peer, const std::string& path = "/hook") {
  return "http://127.0.0.1:" + std::to_string(peer.port()) + path;
}

// With the defaults a hook takes each event kind, as an empty list filters nothing.
HookSettings Hook(std::string url, std::vector<std::string> events = {},
                  std::chrono::milliseconds timeout = 5000ms, int retries = 3) {
  HookSettings h;
  h.url = std::move(url);
  h.events = std::move(events);
  h.timeout = timeout;
  h.retries = retries;
  return h;
}

// Collects the sender's log lines under a mutex. Fn() captures this object's address, so a Log has
// to be declared before the HookSender that uses it and thus be destroyed after it.
struct Log {
  std::mutex mu;
  std::vector<std::string> lines;
  HookSender::LogFn Fn() {
    return [this](const std::string& l) {
      std::lock_guard<std::mutex> lock(mu);
      lines.push_back(l);
    };
  }
};

TEST(Hooks, PostsTheEventJsonToHooksThatWantIt) {
  ScriptedPeer all({Answer("200 OK"), Answer("204 No Content")});
  ScriptedPeer motion_only({Answer("200 OK")});
  HookSender s({Hook(Url(all)), Hook(Url(motion_only, "/m?token=s3cret"), {"motion"})}, nullptr);
  s.Start();
  s.Post("motion", R"({"camera":"cam1","kind":"motion","active":true})");
  s.Post("recording", R"({"camera":"cam1","kind":"recording"})");
  ASSERT_TRUE(s.WaitIdle(5s));
  // Two events to the unfiltered hook plus one to the motion hook make three.
  EXPECT_EQ(s.counters().sent, 3u);
  ASSERT_TRUE(all.WaitFinished(2, 5000));
  const std::string first = all.Received(0);
  // rfind with position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(first.rfind("POST /hook HTTP/1.1\r\n", 0), 0u) << first;
  EXPECT_NE(first.find("Content-Type: application/json\r\n"), std::string::npos);
  EXPECT_NE(first.find("\r\n\r\n{\"camera\":\"cam1\",\"kind\":\"motion\",\"active\":true}"),
            std::string::npos);
  EXPECT_NE(all.Received(1).find("\"kind\":\"recording\""), std::string::npos);
  EXPECT_EQ(motion_only.Received(0).rfind("POST /m?token=s3cret HTTP/1.1", 0), 0u);
  EXPECT_EQ(motion_only.connections(), 1u);
}

TEST(Hooks, ServerErrorIsRetriedClientErrorIsNot) {
  ScriptedPeer flaky({Answer("503 Busy"), Answer("200 OK"), Answer("400 Bad Request")});
  Log log;
  HookSender s({Hook(Url(flaky, "/h?token=s3cret"), {}, 2000ms, 3)}, log.Fn());
  s.Start();
  s.Post("motion", "{}");
  // Waiting here fixes which event meets which script: the first gets 503 and then 200, the second
  // gets the 400.
  ASSERT_TRUE(s.WaitIdle(10s));
  s.Post("motion", "{}");
  ASSERT_TRUE(s.WaitIdle(10s));
  HookCounters n = s.counters();
  EXPECT_EQ(n.sent, 1u);
  EXPECT_EQ(n.failed, 1u);
  // Two connections for the retried event and one for the refused one; a retry after the 400 would
  // make a fourth.
  EXPECT_EQ(flaky.connections(), 3u);
  std::lock_guard<std::mutex> lock(log.mu);
  // The 503 that a retry made good leaves no line; only the final failure is logged.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("HTTP 400"), std::string::npos);
  EXPECT_NE(log.lines[0].find("127.0.0.1:"), std::string::npos);
  EXPECT_EQ(log.lines[0].find("s3cret"), std::string::npos) << log.lines[0];
}

TEST(Hooks, ASilentHookStallsNothing) {
  std::vector<Script> silent(40, Script().ReadRequest().StayOpen());
  std::vector<Script> good(20, Answer("200 OK"));
  ScriptedPeer mute(silent), fine(good);
  Log log;
  HookSender s({Hook(Url(mute), {}, 300ms, 1), Hook(Url(fine), {}, 2000ms, 0)}, log.Fn());
  s.Start();
  const auto t0 = std::chrono::steady_clock::now();
  // One wait on the silent hook would cost its 300 ms time-out, well over the 50 ms allowed for
  // all twenty calls.
  for (int i = 0; i < 20; ++i) s.Post("motion", "{\"n\":" + std::to_string(i) + "}");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 50ms) << "Post waits for no hook";
  ASSERT_TRUE(fine.WaitFinished(20, 5000));
  // The receiver can finish before the sender has counted the answer, so the counter is polled for
  // up to 200 x 10 ms = 2 s.
  for (int i = 0; i < 200 && s.counters().sent < 20; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(s.counters().sent, 20u) << "the good hook is not held up by the silent one";
  // One event takes about 0.3 + 1 + 0.3 = 1.6 s; twenty in sequence would need 32 s, so the 10 s
  // limit also requires that they overlap.
  ASSERT_TRUE(s.WaitIdle(10s));  // each silent attempt times out: two each, 1 s apart
  EXPECT_EQ(s.counters().failed, 20u);
  EXPECT_EQ(mute.connections(), 40u);
}

TEST(Hooks, OnlyHttpIsSpoken) {
  Log log;
  // libcurl itself can read file URLs, so a sent count of zero shows that the sender turned this
  // one down.
  HookSender s({Hook("file:///etc/hostname", {}, 1000ms, 0)}, log.Fn());
  s.Start();
  s.Post("motion", "{}");
  ASSERT_TRUE(s.WaitIdle(5s));
  EXPECT_EQ(s.counters().failed, 1u);
  EXPECT_EQ(s.counters().sent, 0u);
}

TEST(Hooks, FullQueueDropsTheOldest) {
  std::vector<Script> silent(8, Script().ReadRequest().StayOpen());
  ScriptedPeer mute(silent);
  HookSender s({Hook(Url(mute), {}, 60000ms, 0)}, nullptr);
  s.Start();
  // No transfer can end within the 60 s time-out, so at most kMaxQueued + kMaxInFlight events find
  // a place and at least 10 are dropped. More go if posting outruns the start of transfers, hence
  // the GE below.
  for (size_t i = 0; i < HookSender::kMaxQueued + HookSender::kMaxInFlight + 10; ++i) s.Post("motion", "{}");
  std::this_thread::sleep_for(200ms);
  EXPECT_GE(s.counters().dropped, 10u);
  s.Stop();  // ends the transfers under way at once
}

}  // namespace
}  // namespace hooks
