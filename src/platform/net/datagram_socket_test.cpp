/*
 * Exercises DatagramSocket with real sockets on the loopback network. Sockets bind to port 0, and
 * LocalPort reads back the port the system chose so that the next socket can be aimed at it; this
 * is why the receiving side is created first. The cases cover plain delivery, truncation, timeout,
 * sender filtering, refused work on a closed socket, and option translation.
 */
#include "platform/net/datagram_socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

uint16_t LocalPort(const net::DatagramSocket& s) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(s.fd(), reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// A receiver on 127.0.0.1 and a sender aimed at it.
struct Pair : ::testing::Test {
  void SetUp() override {
    // Port 9 only fills the target argument; rx sends nothing in these tests.
    ASSERT_EQ(rx.Create(0, 9, "127.0.0.1", "127.0.0.1"), 0);
    ASSERT_EQ(tx.Create(0, LocalPort(rx), "127.0.0.1"), 0);
  }
  net::DatagramSocket rx, tx;
};

TEST_F(Pair, SendsToTargetAndReceivesFromAnySender) {
  int n = 5;
  ASSERT_EQ(tx.Send("hello", n), 0);
  EXPECT_EQ(n, 5);
  char buf[16] = {};
  int len = sizeof buf;
  sockaddr_in from{};
  ASSERT_EQ(rx.Receive(buf, len, 2, &from), 0);
  EXPECT_EQ(len, 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  // tx was bound to port 0, so its port is already fixed at Create and can be compared with the
  // sender's.
  EXPECT_EQ(ntohs(from.sin_port), LocalPort(tx));
}

TEST_F(Pair, LargerThanBufferGivesOneAndTheFirstBytes) {
  int n = 10;
  ASSERT_EQ(tx.Send("0123456789", n), 0);
  char buf[4] = {};
  int len = sizeof buf;
  EXPECT_EQ(rx.Receive(buf, len, 2), 1);
  EXPECT_EQ(len, 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
}

TEST_F(Pair, NothingWithinTimeOutIsNeitherZeroNorOne) {
  char buf[4];
  int len = sizeof buf;
  int r = rx.Receive(buf, len, 1);
  EXPECT_NE(r, 0);
  EXPECT_NE(r, 1);
  // A timeout writes the length back as 0, not the buffer's size.
  EXPECT_EQ(len, 0);
}

// A request sent to one address: a bystander's datagram is passed over and
// does not cut the wait short or lengthen it; the target's answer is taken.
TEST(DatagramSocket, ReceiveFromTargetPassesOverOtherSenders) {
  net::DatagramSocket client, peer, bystander;
  ASSERT_EQ(client.Create(0, 9, "127.0.0.1", "127.0.0.1"), 0);  // aimed at 127.0.0.1
  ASSERT_EQ(peer.Create(0, LocalPort(client), "127.0.0.1", "127.0.0.1"), 0);
  if (bystander.Create(0, LocalPort(client), "127.0.0.1", "127.0.0.2") != 0)
    GTEST_SKIP() << "no 127.0.0.2 to send from";

  int n = 7;
  // Sent before the answer so that it is normally first in the queue and has to be skipped to
  // reach it.
  ASSERT_EQ(bystander.Send("forgery", n), 0);
  n = 6;
  ASSERT_EQ(peer.Send("answer", n), 0);
  char buf[32] = {};
  int len = sizeof buf;
  ASSERT_EQ(client.ReceiveFromTarget(buf, len, 1), 0);
  EXPECT_EQ(std::string(buf, size_t(len)), "answer");

  n = 7;
  ASSERT_EQ(bystander.Send("forgery", n), 0);
  auto start = std::chrono::steady_clock::now();
  // The previous call left the answer's length, 6, in len, so the full size is restored.
  len = sizeof buf;
  EXPECT_NE(client.ReceiveFromTarget(buf, len, 1), 0);
  EXPECT_EQ(len, 0);
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  // The wait is 1000 ms. The lower bound shows that the bystander's datagram did not end it early,
  // and the upper bound leaves room for a slow machine while staying below two full waits.
  EXPECT_GE(took.count(), 900);
  EXPECT_LT(took.count(), 1900);

  // Receive takes any sender, as the broadcast callers need.
  n = 7;
  // A fresh datagram is needed because ReceiveFromTarget has already read and discarded the
  // previous one.
  ASSERT_EQ(bystander.Send("forgery", n), 0);
  len = sizeof buf;
  EXPECT_EQ(client.Receive(buf, len, 1), 0);
  EXPECT_EQ(std::string(buf, size_t(len)), "forgery");
}

TEST(DatagramSocket, UnresolvableTargetFailsAndClosedSocketRefusesWork) {
  net::DatagramSocket s;
  // An empty label: the resolver refuses the name without asking a name server.
  EXPECT_NE(s.Create(0, 1, "no-such-host..invalid"), 0);
  // The name is resolved before a socket is made, so the failed Create leaves nothing open and the
  // calls below meet a closed object.
  EXPECT_FALSE(s.IsOpen());
  int n = 1;
  EXPECT_NE(s.Send("x", n), 0);
  EXPECT_NE(s.SetSockOpt(net::kOptBroadcast, 1), 0);
  s.Close();
  s.Close();  // harmless
}

TEST(DatagramSocket, BroadcastOptionAndUnknownOption) {
  net::DatagramSocket s;
  ASSERT_EQ(s.Create(0, 9, "127.0.0.1"), 0);
  EXPECT_EQ(s.SetSockOpt(net::kOptBroadcast, 1), 0);
  int v = 0;
  socklen_t l = sizeof v;
  // Reads the option back from the system, which shows that 32 was translated to SO_BROADCAST and
  // not passed through as it stands.
  getsockopt(s.fd(), SOL_SOCKET, SO_BROADCAST, &v, &l);
  EXPECT_EQ(v, 1);
  // Numbers outside the two known ones are refused before setsockopt is reached.
  EXPECT_NE(s.SetSockOpt(12345, 1), 0);
}

}  // namespace
