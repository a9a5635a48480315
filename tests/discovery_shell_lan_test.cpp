// The script shell on a namespace net of three simulated cameras: both
// searches list all three, one camera's address is set by broadcast and by
// multicast, and its password is checked — all through statements.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "control/gif89a3.h"
#include "netns/sim_cameras.h"
#include "shell.h"

namespace {

// Feeds a script to the shell inside the viewer namespace and checks the JSON lines it prints,
// then the state of the simulated cameras. RunInViewer gives the script a control of its own and
// returns the captured output as a string, which Has searches for complete result lines.
// Statements share that control, so the MAC address set midway decides which camera the later ones
// address.
std::string RunInViewer(const netns::TestNet& net, const std::string& script) {
  std::string out;
  net.InViewer([&] {
    CGif89a3 control;
    std::istringstream in(script);
    char* buf = nullptr;
    size_t len = 0;
    std::FILE* f = open_memstream(&buf, &len);
    std::FILE* err = std::fopen("/dev/null", "w");
    EXPECT_EQ(shell::RunScript(control, in, shell::Options{true}, f, err), 0);
    std::fclose(err);
    // The stream must be closed before buf and len are read, since open_memstream brings them up
    // to date on flush or close. The buffer then belongs to the caller, hence the free.
    std::fclose(f);
    out.assign(buf, len);
    std::free(buf);
  });
  return out;
}

// The added newline ties the match to the end of a line, so text that merely begins a longer line
// does not count.
bool Has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

TEST(ShellLan, FindsSetsUpAndChecksThroughStatements) {
  TAVIK_TEST_NET(net, 3);
  auto cams = netns::StartCameras(*net);
  ASSERT_EQ(cams.size(), 3u);
  const std::string out = RunInViewer(*net, R"(SearchCamera
SearchCount
FoundIndex = 0
FoundDevServerName
FoundIndex = 1
FoundDevServerName
FoundIndex = 2
FoundDevServerName
SearchCameraMulticast
MACAddress = "0.80.194.119.0.1"
SetIPAddress "10.77.0.51" "255.255.255.0" "10.77.0.1"
SetIPAddressMulticast "10.77.0.61" "255.255.255.0" "10.77.0.1"
IsRequireAuthenticationBroadcast
CheckPasswordBroadcast "admin" "admin"
CheckPasswordMulticast "admin" "admin"
)");
  EXPECT_TRUE(Has(out, R"({"member": "SearchCount", "hr": 0, "retval": 3, "out": {}})")) << out;
  // Checks that every name appears, in whatever order the search listed the cameras.
  for (const char* name : {"cam0", "cam1", "cam2"})
    EXPECT_TRUE(Has(out, std::string(R"({"member": "FoundDevServerName", "hr": 0, "retval": ")") + name +
                             R"(", "out": {}})"))
        << name;
  EXPECT_TRUE(Has(out, R"({"member": "SearchCameraMulticast", "hr": 0, "retval": 3, "out": {}})")) << out;
  EXPECT_TRUE(Has(out, R"({"member": "SetIPAddress", "hr": 0, "retval": -1, "out": {}})")) << out;
  EXPECT_TRUE(Has(out, R"({"member": "SetIPAddressMulticast", "hr": 0, "retval": -1, "out": {}})")) << out;
  EXPECT_TRUE(Has(out, R"({"member": "IsRequireAuthenticationBroadcast", "hr": 0, "retval": 2, "out": {}})"));
  EXPECT_TRUE(Has(out, R"({"member": "CheckPasswordBroadcast", "hr": 0, "retval": 3, "out": {}})")) << out;
  EXPECT_TRUE(Has(out, R"({"member": "CheckPasswordMulticast", "hr": 0, "retval": -1, "out": {}})")) << out;
  // Camera 1 ends at .61 because the multicast statement ran after the broadcast one had set .51.
  // Camera 0 keeps .10, which shows that the MAC address picked the target.
  EXPECT_EQ(cams[1].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 61}));
  EXPECT_EQ(cams[0].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 10}));
}

}  // namespace
