// The tavik-camsim program as a script uses it: read the port line, talk to
// the camera, stop it with SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "camsim/test_client.h"

namespace {
using camsim::testing::RunShell;

// The defaults stand for a failed start: pid -1 trips the test's ASSERT_GT. The user of a started
// child closes out and waits for pid.
struct Child {
  pid_t pid = -1;
  FILE* out = nullptr;
};

// Runs the program with its standard output on a pipe and returns the reading end. args is taken
// by value because execv wants mutable char pointers into the strings.
Child Start(std::vector<std::string> args) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv{const_cast<char*>(TAVIK_CAMSIM_BIN)};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(TAVIK_CAMSIM_BIN, argv.data());
    // Reached when execv failed. _exit skips the exit handlers and stdio buffers the fork copied
    // from the test process.
    _exit(127);
  }
  // With the parent's copy of the writing end open, reads would not see end of file if the child
  // died early.
  close(fds[1]);
  return Child{pid, fdopen(fds[0], "r")};
}

// Keeps the newline; gives an empty string at end of file.
std::string Line(FILE* f) {
  char buf[256] = {};
  return fgets(buf, sizeof buf, f) ? std::string(buf) : std::string();
}

TEST(CamsimProgramTest, PrintsListenersServesAndStopsOnSigterm) {
  Child c =
      Start({"--name=door", "--user", "op:pw:1", "--tcp-port", "0", "--size=64x48", "--datagram-port", "0"});
  ASSERT_GT(c.pid, 0);
  std::string http = Line(c.out), tcp = Line(c.out), udp = Line(c.out);
  EXPECT_EQ(udp.rfind("camsim: udp 127.0.0.1:", 0), 0u) << udp;
  ASSERT_EQ(http.rfind("camsim: http 127.0.0.1:", 0), 0u) << http;
  ASSERT_EQ(tcp.rfind("camsim: tcp 127.0.0.1:", 0), 0u) << tcp;
  const std::string port = http.substr(23, http.size() - 24);
  const std::string url = "http://127.0.0.1:" + port + "/DevInfo.CGI";
  // --user replaced the default account, so admin is refused.
  EXPECT_EQ(RunShell("curl -s -o /dev/null -w '%{http_code}' -u admin:admin " + url), "401");
  EXPECT_EQ(RunShell("curl -s -u op:pw " + url + " | head -c 56 | tail -c 4"), "door");
  camsim::testing::RawClient t(static_cast<uint16_t>(std::stoi(tcp.substr(22))));
  EXPECT_EQ(t.Read(4), "0200");

  auto start = std::chrono::steady_clock::now();
  kill(c.pid, SIGTERM);
  int status = 0;
  waitpid(c.pid, &status, 0);
  fclose(c.out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The TCP client t is still connected here, so stopping must not wait for peers to leave.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(CamsimProgramTest, HelpAndBadOptions) {
  int st = -1;
  EXPECT_NE(RunShell(std::string(TAVIK_CAMSIM_BIN) + " --help", &st).find("--http-port"), std::string::npos);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(RunShell(std::string(TAVIK_CAMSIM_BIN) + " --version", &st).rfind("tavik-camsim ", 0), 0u);
  EXPECT_EQ(st, 0);
  for (const char* bad :
       {"--bogus", "--fps x", "--fps=x", "--grey=1", "--user nocolon", "--mode ftp",
        "--jpeg /nonexistent.jpg", "--mac 00:50:C2:01:02", "--multicast-interface 10.0.0"}) {
    RunShell(std::string(TAVIK_CAMSIM_BIN) + " " + bad + " 2>/dev/null", &st);
    EXPECT_EQ(st, 2) << bad;
  }
}

}  // namespace
