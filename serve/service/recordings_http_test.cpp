// The recordings over HTTP against an in-process host recording a simulated
// camera: the list and its filters, a download whole and by byte ranges,
// ids that name nothing outside the storage, deletion, the state and the
// metrics.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "camsim/camsim.h"
#include "platform/avi/probe_testing.h"
#include "serve/tests/host_fixture.h"

namespace servetest {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

// Runs a host that records one simulated camera, "door", without pause into a directory of its
// own. Short segments let a test get closed files within seconds, and the tests reach them both
// over HTTP and straight on the disk to compare the two.
class RecordingsHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    camsim::CameraState::Options so;
    so.users = {{"admin", "campw", 1}};
    state_ = std::make_shared<camsim::CameraState>(so);
    camsim::HttpOptions ho;
    ho.video.fps = 10;
    camera_ = std::make_unique<camsim::HttpCamera>(state_, ho);
    serve::Config c = TestConfig();
    // The process id keeps test processes that run at the same time out of each other's
    // recordings.
    dir_ = fs::temp_directory_path() / ("recordings-http-" + std::to_string(::getpid()));
    c.server.data_dir = dir_;
    serve::CameraConfig door;
    door.id = "door";
    door.host = "127.0.0.1:" + std::to_string(camera_->port());
    door.password = "campw";
    door.record.mode = record::RecordMode::kContinuous;
    door.record.format = record::SegmentFormat::kAviMjpeg;
    // One second, at the 10 pictures a second set above, gives about ten pictures a segment.
    door.record.segment_seconds = 1;
    c.cameras = {door};
    // Kept so that a test can start a second host on the same directory.
    config_ = c;
    host_ = std::make_unique<HostFixture>(c);
    auth_ = BasicAuth(kWebUser, kWebPassword);
  }
  void TearDown() override {
    // The host goes first: it writes into the directory and closes its open segment while shutting
    // down.
    host_.reset();
    fs::remove_all(dir_);
  }
  Reply Call(const std::string& method, const std::string& target,
             std::vector<std::pair<std::string, std::string>> headers = {}) {
    // Every request made through here carries valid credentials, so a refusal seen by a test has
    // another cause.
    headers.emplace_back("Authorization", auth_);
    return Fetch(host_->port(), method, target, headers);
  }
  json List(const std::string& query = "") {
    // The query includes its own "?". An answer that is not JSON throws and fails the test.
    return json::parse(Call("GET", "/api/recordings" + query).body);
  }

  // The file of a listed segment.
  fs::path FileOf(const json& segment) const {
    // The first 10 characters of the start are the day's folder. In the id, "door." takes 5
    // characters, the day 10 and the next dot 1, so 16 are skipped: door.2024-05-01.10-00-00.avi
    // leaves 10-00-00.avi. This holds for a camera id of four letters.
    return dir_ / "recordings" / "door" / segment["start"].get<std::string>().substr(0, 10) /
           segment["id"].get<std::string>().substr(16);
  }

  fs::path dir_;
  serve::Config config_;
  std::shared_ptr<camsim::CameraState> state_;
  std::unique_ptr<camsim::HttpCamera> camera_;
  std::unique_ptr<HostFixture> host_;
  std::string auth_;
};

TEST_F(RecordingsHttp, ListDownloadRangesAndDelete) {
  // Polls for up to about 10 seconds; if the segments never come, the assertion below ends the
  // test before list[0] is read.
  for (int i = 0; i < 100 && List().size() < 2; ++i) std::this_thread::sleep_for(100ms);
  json list = List();
  ASSERT_GE(list.size(), 2u);
  const json first = list[0];
  EXPECT_EQ(first["camera"], "door");
  EXPECT_EQ(first["format"], "avi-mjpeg");
  EXPECT_EQ(first["url"], "/api/recordings/" + first["id"].get<std::string>());
  EXPECT_EQ(List("?camera=door").size(), list.size());
  // A valid span without recordings is an empty list, not an error, unlike the unknown camera
  // (404) and the unreadable date (400) below.
  EXPECT_EQ(List("?from=2000-01-01&to=2000-01-02").size(), 0u);
  EXPECT_EQ(Call("GET", "/api/recordings?camera=nope").status, 404);
  EXPECT_EQ(Call("GET", "/api/recordings?from=yesterday").status, 400);

  const std::string url = first["url"];
  const fs::path file = dir_ / "recordings" / "door" / first["start"].get<std::string>().substr(0, 10) /
                        (first["id"].get<std::string>().substr(16));
  // The file's own bytes are the reference that the whole and partial downloads are compared with.
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(bytes.empty()) << file;
  Reply whole = Call("GET", url);
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.header("content-type"), "video/x-msvideo");
  EXPECT_EQ(whole.header("accept-ranges"), "bytes");
  EXPECT_EQ(whole.body, bytes);
  // Both ends of a byte range count, so 8-23 is 16 bytes, the same as substr(8, 16).
  Reply part = Call("GET", url, {{"Range", "bytes=8-23"}});
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.header("content-range"), "bytes 8-23/" + std::to_string(bytes.size()));
  EXPECT_EQ(part.body, bytes.substr(8, 16));
  // A range without a start asks for the last bytes, here 10.
  Reply tail = Call("GET", url, {{"Range", "bytes=-10"}});
  EXPECT_EQ(tail.body, bytes.substr(bytes.size() - 10));
  Reply beyond = Call("GET", url, {{"Range", "bytes=" + std::to_string(bytes.size()) + "-"}});
  EXPECT_EQ(beyond.status, 416);
  EXPECT_EQ(beyond.header("content-range"), "bytes */" + std::to_string(bytes.size()));
  // HEAD, as players probe: the same fields, not a byte of the file.
  for (const auto& [range, length] : {std::pair<std::string, size_t>{"", bytes.size()}, {"bytes=8-23", 16}}) {
    std::vector<std::pair<std::string, std::string>> headers;
    if (!range.empty()) headers.emplace_back("Range", range);
    Reply head = Call("HEAD", url, headers);
    EXPECT_EQ(head.status, range.empty() ? 200 : 206) << range;
    // The length is that of the body a GET would have sent, though none follows.
    EXPECT_EQ(head.header("content-length"), std::to_string(length)) << range;
    EXPECT_EQ(head.header("accept-ranges"), "bytes");
    EXPECT_EQ(head.header("content-type"), "video/x-msvideo");
  }
  // Read from the bare socket, since a stray body would come after the blank line: the answer must
  // end exactly there.
  const std::string raw = RawExchange(
      host_->port(), "HEAD " + url + " HTTP/1.1\r\nHost: x\r\nAuthorization: " + auth_ + "\r\n\r\n");
  EXPECT_TRUE(raw.ends_with("\r\n\r\n")) << raw.substr(raw.size() - std::min<size_t>(raw.size(), 200));
  EXPECT_NE(
      Call("GET", url + "?download=1").header("content-disposition").find(first["id"].get<std::string>()),
      std::string::npos);

  // Ids name segments of the index, nothing else (a ".." is refused before
  // it reaches the route).
  for (const char* id : {"..%2F..%2Fetc%2Fpasswd", "door.2024-05-01.10-00-00.avi", "door..%2F..%2Fx.avi",
                         "door.2024-05-01.10-00-00.avi.part"}) {
    // Either status will do, as an id may be refused while the target is parsed or found missing
    // later. The well-formed id among them names a day on which nothing was recorded.
    const int status = Call("GET", std::string("/api/recordings/") + id).status;
    EXPECT_TRUE(status == 404 || status == 400) << id << ": " << status;
  }

  // The credentials are valid here, so it is the foreign Origin alone that is refused, and the
  // file must survive. The same request without that header then deletes it.
  EXPECT_EQ(Call("DELETE", url, {{"Origin", "http://evil.example"}}).status, 403);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(Call("DELETE", url).status, 204);
  EXPECT_FALSE(fs::exists(file));
  // The id must be gone from the index along with the file, for reading and for a second deletion.
  EXPECT_EQ(Call("GET", url).status, 404);
  EXPECT_EQ(Call("DELETE", url).status, 404);
}

// A segment's seconds are how long its file plays (ffprobe), within a slot:
// as its writer closed it, and as the storage reads it back at the next start.
TEST_F(RecordingsHttp, SecondsAreWhatTheFilePlays) {
  for (int i = 0; i < 100 && List().size() < 2; ++i) std::this_thread::sleep_for(100ms);
  const json closed = List();
  ASSERT_GE(closed.size(), 2u);
  host_.reset();  // closes the open segment too
  // The old host is reset before this line because a plain assignment would build the new one
  // while the old still used the same directory.
  host_ = std::make_unique<HostFixture>(config_);
  const json again = List();
  for (const json& listed : {closed, again}) {
    for (const json& s : listed) {
      const fs::path file = FileOf(s);
      if (!fs::exists(file)) continue;  // the new run's open one
      // Output that is not a number turns into 0, which then fails the comparison with a segment
      // of about a second.
      const double probed =
          std::atof(avi::probe::Run("ffprobe -v error -show_entries format=duration -of csv=p=0 " +
                                    avi::probe::Quote(file.string()))
                        .c_str());
      // The tolerance is about 0.033 s. Pictures come 0.1 s apart, so a length that left out the
      // last picture's time would fail.
      EXPECT_NEAR(s["seconds"].get<double>(), probed, 1.0 / 30) << s["id"];
    }
  }
}

TEST_F(RecordingsHttp, StateAndMetrics) {
  // One closed segment is enough here: the counts below ask for at least one.
  for (int i = 0; i < 100 && List().empty(); ++i) std::this_thread::sleep_for(100ms);
  json st = json::parse(Call("GET", "/api/recordings/status").body);
  ASSERT_EQ(st["cameras"].size(), 1u);
  EXPECT_EQ(st["cameras"][0]["mode"], "continuous");
  EXPECT_GT(st["cameras"][0]["written"].get<int>(), 0);
  EXPECT_GE(st["storage"]["segments"].get<int>(), 1);
  EXPECT_TRUE(st["storage"]["free_bytes"].is_number_unsigned()) << st.dump();  // the folder exists now
  json days = json::parse(Call("GET", "/api/recordings/days?camera=door").body);
  ASSERT_EQ(days.size(), 1u);
  EXPECT_GE(days[0]["segments"].get<int>(), 1);
  const std::string metrics = Call("GET", "/metrics").body;
  // The last entry includes its value, so the recorder must be writing a segment when the metrics
  // are read; the others check that the name, or the name with its label, is there.
  for (const char* family :
       {"tavik_recorded_pictures_total{camera=\"door\"}", "tavik_recorded_segments_total",
        "tavik_storage_bytes ", "tavik_recording_up{camera=\"door\"} 1"})
    EXPECT_NE(metrics.find(family), std::string::npos) << family;
}

}  // namespace
}  // namespace servetest
