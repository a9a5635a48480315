// The search and remote set-up members on a private namespace net with two
// simulated cameras (skipped where namespaces cannot be made): each reaches
// its own broadcast or multicast command, and a set-up reaches only the
// camera the session's MAC selects.
#include <functional>
#include <set>

#include "netns/sim_cameras.h"
#include "wiring/member_wiring.h"

namespace wiring {
namespace {

using control::Kind;

struct LanRow {
  Row row;
  std::function<void(const std::vector<netns::SimCamera>&, CGif89a3&)> check =
      [](const std::vector<netns::SimCamera>&, CGif89a3&) {};
};

std::set<std::string> FoundNames(CGif89a3& c) {
  std::set<std::string> names;
  for (const auto& r : c.disc.m_arFoundDev)
    names.insert(reinterpret_cast<const char*>(&r[18 + camsim::devrec::kName]));
  return names;
}

camsim::Ipv4 Ip(const std::vector<netns::SimCamera>& cams, size_t k) {
  return cams[k].state->GetIdentity().ip;
}

// A multicast search rewrites the local addresses it searched from.
const std::vector<std::pair<std::string, std::string>> kLocalAddresses = {
    {"disc.LUUIDNum", "*"}, {"disc.m_byLocalUUID[0]", "*"}, {"disc.m_byLocalUUID[5]", "*"}};

const std::vector<LanRow>& SearchRows() {
  static const std::vector<LanRow> rows = {
      {{"SearchCamera",
        Kind::kMethod,
        {},
        [] {
          auto c = kLocalAddresses;
          c.push_back({"conn.ErrCode", "15"});
          return c;
        }(),
        {"0"}},
       [](const auto&, CGif89a3& c) {
         EXPECT_EQ(FoundNames(c), (std::set<std::string>{"cam0", "cam1"}));
       }},
      {{"SearchCameraMulticast", Kind::kMethod, {}, kLocalAddresses, {"2"}},
       [](const auto&, CGif89a3& c) {
         EXPECT_EQ(FoundNames(c), (std::set<std::string>{"cam0", "cam1"}));
       }},
  };
  return rows;
}

const std::vector<LanRow>& SetUpRows() {
  static const std::vector<LanRow> rows = {
      {{"SetIPAddress",
        Kind::kMethod,
        {Text("10.77.0.51"), Text("255.255.255.0"), Text("10.77.0.1")},
        {{"conn.ErrCode", "*"}},
        {"-1"}},
       [](const auto& cams, CGif89a3&) {
         EXPECT_EQ(Ip(cams, 1), (camsim::Ipv4{10, 77, 0, 51}));
         EXPECT_EQ(Ip(cams, 0), (camsim::Ipv4{10, 77, 0, 10}));
       }},
      {{"IsRequireAuthenticationBroadcast", Kind::kGet, {}, {{"conn.ErrCode", "*"}}, {"2"}}},
      {{"CheckPasswordBroadcast",
        Kind::kMethod,
        {Text("admin"), Text("admin")},
        {{"conn.ErrCode", "*"}, {"cred.UserName", "admin"}, {"cred.Password", "admin"}},
        {"3"}}},
      {{"CheckPasswordBroadcast",
        Kind::kMethod,
        {Text("admin"), Text("wrong")},
        {{"conn.ErrCode", "*"}, {"cred.UserName", "admin"}, {"cred.Password", "wrong"}},
        {"2"}}},
      {{"SetIPAddressMulticast",
        Kind::kMethod,
        {Text("10.77.0.61"), Text("255.255.0.0"), Text("10.77.0.1")},
        {},
        {"-1"}},
       [](const auto& cams, CGif89a3&) {
         EXPECT_EQ(Ip(cams, 1), (camsim::Ipv4{10, 77, 0, 61}));
         EXPECT_EQ(cams[1].state->GetIdentity().mask, (camsim::Ipv4{255, 255, 0, 0}));
         EXPECT_EQ(Ip(cams, 0), (camsim::Ipv4{10, 77, 0, 10}));
       }},
      {{"CheckPasswordMulticast",
        Kind::kMethod,
        {Text("admin"), Text("admin")},
        {{"cred.UserName", "admin"}, {"cred.Password", "admin"}},
        {"-1"}}},
  };
  return rows;
}

// The session of a viewer on the net, its time-outs short.
void Prepare(CGif89a3& c) {
  SetSentinels(c);
  c.conn.Timeout = 2;
  c.conn.m_lConnectTimeout = 2;
  c.conn.m_nDatagramTimeout = 1;
}

void RunRows(const netns::TestNet& net, const std::vector<netns::SimCamera>& cams, CGif89a3& c,
             const std::vector<LanRow>& rows) {
  for (const LanRow& r : rows) {
    net.InViewer([&] { ExpectRow(c, r.row); });
    SCOPED_TRACE(r.row.member);
    r.check(cams, c);
  }
}

// One test per search, so that their waits run side by side.
void RunSearch(size_t k) {
  TAVIK_TEST_NET(net, 2);
  auto cams = netns::StartCameras(*net);
  ASSERT_EQ(cams.size(), 2u);
  CGif89a3 c;
  Prepare(c);
  RunRows(*net, cams, c, {SearchRows().at(k)});
}

TEST(LanWiring, SearchCameraReachesBothSearches) { RunSearch(0); }
TEST(LanWiring, SearchCameraMulticastReachesTheMulticastSearch) { RunSearch(1); }

TEST(LanWiring, SetUpReachesTheSelectedCamera) {
  TAVIK_TEST_NET(net, 2);
  auto cams = netns::StartCameras(*net);
  ASSERT_EQ(cams.size(), 2u);
  CGif89a3 c;
  Prepare(c);
  // The multicast commands go out from the address a multicast search found;
  // the camera is chosen by its MAC and address, as a host does.
  LONG found = 0;
  net->InViewer([&] { c.SearchCameraMulticast(&found); });
  ASSERT_EQ(found, 2);
  c.conn.m_byCameraMAC = netns::SimMac(1);
  c.conn.m_byHostIP = {10, 77, 0, 11};
  RunRows(*net, cams, c, SetUpRows());
}

}  // namespace

std::vector<MemberRef> LanTableMembers() {
  std::vector<MemberRef> out;
  for (const auto* rows : {&SearchRows(), &SetUpRows()})
    for (const LanRow& r : *rows) out.push_back({r.row.member, r.row.kind});
  return out;
}

}  // namespace wiring
