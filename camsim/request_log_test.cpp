// The request log keeps the latest requests only, and still counts every
// one for the waits.
#include "camsim/request_log.h"

#include <gtest/gtest.h>

namespace camsim {
namespace {

TEST(RequestLog, KeepsTheLatestAndCountsThemAll) {
  RequestLog log(10);
  for (int i = 0; i < 25; ++i) log.Add(Recorded{"tcp", 1, 0, {}, std::to_string(i), "", ""});
  std::vector<Recorded> kept = log.All();
  ASSERT_EQ(kept.size(), 10u);
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i].bytes, std::to_string(15 + i));
    EXPECT_EQ(kept[i].sequence, 16 + i);
  }
  EXPECT_TRUE(log.WaitFor(25, std::chrono::milliseconds(0)));
  EXPECT_FALSE(log.WaitFor(26, std::chrono::milliseconds(0)));
  log.Clear();
  EXPECT_TRUE(log.All().empty());
  EXPECT_FALSE(log.WaitFor(1, std::chrono::milliseconds(0)));
  log.Add(Recorded{"tcp", 2, 0, {}, "0110", "", ""});
  EXPECT_EQ(log.All().at(0).sequence, 26u);  // sequences run on across Clear
}

}  // namespace
}  // namespace camsim
