// The tavik search and set-address jobs on a private namespace net with two
// simulated cameras (skipped without the rights to make one): their
// broadcasts and multicasts never leave the net.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "camsim/tcp_camera.h"
#include "commands.h"
#include "netns/sim_cameras.h"

namespace {

// Calls the job functions inside the test process, from the viewer's namespace of a private
// network, against simulated cameras in namespaces of their own. TAVIK_TEST_NET provides the net,
// StartCameras puts cameras on it, and RunInViewer runs one job and returns its status with the
// captured output. The tests then compare that text and, for set-address, the state of the cameras
// themselves. One test starts the tavik-camsim program in a camera's namespace instead of a camera
// object.
struct Ran {
  int rc;
  std::string out, err;
};

Ran RunInViewer(const netns::TestNet& net, int (*job)(int, char**), std::vector<std::string> args) {
  // Fills the place of the program name, argv[0]. It must go in before argv is built, because
  // inserting moves the strings that argv points to.
  args.insert(args.begin(), "job");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  Ran r{};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  net.InViewer([&] { r.rc = job(int(argv.size()), argv.data()); });
  // The capture works on the file descriptor, so text still in stdio's buffer has to be pushed out
  // before the capture is read.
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
    // Searching on from one past the first hit finds a second listing of the same camera, which
    // could come from its answering both broadcast and multicast.
    EXPECT_EQ(r.out.find(cam, at + 1), std::string::npos) << "listed twice: " << r.out;
  }
  // One unbroken piece of text, so address, mask, gateway and MAC are shown to belong to the same
  // camera, the second one.
  EXPECT_NE(r.out.find("\"ip\":\"10.77.0.11\",\"mask\":\"255.255.255.0\",\"gateway\":\"10.77.0.1\","
                       "\"mac\":\"0.80.194.119.0.1\""),
            std::string::npos)
      << r.out;
  // Progress: the start line, then a dot a second for the 16 s or more.
  EXPECT_EQ(r.err.rfind("tavik search: searching", 0), 0u) << r.err;
  // Twelve is below the expected sixteen, so a few late dots do not fail the test.
  EXPECT_GE(std::count(r.err.begin(), r.err.end(), '.'), 12) << r.err;
}

TEST(JobsLan, MulticastOnlySearchPrintsATable) {
  TAVIK_TEST_NET(net, 2);
  auto cams = netns::StartCameras(*net);
  ASSERT_EQ(cams.size(), 2u);
  Ran r = RunInViewer(*net, RunSearchCommand, {"--multicast-only"});
  ASSERT_EQ(r.rc, 0) << r.err;
  // A header and one line a camera, the columns lined up under the header.
  std::vector<std::string> lines;
  // Cuts the output at each newline; text after the last newline would not be counted as a line.
  for (size_t at = 0, lf; (lf = r.out.find('\n', at)) != std::string::npos; at = lf + 1)
    lines.push_back(r.out.substr(at, lf - at));
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0].rfind("name  model   ip ", 0), 0u) << r.out;
  // The match starts at the space before "ip", hence the + 1. With the header "name  model   ip "
  // the match is at 13 and the column is 14.
  const size_t ip_col = lines[0].find(" ip ") + 1;
  for (size_t k = 1; k < 3; ++k) {
    EXPECT_EQ(lines[k].rfind("cam", 0), 0u) << r.out;
    EXPECT_EQ(lines[k].compare(ip_col, 7, "10.77.0"), 0) << r.out;
  }
}

// A camera in TCP mode: setting the address settles TCPMode 0, and the
// device record comes by datagram from the camera's own address.
TEST(JobsLan, ProbeOfACameraInTcpMode) {
  TAVIK_TEST_NET(net, 1);
  auto cams = netns::StartCameras(*net, {.datagram = true, .multicast = false});
  ASSERT_EQ(cams.size(), 1u);
  std::unique_ptr<camsim::TcpCamera> tcp;
  // A socket belongs to the network namespace it is created in, so the TCP camera has to be built
  // inside the camera's.
  net->InCamera(0, [&] {
    camsim::TcpOptions o;
    o.bind_address = net->cameras()[0].address;
    tcp = std::make_unique<camsim::TcpCamera>(std::make_shared<camsim::CameraState>(), o);
  });
  const std::string port = std::to_string(tcp->port());
  Ran r = RunInViewer(*net, RunProbeCommand, {"--host", net->cameras()[0].address + ":" + port});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out.rfind("TCPMode=0\nRemotePort=" + port + "\nname=cam0\n", 0), 0u) << r.out;
  // The newline in front ties the match to the start of a line, so a longer key ending in "mac"
  // cannot satisfy it.
  EXPECT_NE(r.out.find("\nmac=0.80.194.119.0.0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nip=10.77.0.10\n"), std::string::npos) << r.out;
}

TEST(JobsLan, SetAddressByBroadcastAndByMulticast) {
  TAVIK_TEST_NET(net, 2);
  auto cams = netns::StartCameras(*net);
  ASSERT_EQ(cams.size(), 2u);
  Ran r = RunInViewer(*net, RunSetAddressCommand,
                      {"--mac", "0.80.194.119.0.1", "--ip", "10.77.0.51", "--mask", "255.255.255.0",
                       "--gateway", "10.77.0.1"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "0.80.194.119.0.1: 10.77.0.51 mask 255.255.255.0 gateway 10.77.0.1\n");
  // The MAC ending in 1 picks the second camera; the first must keep its address although it is on
  // the same net.
  EXPECT_EQ(cams[1].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 51}));
  EXPECT_EQ(cams[0].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 10}));

  // The same MAC still finds the camera after its address changed. New address and mask values
  // make sure that this multicast request, not the broadcast before it, caused the result.
  r = RunInViewer(
      *net, RunSetAddressCommand,
      {"--mac", "0.80.194.119.0.1", "--ip", "10.77.0.61", "--mask", "255.255.0.0", "--multicast"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(cams[1].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 61}));
  EXPECT_EQ(cams[1].state->GetIdentity().mask, (camsim::Ipv4{255, 255, 0, 0}));
}

TEST(JobsLan, SetAddressOfAnAbsentCameraFails) {
  TAVIK_TEST_NET(net, 1);
  auto cams = netns::StartCameras(*net);
  ASSERT_EQ(cams.size(), 1u);
  // The only camera's MAC ends in 0, so nobody owns this one; the job must fail and leave that
  // camera as it was.
  Ran r = RunInViewer(*net, RunSetAddressCommand,
                      {"--mac", "0.80.194.119.0.9", "--ip", "10.77.0.51", "--mask", "255.255.255.0"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "tavik set-address: no camera answered\n");
  EXPECT_EQ(cams[0].state->GetIdentity().ip, (camsim::Ipv4{10, 77, 0, 10}));
}

// The tavik-camsim program's multicast responder, started inside a camera
// namespace, answers the multicast search of the search job.
TEST(JobsLan, CamsimProgramAnswersTheMulticastSearch) {
  TAVIK_TEST_NET(net, 1);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = -1;
  const std::string address = net->cameras()[0].address;
  net->InCamera(0, [&] {
    pid = fork();  // the child keeps the calling thread's namespace
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      execl(TAVIK_CAMSIM_BIN, TAVIK_CAMSIM_BIN, "--name", "progcam", "--ip", address.c_str(), "--multicast",
            ("--multicast-interface=" + address).c_str(), (char*)nullptr);
      _exit(127);
    }
  });
  ASSERT_GT(pid, 0);
  // With the parent's write end closed, fgets meets end of file if the program dies early, and the
  // loop below ends instead of hanging.
  close(fds[1]);
  std::FILE* out = fdopen(fds[0], "r");
  char line[256] = {};
  bool ready = false;
  // Earlier lines are passed over. The search must wait for this one, since a responder that has
  // not joined the group yet would miss the query.
  while (!ready && std::fgets(line, sizeof line, out))
    ready = std::string(line) == "camsim: multicast 224.0.0.1:13579 on " + address + "\n";
  ASSERT_TRUE(ready) << line;

  Ran r = RunInViewer(*net, RunSearchCommand, {"--multicast-only", "--json"});
  // The program is stopped and reaped before the search result is asserted, so a failed search
  // leaves no process behind.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  // Closed only after the program has ended, so anything it prints while stopping still has a
  // reader and cannot raise SIGPIPE.
  std::fclose(out);
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("\"name\":\"progcam\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"ip\":\"" + address + "\""), std::string::npos) << r.out;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
