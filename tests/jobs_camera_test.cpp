// The tavik jobs probe, io, time, snapshot and record against the simulated
// camera on loopback, and every job's command-line errors.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "camsim/camsim.h"
#include "camsim/family4xx_camera.h"
#include "commands.h"
#include "platform/net/wire_trace.h"
#include "support/scripted_peer.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
  int rc;
  std::string out, err;
};

Ran RunJob(int (*job)(int, char**), std::vector<std::string> args) {
  args.insert(args.begin(), "job");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int rc = job(int(argv.size()), argv.data());
  std::fflush(stdout);
  Ran r{rc, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
  return r;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Shell(const std::string& cmd) {
  std::string out;
  if (std::FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// Width and height of a JPEG that decodes whole; {0, 0} when it does not.
std::pair<int, int> Decode(const std::string& jpeg) {
  tjhandle h = tjInitDecompress();
  int w = 0, ht = 0, sub = 0, cs = 0;
  auto* p = reinterpret_cast<unsigned char*>(const_cast<char*>(jpeg.data()));
  std::pair<int, int> size{0, 0};
  if (tjDecompressHeader3(h, p, jpeg.size(), &w, &ht, &sub, &cs) == 0) {
    std::vector<unsigned char> rgb(size_t(w) * ht * 3);
    if (tjDecompress2(h, p, jpeg.size(), rgb.data(), w, 0, ht, TJPF_RGB, TJFLAG_STOPONWARNING) == 0)
      size = {w, ht};
  }
  tjDestroy(h);
  return size;
}

class CameraJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = std::make_shared<camsim::CameraState>();
    http_ = std::make_unique<camsim::HttpCamera>(state_);
    tcp_ = std::make_unique<camsim::TcpCamera>(state_);
    dir_ = fs::temp_directory_path() / ("tavik_jobs_" + std::to_string(getpid()) + "_" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  Ran Run(int (*job)(int, char**), std::vector<std::string> args, bool tcp_mode = false) {
    const uint16_t port = tcp_mode ? tcp_->port() : http_->port();
    args.insert(args.begin(), {"--host", "127.0.0.1:" + std::to_string(port), "--password", "admin"});
    return RunJob(job, args);
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  std::shared_ptr<camsim::CameraState> state_;
  std::unique_ptr<camsim::HttpCamera> http_;
  std::unique_ptr<camsim::TcpCamera> tcp_;
  fs::path dir_;
};

TEST_F(CameraJobs, ProbeShowsModePortAndDeviceRecord) {
  Ran r = Run(RunProbeCommand, {});
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::string port = std::to_string(http_->port());
  EXPECT_EQ(r.out.rfind("TCPMode=1\nRemotePort=" + port + "\nname=camsim\nmodel=CS-SIM\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\nmac=0.80.194.1.2.3\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nip=127.0.0.1\n"), std::string::npos) << r.out;

  r = Run(RunProbeCommand, {"--json"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out.rfind("{\"TCPMode\":1,\"RemotePort\":" + port + ",\"name\":\"camsim\"", 0), 0u) << r.out;
  EXPECT_EQ(r.out.back(), '\n');
  EXPECT_EQ(r.out.find("admin"), std::string::npos);  // the password is never shown
}

// --verbose shows the exchanges line by line, the picture stream's and the
// TCP-mode camera's traffic too, never the credential; --quiet leaves only
// the data.
TEST_F(CameraJobs, VerboseShowsRequestsAndAnswersQuietOnlyData) {
  Ran r = Run(RunTimeCommand, {"--verbose"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::string peer = "127.0.0.1:" + std::to_string(http_->port());
  EXPECT_NE(r.err.find("tavik time: > " + peer + " GET /"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("tavik time: > " + peer + " Authorization: ********\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("tavik time: < " + peer + " HTTP/1.0 200"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("YWRtaW46YWRtaW4="), std::string::npos) << "the credential was shown";
  // The picture stream's own request and answer head.
  r = Run(RunSnapshotCommand, {"--out", Path("v.jpg"), "--verbose"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.err.find("tavik snapshot: > " + peer + " GET /VIDEO.CGI HTTP/1.0\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("tavik snapshot: < " + peer + " Content-Type: multipart/x-mixed-replace;boundary="),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("YWRtaW46YWRtaW4="), std::string::npos) << "the credential was shown";
  // A TCP-mode camera: the real-time connection's greeting and record, then
  // the picture protocol's greeting, by length.
  const std::string tcp = "127.0.0.1:" + std::to_string(tcp_->port());
  r = Run(RunIoCommand, {"--verbose"}, true);
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.err.find("tavik io: < " + tcp + " 4 bytes\ntavik io: < " + tcp + " 126 bytes\ntavik io: > " +
                       tcp + " 4 bytes\ntavik io: < " + tcp + " 70 bytes\n"),
            std::string::npos)
      << r.err;
  // The picture protocol's greeting comes after the camera was opened. The
  // event line is written by the Camera's event thread and the wire lines
  // by its stream thread, so which of the two comes first is not fixed.
  r = Run(RunSnapshotCommand, {"--out", Path("t.jpg"), "--verbose"}, true);
  ASSERT_EQ(r.rc, 0) << r.err;
  const size_t opened = r.err.find(", TCP mode\n");
  ASSERT_NE(opened, std::string::npos) << r.err;
  EXPECT_NE(r.err.find("tavik snapshot: < " + tcp + " 4 bytes\n", opened), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("tavik snapshot: event state connecting\n", opened), std::string::npos) << r.err;

  net::SetWireTraceSink(nullptr);
  r = Run(RunRecordCommand, {"--out", Path("q.avi"), "--seconds", "1", "--quiet"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind(Path("q.avi") + ": ", 0), 0u) << r.out;
}

// A 4XX-series camera through probe --family 4xx: the frame protocol's device
// information, the web forms' ports and location; a frame port that refuses
// is named.
TEST(Family4xxJobs, ProbeAsksTheFramesAndTheForms) {
  camsim::Family4xxCamera cam;
  const std::string host = "127.0.0.1:" + std::to_string(cam.web_port());
  Ran r = RunJob(RunProbeCommand, {"--host", host, "--family", "4xx", "--frame-port",
                                   std::to_string(cam.frame_port()), "--json"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(
      r.out.rfind(
          "{\"family\":\"4xx\",\"name\":\"camsim-4xx\",\"mac\":\"0.80.194.4.5.6\",\"ip\":\"127.0.0.1\"", 0),
      0u)
      << r.out;
  EXPECT_NE(r.out.find("\"location\":\"camsim lobby\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"control_port\":5000,\"stream_port\":5001,\"frame_port\":5100"), std::string::npos)
      << r.out;

  const uint16_t refused = testsupport::UnusedPort();
  r = RunJob(RunProbeCommand, {"--host", host, "--family", "4xx", "--frame-port", std::to_string(refused)});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "tavik probe: connection refused by 127.0.0.1:" + std::to_string(refused) + "\n");
  r = RunJob(RunIoCommand, {"--host", host, "--family", "4xx"});
  EXPECT_EQ(r.rc, 2);
  EXPECT_EQ(r.err.rfind("tavik io: the 4XX series has no inputs or outputs", 0), 0u) << r.err;
}

TEST_F(CameraJobs, IoSwitchesOutputsAndReadsThemBack) {
  Ran r = Run(RunIoCommand, {"--out1", "1"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(state_->Io().out1, 1);
  EXPECT_EQ(r.out.rfind("in1=n/a\nin2=n/a\nout1=1\nout2=0\nimage_upload=0\nimage_email=0\ntime=", 0), 0u)
      << r.out;

  // TCP mode carries the inputs; the switch goes over the camera's own protocol.
  state_->SetInputs(1, 0);
  r = Run(RunIoCommand, {"--out2", "1", "--out1", "0", "--json"}, /*tcp_mode=*/true);
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out.rfind("{\"in1\":1,\"in2\":0,\"out1\":0,\"out2\":1,", 0), 0u) << r.out;
  EXPECT_EQ(state_->Io().out1, 0);
  EXPECT_EQ(state_->Io().out2, 1);

  // A camera that refuses the switch: the read-back shows it, the job fails.
  camsim::TcpSettings t = state_->Tcp();
  t.refuse_outputs = true;
  state_->SetTcp(t);
  r = Run(RunIoCommand, {"--out1", "1"}, /*tcp_mode=*/true);
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("output 1 did not switch"), std::string::npos) << r.err;
  EXPECT_EQ(state_->Io().out1, 0);
}

TEST_F(CameraJobs, TimeSetsAndReadsTheClock) {
  Ran r = Run(RunTimeCommand, {"--set", "2024-02-29 13:05:09", "--json"});
  ASSERT_EQ(r.rc, 0) << r.err;
  // Read back at once: the second may have moved on.
  EXPECT_EQ(r.out.rfind("{\"time\":\"2024-02-29T13:05:", 0), 0u) << r.out;
  camsim::DateTime now = state_->Now();
  EXPECT_EQ(now.year, 2024);
  EXPECT_EQ(now.month, 2);
  EXPECT_EQ(now.date, 29);
  EXPECT_EQ(now.hour, 13);
  EXPECT_EQ(now.minute, 5);

  r = Run(RunTimeCommand, {});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out.rfind("2024-02-29T13:05:", 0), 0u) << r.out;
  EXPECT_EQ(r.out.size(), 20u) << r.out;
}

TEST_F(CameraJobs, SnapshotWritesAJpegThatDecodes) {
  // Shown form: rotated a quarter turn, so 320x240 becomes 240x320.
  Ran r = Run(RunSnapshotCommand, {"--out", Path("shown.jpg"), "--rotate", "90", "--mirror", "--stamp"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(Decode(ReadFile(Path("shown.jpg"))), std::make_pair(240, 320));

  // As sent: the JPEG data alone, none of the stream's boundary after it.
  r = Run(RunSnapshotCommand, {"--out", Path("raw.jpg"), "--raw"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::string raw = ReadFile(Path("raw.jpg"));
  EXPECT_EQ(Decode(raw), std::make_pair(320, 240));
  ASSERT_GE(raw.size(), 4u);
  EXPECT_EQ(raw.substr(raw.size() - 2), "\xFF\xD9");

  // Nowhere to write: a failure, and no file left behind.
  r = Run(RunSnapshotCommand, {"--out", Path("missing/dir.jpg")});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("cannot write " + Path("missing/dir.jpg") + ": No such file or directory"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(CameraJobs, SnapshotWithoutPicturesGivesUpInTime) {
  camsim::Faults f;
  f.stall_after_frames = 0;  // the stream opens and never sends a picture
  http_->SetFaults(f);
  Ran r = Run(RunSnapshotCommand, {"--out", Path("none.jpg"), "--wait", "1"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("no picture within 1 s"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(Path("none.jpg")));
}

TEST_F(CameraJobs, RecordWritesAnAviThatFfprobeReads) {
  const std::string avi = Path("clip.avi");
  Ran r = Run(RunRecordCommand, {"--out", avi, "--seconds", "2", "--kbps", "200", "--json"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::string size = std::to_string(fs::file_size(avi));
  EXPECT_EQ(r.out.rfind("{\"file\":\"" + avi + "\",\"bytes\":" + size + ",\"pictures\":", 0), 0u) << r.out;
  const long pictures = std::atol(r.out.substr(r.out.find("\"pictures\":") + 11).c_str());
  const long frames = std::atol(r.out.substr(r.out.find("\"frames\":") + 9).c_str());
  EXPECT_GE(pictures, 5);  // about 10 pictures a second for 2 s
  // ffprobe decodes the same number of pictures; the time line has 30 slots
  // a second, the empty ones holding the previous picture.
  EXPECT_EQ(Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                  "stream=codec_name,nb_read_frames,nb_frames -of csv=p=0 '" +
                  avi + "'"),
            "msmpeg4v3," + std::to_string(frames) + "," + std::to_string(pictures) + "\n");
}

// A stream that drops during the recording: the pictures so far are kept,
// the job warns and fails; with --reconnect it waits for the camera and
// records on.
TEST_F(CameraJobs, RecordWarnsWhenTheStreamDropsOrGoesOnWithReconnect) {
  camsim::Faults f;
  f.drop_after_frames = 5;  // each connection: five pictures, then cut in the middle of one
  http_->SetFaults(f);
  Ran r = Run(RunRecordCommand, {"--out", Path("drop.avi"), "--seconds", "4"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("tavik record: warning: the recording ended early: the picture stream dropped"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.rfind(Path("drop.avi") + ": ", 0), 0u) << r.out;  // what was recorded is kept
  EXPECT_TRUE(fs::exists(Path("drop.avi")));

  r = Run(RunRecordCommand, {"--out", Path("on.avi"), "--seconds", "4", "--reconnect", "--json"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.err.find("waiting for the camera (--reconnect)"), std::string::npos) << r.err;
  const long pictures = std::atol(r.out.substr(r.out.find("\"pictures\":") + 11).c_str());
  EXPECT_GT(pictures, 5) << r.out;  // pictures from more than one connection
}

TEST_F(CameraJobs, RecordThatCannotStartSaysWhy) {
  const auto t0 = std::chrono::steady_clock::now();
  Ran r = Run(RunRecordCommand, {"--out", Path("missing/clip.avi"), "--seconds", "1"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("cannot write " + Path("missing/clip.avi") + ": No such file or directory"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
  // The first refusal ends the job; it does not wait out the start time.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

struct UsageCase {
  const char* what;
  int (*job)(int, char**);
  std::vector<std::string> args;
  int rc;
};

// Nothing here reaches a camera: each line is refused (or answered) before
// the job opens anything.
TEST(JobUsage, CommandLinesAreCheckedFirst) {
  const std::vector<UsageCase> cases = {
      {"probe help", RunProbeCommand, {"--help"}, 0},
      {"probe without host", RunProbeCommand, {}, 2},
      {"probe host without value", RunProbeCommand, {"--host"}, 2},
      {"probe positional", RunProbeCommand, {"--host", "h", "extra"}, 2},
      {"probe host too long", RunProbeCommand, {"--host", std::string(72, 'h')}, 2},
      {"search help", RunSearchCommand, {"--help"}, 0},
      {"search unknown option", RunSearchCommand, {"--broadcast-only"}, 2},
      {"set-address help", RunSetAddressCommand, {"--help"}, 0},
      {"set-address without mac", RunSetAddressCommand, {"--ip", "10.0.0.1", "--mask", "255.0.0.0"}, 2},
      {"set-address short mac",
       RunSetAddressCommand,
       {"--mac", "1.2.3", "--ip", "10.0.0.1", "--mask", "255.0.0.0"},
       2},
      {"set-address bad ip",
       RunSetAddressCommand,
       {"--mac", "0.80.194.1.2.3", "--ip", "10.0.0.256", "--mask", "255.0.0.0"},
       2},
      {"set-address bad gateway",
       RunSetAddressCommand,
       {"--mac", "0.80.194.1.2.3", "--ip", "10.0.0.1", "--mask", "255.0.0.0", "--gateway", "10.0.0"},
       2},
      {"io help", RunIoCommand, {"--help"}, 0},
      {"io output 2", RunIoCommand, {"--host", "h", "--out1", "2"}, 2},
      {"io unknown output", RunIoCommand, {"--host", "h", "--out3", "1"}, 2},
      {"time help", RunTimeCommand, {"--help"}, 0},
      {"time no such day", RunTimeCommand, {"--host", "h", "--set", "2023-02-29 00:00:00"}, 2},
      {"time trailing text", RunTimeCommand, {"--host", "h", "--set", "2024-01-01 00:00:00x"}, 2},
      {"time both sets", RunTimeCommand, {"--host", "h", "--set", "2024-01-01 00:00:00", "--set-now"}, 2},
      {"snapshot help", RunSnapshotCommand, {"--help"}, 0},
      {"snapshot without out", RunSnapshotCommand, {"--host", "h"}, 2},
      {"snapshot raw and mirror",
       RunSnapshotCommand,
       {"--host", "h", "--out", "f.jpg", "--raw", "--mirror"},
       2},
      {"snapshot rotate range", RunSnapshotCommand, {"--host", "h", "--out", "f.jpg", "--rotate", "400"}, 2},
      {"record help", RunRecordCommand, {"--help"}, 0},
      {"record seconds not a number",
       RunRecordCommand,
       {"--host", "h", "--out", "f.avi", "--seconds", "5s"},
       2},
      {"record zero seconds", RunRecordCommand, {"--host", "h", "--out", "f.avi", "--seconds", "0"}, 2},
      {"record other rate",
       RunRecordCommand,
       {"--host", "h", "--out", "f.avi", "--seconds", "1", "--kbps", "300"},
       2},
      {"mail help", RunMailCommand, {"--help"}, 0},
      {"mail without to", RunMailCommand, {"--server", "s", "--from", "a@b"}, 2},
      {"mail unreadable attachment",
       RunMailCommand,
       {"--server", "s", "--from", "a@b", "--to", "c@d", "--attach", "/nonexistent/file.jpg"},
       2},
      {"mail directory attachment",
       RunMailCommand,
       {"--server", "s", "--from", "a@b", "--to", "c@d", "--attach", "/"},
       2},
      {"mail password on the command line", RunMailCommand, {"--server", "s", "--password", "x"}, 2},
  };
  for (const UsageCase& c : cases) {
    Ran r = RunJob(c.job, c.args);
    EXPECT_EQ(r.rc, c.rc) << c.what << ": " << r.err;
    if (c.rc == 0) {
      EXPECT_EQ(r.out.rfind("usage: tavik ", 0), 0u) << c.what;
    } else {
      EXPECT_EQ(r.out, "") << c.what;
      EXPECT_NE(r.err.find("usage: tavik "), std::string::npos) << c.what;
    }
  }
}

}  // namespace
