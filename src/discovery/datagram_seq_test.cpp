/*
 * Checks that a fresh connection's first datagram sequence is 1 and that 65535 is followed by 0.
 */
#include "discovery/datagram_seq.h"

#include <gtest/gtest.h>

namespace discovery {
namespace {

TEST(DatagramSeq, IncrementsBeforeUseAndWraps) {
  session::Connection c;
  EXPECT_EQ(NextDatagramSeq(c), 1);
  c.m_wDatagramSeq = 0xFFFF;
  EXPECT_EQ(NextDatagramSeq(c), 0);
  EXPECT_EQ(c.m_wDatagramSeq.load(), 0);
}

}  // namespace
}  // namespace discovery
