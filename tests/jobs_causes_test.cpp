// Every camera job against every way a camera can fail: the first line the
// job prints names the cause, and the job ends soon after the cause is known
// (a refused connection or login never waits out a time limit). Each job and
// cause is a test of its own, so the slow ones (a camera that never answers)
// run side by side.
//
// Unresolved names go to a stand-in resolver: no name query leaves the machine.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camsim/camsim.h"
#include "commands.h"
#include "mail_smtp_server.h"
#include "platform/net/resolver.h"
#include "support/scripted_peer.h"
#include "test_ca.h"

namespace {

using namespace std::chrono_literals;

bool NoNames(const std::string&, uint32_t*) { return false; }

struct Job {
  const char* name;
  int (*run)(int, char**);
  std::vector<std::string> args;  // after --host and --password
  bool streams;                   // plays the live video
};

const std::vector<Job>& Jobs() {
  static const std::vector<Job> jobs = {
      {"probe", RunProbeCommand, {}, false},
      {"io", RunIoCommand, {"--out1", "1"}, false},
      {"time", RunTimeCommand, {}, false},
      {"config", RunConfigCommand, {}, false},
      {"users", RunUsersCommand, {"list"}, false},
      {"snapshot",
       RunSnapshotCommand,
       {"--out", "/nonexistent-dir-never-written/x.jpg", "--wait", "3"},
       true},
      {"record", RunRecordCommand, {"--out", "/nonexistent-dir-never-written/x.avi", "--seconds", "2"}, true},
  };
  return jobs;
}

enum class Fault {
  kWrongPassword,
  kRefused,
  kUnresolved,
  kSilentCamera,
  kStreamUnauthorized,
  kStalledStream
};

const char* FaultName(Fault f) {
  switch (f) {
    case Fault::kWrongPassword:
      return "WrongPassword";
    case Fault::kRefused:
      return "Refused";
    case Fault::kUnresolved:
      return "Unresolved";
    case Fault::kSilentCamera:
      return "SilentCamera";
    case Fault::kStreamUnauthorized:
      return "StreamUnauthorized";
    case Fault::kStalledStream:
      return "StalledStream";
  }
  return "?";
}

struct Ran {
  int rc;
  std::string out, err;
  std::chrono::steady_clock::duration took;
};

Ran RunJob(const Job& job, const std::string& host, const std::string& password) {
  std::vector<std::string> args = {job.name, "--host", host, "--password", password};
  args.insert(args.end(), job.args.begin(), job.args.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const auto t0 = std::chrono::steady_clock::now();
  int rc = job.run(int(argv.size()), argv.data());
  const auto took = std::chrono::steady_clock::now() - t0;
  std::fflush(stdout);
  return {rc, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr(), took};
}

using Case = std::pair<size_t, Fault>;  // a job (index into Jobs()) and a fault

// The faults of the picture stream only for the jobs that play it.
std::vector<Case> Cases() {
  std::vector<Case> out;
  for (size_t j = 0; j < Jobs().size(); ++j)
    for (Fault f : {Fault::kWrongPassword, Fault::kRefused, Fault::kUnresolved, Fault::kStreamUnauthorized,
                    Fault::kStalledStream})
      if (Jobs()[j].streams || (f != Fault::kStreamUnauthorized && f != Fault::kStalledStream))
        out.push_back({j, f});
  return out;
}

class JobCauses : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    net::SetNameResolver(NoNames);
  }
  void TearDown() override { net::SetNameResolver(nullptr); }
};

TEST_P(JobCauses, FirstLineNamesTheCause) {
  const Job& job = Jobs()[GetParam().first];
  const Fault fault = GetParam().second;

  auto state = std::make_shared<camsim::CameraState>();
  camsim::HttpOptions options;
  camsim::Faults faults;
  if (fault == Fault::kStreamUnauthorized) faults.video_unauthorized = true;
  if (fault == Fault::kStalledStream) faults.stall_after_frames = 0;
  options.faults = faults;
  camsim::HttpCamera camera(state, options);
  const std::string sim = "127.0.0.1:" + std::to_string(camera.port());
  const std::string refused = "127.0.0.1:" + std::to_string(testsupport::UnusedPort());

  std::string host = sim, password = "admin", want;
  auto limit = 2s;  // from the start: the cause is known at once
  switch (fault) {
    case Fault::kWrongPassword:
      password = "wrong";
      want = "login refused by the camera (wrong user or password)";
      break;
    case Fault::kRefused:
      host = refused;
      want = "connection refused by " + refused;
      break;
    case Fault::kUnresolved:
      host = "cam.example.invalid:8481";
      want = "cannot resolve cam.example.invalid";
      break;
    case Fault::kSilentCamera:
      break;  // JobCausesProgram
    case Fault::kStreamUnauthorized:
      want = "login refused by the camera (wrong user or password)";
      break;
    case Fault::kStalledStream:
      want =
          job.name == std::string("snapshot") ? "no picture within 3 s" : "no picture to record within 10 s";
      limit = job.name == std::string("snapshot") ? 5s : 12s;
      break;
  }
  // The output paths of snapshot and record are checked before the camera:
  // give them one that can be written.
  const std::string dir =
      ::testing::TempDir() + "tavik_causes_" + std::to_string(getpid()) + "_" + job.name + FaultName(fault);
  Job j = job;
  for (std::string& a : j.args)
    if (a.rfind("/nonexistent-dir-never-written/", 0) == 0) a = dir + a.substr(a.rfind('.'));
  Ran r = RunJob(j, host, password);
  std::remove((dir + ".jpg").c_str());
  std::remove((dir + ".avi").c_str());

  EXPECT_EQ(r.rc, 1) << r.err;
  const std::string first = r.err.substr(0, r.err.find('\n'));
  EXPECT_EQ(first.rfind(std::string("tavik ") + job.name + ": " + want, 0), 0u)
      << "first line: " << first << "\nall: " << r.err;
  EXPECT_LT(r.took, limit) << std::chrono::duration_cast<std::chrono::milliseconds>(r.took).count() << " ms";
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(AllJobs, JobCauses, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(Jobs()[info.param.first].name) + "_" +
                                  FaultName(info.param.second);
                         });

// A camera that takes the connection and never answers holds a library call
// for as long as its own limits say; the job's limit (--timeout, snapshot's
// --wait) ends it, naming the limit, with nothing left behind. Run as the
// program: the limit ends the process.
class JobCausesProgram : public ::testing::TestWithParam<size_t> {};

TEST_P(JobCausesProgram, ACameraThatNeverAnswersIsGivenUpAtTheLimit) {
  const Job& job = Jobs()[GetParam()];
  camsim::HttpOptions options;
  options.faults.delay_ms = 600000;  // takes the connection, never answers
  camsim::HttpCamera camera(std::make_shared<camsim::CameraState>(), options);
  const std::string host = "127.0.0.1:" + std::to_string(camera.port());
  const std::string dir = ::testing::TempDir() + "tavik_silent_" + std::to_string(getpid()) + "_" + job.name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string cmd = std::string(TAVIK_BIN) + " " + job.name + " --host " + host;
  for (std::string a : job.args) {
    if (a.rfind("/nonexistent-dir-never-written/", 0) == 0) a = dir + "/out" + a.substr(a.rfind('.'));
    if (a == "3" && job.name == std::string("snapshot")) a = "2";  // --wait 2
    cmd += " '" + a + "'";
  }
  if (job.name != std::string("snapshot")) cmd += " --timeout 2";
  const auto t0 = std::chrono::steady_clock::now();
  std::string err;
  int status = -1;
  if (std::FILE* p = popen(("TAVIK_PASSWORD=admin " + cmd + " 2>&1 >/dev/null").c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) err += buf;
    status = pclose(p);
  }
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << " " << err;
  EXPECT_EQ(err.substr(0, err.find('\n') + 1),
            std::string("tavik ") + job.name + ": no answer within 2 s from " + host + "\n")
      << err;
  EXPECT_LT(took, 5s);
  EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a temporary file was left behind";
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(AllJobs, JobCausesProgram, ::testing::Range(size_t(0), Jobs().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return Jobs()[info.param].name;
                         });

// The mail job against every way a mail server can fail: the first line
// names the cause, soon after it is known.
enum class MailFault { kRefused, kUnresolved, kWrongPassword, kUntrustedCertificate, kSilentServer };

struct MailCase {
  const char* name;
  MailFault fault;
};

class MailJobCauses : public ::testing::TestWithParam<MailCase> {
 protected:
  void SetUp() override { net::SetNameResolver(NoNames); }
  void TearDown() override {
    net::SetNameResolver(nullptr);
    unsetenv("TAVIK_MAIL_PASSWORD");
  }
};

TEST_P(MailJobCauses, FirstLineNamesTheCause) {
  std::unique_ptr<testca::TestCa> ca;
  std::unique_ptr<mailtest::SmtpServer> server;
  std::unique_ptr<testsupport::ScriptedPeer> silent;
  std::vector<std::string> args = {"mail", "--from", "cam@example.org", "--to", "a@example.org"};
  std::string host, want;
  auto limit = 2s;
  switch (GetParam().fault) {
    case MailFault::kRefused:
      host = "127.0.0.1:" + std::to_string(testsupport::UnusedPort());
      want = "connection refused by " + host;
      break;
    case MailFault::kUnresolved:
      host = "mail.example.invalid:2525";
      want = "cannot resolve mail.example.invalid";
      break;
    case MailFault::kWrongPassword:
      server = std::make_unique<mailtest::SmtpServer>(
          std::vector<std::string>{"--login", "camuser", "--password", "s3cret!"});
      host = server->address();
      setenv("TAVIK_MAIL_PASSWORD", "n0t-1t!", 1);
      args.insert(args.end(), {"--login", "camuser"});
      want = "login refused by the mail server (wrong login or password)";
      break;
    case MailFault::kUntrustedCertificate:  // signed by itself, not by the CA given
      ca = std::make_unique<testca::TestCa>();
      server = std::make_unique<mailtest::SmtpServer>(
          std::vector<std::string>{"--tls", "smtps", "--cert", ca->cert("rogue"), "--key", ca->key("rogue")});
      host = server->address();
      args.insert(args.end(), {"--tls", "smtps", "--ca-file", ca->ca()});
      want = "TLS with " + host + " failed: certificate not trusted: ";
      break;
    case MailFault::kSilentServer:  // takes the connection, never greets
      silent = std::make_unique<testsupport::ScriptedPeer>(
          std::vector<testsupport::Script>{testsupport::Script().StayOpen()});
      host = "127.0.0.1:" + std::to_string(silent->port());
      args.insert(args.end(), {"--wait", "1"});
      want = "no answer from the mail server within 1 s (" + host + ")";
      limit = 3s;
      break;
  }
  args.insert(args.end(), {"--server", host});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const auto t0 = std::chrono::steady_clock::now();
  const int rc = RunMailCommand(int(argv.size()), argv.data());
  const auto took = std::chrono::steady_clock::now() - t0;
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout(),
                    err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(rc, 1) << err;
  const std::string first = err.substr(0, err.find('\n'));
  EXPECT_EQ(first.rfind("tavik mail: " + want, 0), 0u) << "first line: " << first << "\nall: " << err;
  EXPECT_EQ(err.find("n0t-1t!"), std::string::npos) << err;  // the password is never shown
  EXPECT_LT(took, limit) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  EXPECT_EQ(out, "");
  if (server) EXPECT_FALSE(server->File(0, "eml"));  // nothing was delivered
}

INSTANTIATE_TEST_SUITE_P(Mail, MailJobCauses,
                         ::testing::Values(MailCase{"Refused", MailFault::kRefused},
                                           MailCase{"Unresolved", MailFault::kUnresolved},
                                           MailCase{"WrongPassword", MailFault::kWrongPassword},
                                           MailCase{"UntrustedCertificate", MailFault::kUntrustedCertificate},
                                           MailCase{"SilentServer", MailFault::kSilentServer}),
                         [](const ::testing::TestParamInfo<MailCase>& info) { return info.param.name; });

}  // namespace
