// Every member of the table is in one of the wiring tables.
#include <gtest/gtest.h>

#include <set>

#include "wiring/member_wiring.h"

namespace wiring {
namespace {

TEST(MemberWiring, EveryMemberIsInATable) {
  std::set<std::pair<std::string, int>> covered;
  for (auto list : {StateTableMembers(), DerivedTableMembers(), CameraTableMembers(), Family4xxTableMembers(),
                    StreamAndMailMembers(), LanTableMembers()})
    for (const MemberRef& m : list) covered.insert({m.name, int(m.kind)});
  for (const control::Member& m : control::MemberTable())
    EXPECT_TRUE(covered.count({m.name, int(m.kind)})) << m.name << " kind " << int(m.kind);
}

}  // namespace
}  // namespace wiring
