/*
 * Runs SocketClient against scripted peers and a listener that leaves connects hanging, all on the
 * local host. Most tests script what the peer sends and when it pauses or closes, then check both
 * the bytes received and how long the call took. The elapsed time shows which rule ended a
 * receive, for example three empty reads rather than the idle limit. The bounds leave slack for
 * scheduling, so changes to the waits in the client can call for new bounds here.
 */
#include "platform/net/socket_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

#include "support/hanging_listener.h"
#include "support/scripted_peer.h"

namespace {

using testsupport::Script;
using testsupport::ScriptedPeer;
using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Takes the length explicitly, since received bytes carry no terminator.
std::string Text(const std::vector<uint8_t>& b, size_t n) {
  return std::string(reinterpret_cast<const char*>(b.data()), n);
}

TEST(SocketClient, ConnectsSendsAndNamesResolve) {
  ScriptedPeer peer({Script().Read(5).Send("world").Close()});
  net::SocketClient c;
  ASSERT_EQ(c.Connect(peer.port(), "localhost", 5), 0);
  EXPECT_EQ(c.Send("hello"), 5);
  std::vector<uint8_t> buf(16);
  EXPECT_EQ(c.ReceiveExact(buf.data(), 5, 3), 5u);
  EXPECT_EQ(Text(buf, 5), "world");
  EXPECT_EQ(peer.Received(0), "hello");
  c.Close();
  c.Close();  // harmless twice
  // The closed client holds -1, so Send fails without touching a socket.
  EXPECT_EQ(c.Send("x"), -1);
}

TEST(SocketClient, ConnectFailures) {
  net::SocketClient c;
  EXPECT_NE(c.Connect(testsupport::UnusedPort(), "127.0.0.1", 2), 0);
  // An empty label: the resolver refuses the name without asking a name server.
  EXPECT_NE(c.Connect(80, "no-such-host..invalid", 2), 0);
  EXPECT_NE(c.Connect(80, "", 2), 0);
  // Failed connects must leave the client empty, as the descriptor is stored only on success.
  EXPECT_FALSE(c.IsConnected());
  EXPECT_EQ(c.Handle(), -1);
}

TEST(SocketClient, ConnectGivesUpWhenCancelled) {
  testsupport::HangingListener hang;
  net::SocketClient c;
  auto t0 = Clock::now();
  EXPECT_NE(c.Connect(hang.port(), "127.0.0.1", 1), 0);  // the time-out alone
  // A little under the 1 s time-out, to allow for timer rounding.
  EXPECT_GE(MsSince(t0), 900);

  // An eventfd starts at 0 and is not readable; the write of 1 after 200 ms makes it so, which is
  // what Connect polls for.
  int cancel = eventfd(0, EFD_CLOEXEC);
  std::thread asker([cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    uint64_t one = 1;
    (void)!write(cancel, &one, sizeof one);
  });
  t0 = Clock::now();
  EXPECT_NE(c.Connect(hang.port(), "127.0.0.1", 20, cancel), 0);
  // Far below the 20 s time-out, so the cancel must have ended the wait.
  EXPECT_LT(MsSince(t0), 5000);
  // Joined before the close, so the thread cannot write to a descriptor that is already gone.
  asker.join();
  close(cancel);
  EXPECT_EQ(c.Handle(), -1);
}

TEST(SocketClient, UntilQuietEndsSoonAfterThePeerCloses) {
  ScriptedPeer peer({Script().Send("answer").Close()});
  net::SocketClient c;
  ASSERT_EQ(c.Connect(peer.port(), "127.0.0.1", 5), 0);
  std::vector<uint8_t> buf(64);
  auto start = Clock::now();
  size_t n = c.ReceiveUntilQuiet(buf.data(), buf.size(), 50, 5);  // idle limit 5 s
  int64_t took = MsSince(start);
  EXPECT_EQ(Text(buf, n), "answer");
  // The client sleeps 100 ms after the first and the second empty read and stops at the third, so
  // about 200 ms pass.
  EXPECT_GE(took, 150);
  EXPECT_LT(took, 1500);  // three empty reads, not the idle limit
}

TEST(SocketClient, UntilQuietEndsAtTheIdleLimitWhenThePeerStaysOpen) {
  ScriptedPeer peer({Script().Send("part1").Wait(300).Send("part2").StayOpen()});
  net::SocketClient c;
  ASSERT_EQ(c.Connect(peer.port(), "127.0.0.1", 5), 0);
  std::vector<uint8_t> buf(64);
  auto start = Clock::now();
  size_t n = c.ReceiveUntilQuiet(buf.data(), buf.size(), 10, 5);  // idle limit 1 s
  int64_t took = MsSince(start);
  EXPECT_EQ(Text(buf, n), "part1part2");
  // The arrival of "part2" restarts the idle limit: about 300 ms of pause plus 1000 ms of silence.
  // Counting from "part1" would end near 1000 ms.
  EXPECT_GE(took, 300 + 1000);
  EXPECT_LT(took, 300 + 2500);
  // Ending on silence leaves the connection open for further use.
  EXPECT_TRUE(c.IsConnected());
}

TEST(SocketClient, UntilQuietStopsAtTheBufferSize) {
  ScriptedPeer peer({Script().Send(std::string(100, 'x')).StayOpen()});
  net::SocketClient c;
  ASSERT_EQ(c.Connect(peer.port(), "127.0.0.1", 5), 0);
  std::vector<uint8_t> buf(40);
  // The peer sends 100 bytes and stays open; a full buffer of 40 ends the receive without waiting
  // for silence.
  EXPECT_EQ(c.ReceiveUntilQuiet(buf.data(), buf.size(), 10, 5), 40u);
}

TEST(SocketClient, UntilQuietGivesNothingWhenTheFirstByteIsLate) {
  ScriptedPeer peer({Script().Wait(1600).Send("late").Close()});
  net::SocketClient c;
  ASSERT_EQ(c.Connect(peer.port(), "127.0.0.1", 5), 0);
  std::vector<uint8_t> buf(64);
  auto start = Clock::now();
  // The wait for the first byte ends a little after 1 s, before the peer sends at 1600 ms; the
  // idle limit never comes into play.
  EXPECT_EQ(c.ReceiveUntilQuiet(buf.data(), buf.size(), 10, 1), 0u);
  EXPECT_LT(MsSince(start), 1600);
}

TEST(SocketClient, ExactAndOnce) {
  ScriptedPeer peer({Script().Send("abc").Wait(200).Send("defgh").Wait(200).Send("ij").Close()});
  net::SocketClient c;
  ASSERT_EQ(c.Connect(peer.port(), "127.0.0.1", 5), 0);
  std::vector<uint8_t> buf(64);
  // Six bytes need all of "abc" and the first three of "defgh", so two pieces are joined and "gh"
  // stays in the socket.
  EXPECT_EQ(c.ReceiveExact(buf.data(), 6, 2), 6u);  // joins pieces
  EXPECT_EQ(Text(buf, 6), "abcdef");
  EXPECT_EQ(c.ReceiveOnce(buf.data(), 64, 2), 2);   // "gh" left over
  EXPECT_EQ(Text(buf, 2), "gh");
  // Asks for more than comes: stops once the peer has closed.
  auto start = Clock::now();
  // Takes "ij", then reads 0 from the closed peer and returns the 2 bytes without using up the 3 s
  // wait.
  EXPECT_EQ(c.ReceiveExact(buf.data(), 10, 3), 2u);
  EXPECT_LT(MsSince(start), 2000);
  EXPECT_EQ(c.ReceiveOnce(buf.data(), 64, 1), 0);  // closed
}

TEST(SocketClient, ExactAndOnceTimeOutOnAQuietPeer) {
  ScriptedPeer peer({Script().StayOpen()});
  net::SocketClient c;
  ASSERT_EQ(c.Connect(peer.port(), "127.0.0.1", 5), 0);
  std::vector<uint8_t> buf(8);
  auto start = Clock::now();
  EXPECT_EQ(c.ReceiveExact(buf.data(), 4, 1), 0u);
  EXPECT_EQ(c.ReceiveOnce(buf.data(), 4, 1), 0);
  int64_t took = MsSince(start);
  // Two waits of 1 s, one for each call, less some slack.
  EXPECT_GE(took, 1900);
  EXPECT_LT(took, 3500);
}

TEST(SocketClient, ClearReceiveBufferDropsWhatArrived) {
  ScriptedPeer peer({Script().Send(std::string(1000, 'o')).ReadUntil("go").Send("new").Close()});
  net::SocketClient c;
  ASSERT_EQ(c.Connect(peer.port(), "127.0.0.1", 5), 0);
  std::vector<uint8_t> buf(64);
  // Gives the first bytes up to 50 x 20 ms, or 1 s, to arrive; clearing too early would find
  // nothing to drop.
  for (int i = 0; i < 50 && !c.IsDataWaiting(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(c.IsDataWaiting());
  c.ClearReceiveBuffer();
  EXPECT_FALSE(c.IsDataWaiting());
  // The peer holds "new" back until it reads this, so the clearing above cannot swallow it.
  c.Send("go");
  EXPECT_EQ(c.ReceiveExact(buf.data(), 3, 2), 3u);
  EXPECT_EQ(Text(buf, 3), "new");
}

TEST(SocketClient, ConnectionTestSeesThePeerClose) {
  ScriptedPeer peer({Script().Send("x").ReadUntil("bye").Close()});
  net::SocketClient c;
  EXPECT_FALSE(c.IsConnected());
  ASSERT_EQ(c.Connect(peer.port(), "127.0.0.1", 5), 0);
  // The unread "x" makes the socket readable, and the peek in IsConnected finds a byte rather than
  // a close.
  EXPECT_TRUE(c.IsConnected());  // data waiting is still usable
  c.Send("bye");
  ASSERT_TRUE(peer.WaitFinished(1, 3000));
  std::vector<uint8_t> buf(8);
  c.ReceiveOnce(buf.data(), buf.size(), 1);
  // Reads on while the close is still on its way; once it arrives, IsConnected turns false and the
  // loop stops early.
  for (int i = 0; i < 20 && c.IsConnected(); ++i) c.ReceiveOnce(buf.data(), buf.size(), 1);
  EXPECT_FALSE(c.IsConnected());
}

TEST(SocketClient, Addresses) {
  // The refused texts cover a missing part, a part above 255, a name, an empty text and a trailing
  // space.
  struct Case { const char* text; bool dotted; } cases[] = {
      {"127.0.0.1", true}, {"192.168.0.20", true}, {"1.2.3", false}, {"256.1.1.1", false},
      {"localhost", false}, {"", false}, {"1.2.3.4 ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(net::SocketClient::IsAddress(c.text), c.dotted) << c.text;

  char out[64] = "untouched";
  EXPECT_TRUE(net::SocketClient::AddressFromName("localhost", out, sizeof out));
  EXPECT_STREQ(out, "127.0.0.1");
  char kept[64] = "untouched";
  // An empty label: the resolver refuses the name without asking a name server.
  EXPECT_FALSE(net::SocketClient::AddressFromName("no-such-host..invalid", kept, sizeof kept));
  // The failed lookup returns before the copy, so the earlier contents remain.
  EXPECT_STREQ(kept, "untouched");
}

}  // namespace
