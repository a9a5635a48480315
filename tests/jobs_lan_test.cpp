// The tavik search and set-address jobs on a private namespace net with two
// simulated cameras (skipped without the rights to make one): their
// broadcasts and multicasts never leave the net.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "netns/sim_cameras.h"

namespace {

struct Ran {
  int rc;
  std::string out, err;
};

Ran RunInViewer(const netns::TestNet& net, int (*job)(int, char**), std::vector<std::string> args) {
  args.insert(args.begin(), "job");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  Ran r{};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  net.InViewer([&] { r.rc = job(int(argv.size()), argv.data()); });
  std::fflush(stdout);
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  return r;
}

TEST(JobsLan, SearchListsEveryCameraOnce) {
  TAVIK_TEST_NET(net, 2);
  auto cams = netns::StartCameras(*net);
  ASSERT_EQ(cams.size(), 2u);
  Ran r = RunInViewer(*net, RunSearchCommand, {"--json"});
  ASSERT_EQ(r.rc, 0) << r.err;
  for (const char* cam : {"\"name\":\"cam0\"", "\"name\":\"cam1\""}) {
    const size_t at = r.out.find(cam);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(cam, at + 1), std::string::npos) << "listed twice: " << r.out;
  }
  EXPECT_NE(r.out.find("\"ip\":\"10.77.0.11\",\"mask\":\"255.255.255.0\",\"gateway\":\"10.77.0.1\","
                       "\"mac\":\"0.80.194.119.0.1\""),
            std::string::npos)
      << r.out;
  // Progress: the start line, then a dot a second for the 16 s or more.
  EXPECT_EQ(r.err.rfind("tavik search: searching", 0), 0u) << r.err;
  EXPECT_GE(std::count(r.err.begin(), r.err.end(), '.'), 12) << r.err;
}

TEST(JobsLan, SetAddressByBroadcastAndByMulticast) {
  TAVIK_TEST_NET(net, 2);
  auto cams = netns::StartCameras(*net);
  ASSERT_EQ(cams.size(), 2u);
  Ran r = RunInViewer(*net, RunSetAddressCommand,
                      {"--mac", "0.80.194.119.0.1", "--ip", "10.77.0.51", "--mask", "255.255.255.0", "--gateway",
                       "10.77.0.1"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "0.80.194.119.0.1: 10.77.0.51 mask 255.255.255.0 gateway 10.77.0.1\n");
  EXPECT_EQ(cams[1].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 51}));
  EXPECT_EQ(cams[0].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 10}));

  r = RunInViewer(*net, RunSetAddressCommand,
                  {"--mac", "0.80.194.119.0.1", "--ip", "10.77.0.61", "--mask", "255.255.0.0", "--multicast"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(cams[1].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 61}));
  EXPECT_EQ(cams[1].state->GetIdentity().mask, (camsim::Ipv4{255, 255, 0, 0}));
}

TEST(JobsLan, SetAddressOfAnAbsentCameraFails) {
  TAVIK_TEST_NET(net, 1);
  auto cams = netns::StartCameras(*net);
  ASSERT_EQ(cams.size(), 1u);
  Ran r = RunInViewer(*net, RunSetAddressCommand,
                      {"--mac", "0.80.194.119.0.9", "--ip", "10.77.0.51", "--mask", "255.255.255.0"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("no camera answered (ErrCode 15)"), std::string::npos) << r.err;
  EXPECT_EQ(cams[0].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 10}));
}

}  // namespace
