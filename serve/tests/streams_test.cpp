// The live streams as their readers see them: parts that are whole pictures,
// a viewer that stops reading costs the others nothing and is dropped after
// the time-out, and ffmpeg reads both views.
#include <gtest/gtest.h>
#include <poll.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "platform/image/jpeg.h"
#include "serve/tests/camera_fixture.h"

namespace servetest {
namespace {

using namespace std::chrono_literals;
namespace asio = serve::http::asio;

// A viewer of stream.mjpeg that parses the parts it reads (or, stalled,
// reads nothing at all after the head).
class MjpegReader {
 public:
  // `receive_buffer` 0 keeps the system's. A small one, set after the
  // connection opened, gets a reader that stops stuck soon, but the kernel
  // then opens its window again only slowly when it reads on.
  MjpegReader(uint16_t port, const std::string& target, const std::string& auth,
              int receive_buffer = 16 * 1024)
      : socket_(io_) {
    socket_.connect({asio::ip::make_address("127.0.0.1"), port});
    if (receive_buffer > 0) socket_.set_option(asio::socket_base::receive_buffer_size(receive_buffer));
    std::string req = "GET " + target + " HTTP/1.1\r\nHost: x\r\nAuthorization: " + auth + "\r\n\r\n";
    asio::write(socket_, asio::buffer(req));
  }

  // Reads for `d` and returns the whole parts seen in that time.
  std::vector<std::string> ReadFor(std::chrono::milliseconds d) {
    std::vector<std::string> parts;
    auto until = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{socket_.native_handle(), POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buf[65536];
      boost::system::error_code ec;
      size_t n = socket_.read_some(asio::buffer(buf), ec);
      if (ec) {
        closed_ = true;
        break;
      }
      data_.append(buf, n);
      Parse(parts);
    }
    return parts;
  }
  bool closed() const { return closed_; }
  const std::string& head() const { return head_; }

 private:
  void Parse(std::vector<std::string>& parts) {
    if (head_.empty()) {
      size_t end = data_.find("\r\n\r\n");
      if (end == std::string::npos) return;
      head_ = data_.substr(0, end + 4);
      data_.erase(0, end + 4);
    }
    for (;;) {
      size_t end = data_.find("\r\n\r\n");
      if (end == std::string::npos) return;
      std::string h = data_.substr(0, end);
      size_t at = h.find("Content-Length: ");
      EXPECT_EQ(h.rfind("--tavikframe\r\nContent-Type: image/jpeg\r\n", 0), 0u) << h;
      if (at == std::string::npos) return ADD_FAILURE() << "part without Content-Length: " << h;
      size_t len = std::stoul(h.substr(at + 16));
      if (data_.size() < end + 4 + len + 2) return;
      parts.push_back(data_.substr(end + 4, len));
      EXPECT_EQ(data_.substr(end + 4 + len, 2), "\r\n");
      data_.erase(0, end + 4 + len + 2);
    }
  }

  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  std::string data_, head_;
  bool closed_ = false;
};

TEST(Streams, PartsAreWholePicturesInBothViews) {
  CamerasFixture cams;
  for (const char* cam : {"door", "yard"}) {
    MjpegReader raw(cams.port(), std::string("/api/cameras/") + cam + "/stream.mjpeg?raw=1", cams.basic());
    MjpegReader shown(cams.port(), std::string("/api/cameras/") + cam + "/stream.mjpeg", cams.basic());
    auto raw_parts = raw.ReadFor(1000ms);
    auto shown_parts = shown.ReadFor(700ms);
    EXPECT_NE(raw.head().find("Content-Type: multipart/x-mixed-replace; boundary=tavikframe"),
              std::string::npos);
    ASSERT_GE(raw_parts.size(), 5u) << cam;
    ASSERT_GE(shown_parts.size(), 5u) << cam;
    for (const std::string& p : raw_parts) {
      bool sent = false;
      for (size_t i = 0; i < cams.frames()->count(); ++i) sent |= p == cams.frames()->Frame(i);
      EXPECT_TRUE(sent) << cam << ": a raw part is not the camera's picture";
    }
    image::JpegInfo info;
    ASSERT_EQ(image::ReadJpegInfo(reinterpret_cast<const uint8_t*>(shown_parts[0].data()),
                                  shown_parts[0].size(), &info),
              image::Status::kOk);
    EXPECT_EQ(info.width, 320);
  }
}

// One sample of the host's metrics, by its name and labels as written
// ("tavik_pictures_total{camera=\"door\"}"); -1 when absent.
double Metric(CamerasFixture& cams, const std::string& sample) {
  Reply m = Fetch(cams.port(), "GET", "/metrics", {{"Authorization", cams.basic()}});
  size_t at = m.body.find("\n" + sample + " ");
  return at == std::string::npos ? -1 : std::stod(m.body.substr(at + sample.size() + 2));
}

const char kDoorRawBytes[] = "tavik_viewer_bytes_total{camera=\"door\",view=\"raw\"}";

// Waits (at most 12.5 s) until the bytes written to the door's raw viewers
// stop growing: a viewer that reads nothing has its writes stuck. The last
// count in *bytes; false if they never stopped.
bool WaitUntilRawWritesStop(CamerasFixture& cams, double* bytes) {
  *bytes = -1;
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(250ms);
    double now = Metric(cams, kDoorRawBytes);
    if (now > 0 && now == *bytes) return true;
    *bytes = now;
  }
  return false;
}

// The yardstick is the camera itself: what it delivers while a viewer is
// stuck, against what it delivered before, and what the other viewer gets of
// it. A fixed picture rate would measure the machine (a loaded one running
// the sanitizer builds gets 15 of the camera's 25 a second). Pictures of
// 640 x 480 fill the stalled connection's buffers in a couple of seconds.
TEST(Streams, AStalledViewerSlowsNoOtherAndIsDroppedAfterTheTimeOut) {
  CameraOptions o;
  o.fps = 25;
  o.viewer_timeout = 3s;
  o.width = 640;
  o.height = 480;
  CamerasFixture cams(o);
  const std::string pictures = "tavik_pictures_total{camera=\"door\"}";
  const double at_start = Metric(cams, pictures);
  const auto started = std::chrono::steady_clock::now();
  // The stalled viewer reads nothing after its request. Its writes are stuck
  // once the bytes written to the camera's raw viewers stop growing.
  MjpegReader stalled(cams.port(), "/api/cameras/door/stream.mjpeg?raw=1", cams.basic());
  double bytes;
  ASSERT_TRUE(WaitUntilRawWritesStop(cams, &bytes)) << "the stalled viewer's writes never stopped";
  const double rate_before =
      (Metric(cams, pictures) - at_start) /
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  MjpegReader reader(cams.port(), "/api/cameras/door/stream.mjpeg?raw=1", cams.basic());
  reader.ReadFor(200ms);
  EXPECT_EQ(Metric(cams, "tavik_viewers{camera=\"door\",view=\"raw\"}"), 2);
  const double before = Metric(cams, pictures);
  const size_t got = reader.ReadFor(1500ms).size();
  const double delivered = Metric(cams, pictures) - before;
  EXPECT_GE(delivered / 1.5, 0.5 * rate_before)
      << "the camera delivers " << delivered << " pictures in 1.5 s beside a stuck viewer, " << rate_before
      << " a second before";
  // A viewer skips a picture when the next comes before its strand runs, so
  // a starved machine costs it some; a stuck neighbour must not cost it most.
  EXPECT_GE(double(got), 0.6 * delivered)
      << "the other viewer got " << got << " of the camera's " << delivered << " pictures";
  // The stalled viewer is dropped after its time-out, and the metrics count it.
  bool dropped = false;
  for (int i = 0; i < 60 && !dropped; ++i) {
    reader.ReadFor(100ms);
    dropped = Metric(cams, "tavik_viewers_dropped_total{camera=\"door\",view=\"raw\"}") == 1;
  }
  EXPECT_TRUE(dropped);
  EXPECT_EQ(Metric(cams, "tavik_viewers{camera=\"door\",view=\"raw\"}"), 1);
  EXPECT_GE(reader.ReadFor(500ms).size(), 5u) << "the other viewer plays on";
}

// A viewer that stops reading until its socket is full, then reads again
// before the time-out: the part cut off mid-write is finished, and whole
// camera pictures follow.
TEST(Streams, AViewerThatPausesUntilItsSocketIsFullGetsWholePartsAfter) {
  CameraOptions o;
  o.fps = 25;
  o.width = 640;
  o.height = 480;
  CamerasFixture cams(o);
  MjpegReader reader(cams.port(), "/api/cameras/door/stream.mjpeg?raw=1", cams.basic(), 0);
  ASSERT_GE(reader.ReadFor(300ms).size(), 1u);
  double bytes;
  ASSERT_TRUE(WaitUntilRawWritesStop(cams, &bytes)) << "the paused viewer's socket never filled";
  auto parts = reader.ReadFor(1500ms);
  EXPECT_FALSE(reader.closed());
  EXPECT_GE(parts.size(), 10u);
  for (const std::string& p : parts) {
    bool sent = false;
    for (size_t i = 0; i < cams.frames()->count() && !sent; ++i) sent = p == cams.frames()->Frame(i);
    ASSERT_TRUE(sent) << "a part after the pause is not a camera picture (" << p.size() << " bytes)";
  }
  EXPECT_GT(Metric(cams, kDoorRawBytes), bytes);
  EXPECT_EQ(Metric(cams, "tavik_viewers_dropped_total{camera=\"door\",view=\"raw\"}"), 0);
}

// Runs a shell command; its standard output.
std::string Shell(const std::string& cmd) {
  std::string out;
  if (std::FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(Streams, FfmpegReadsBothViewsWithTheCredentialsInItsUrl) {
  CamerasFixture cams;
  for (const char* query : {"", "?raw=1"}) {
    for (const char* cam : {"door", "yard"}) {
      std::string url = "http://" + std::string(kWebUser) + ":" + kWebPassword +
                        "@127.0.0.1:" + std::to_string(cams.port()) + "/api/cameras/" + cam +
                        "/stream.mjpeg" + query;
      std::string out = Shell("timeout 20 ffmpeg -nostdin -v error -f mpjpeg -i '" + url +
                              "' -frames:v 10 -f framemd5 - 2>&1");
      size_t frames = 0;
      for (size_t at = 0; (at = out.find("\n0,", at)) != std::string::npos; ++at) ++frames;
      EXPECT_EQ(frames, 10u) << cam << query << ":\n" << out;
    }
  }
}

// What `curl -I` prints: the status and the fields, names in lower case.
Reply CurlHead(const std::string& args) {
  std::string out = Shell("curl -s -I --max-time 10 " + args);
  Reply r;
  size_t at = out.find(' ');
  if (at != std::string::npos) r.status = std::atoi(out.c_str() + at + 1);
  for (size_t line = out.find("\r\n"); line != std::string::npos;) {
    size_t next = out.find("\r\n", line + 2);
    std::string field = out.substr(line + 2, next == std::string::npos ? std::string::npos : next - line - 2);
    size_t colon = field.find(": ");
    if (colon != std::string::npos) {
      std::string name = field.substr(0, colon);
      for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
      r.headers[name] = field.substr(colon + 2);
    }
    line = next;
  }
  return r;
}

// HEAD answers as GET would, without the body: the pictures, the streams
// (whose connection then ends, no viewer started) and the page's files.
TEST(Streams, HeadAnswersAsGetWithoutTheBody) {
  CamerasFixture cams;
  const std::string base = "http://127.0.0.1:" + std::to_string(cams.port());
  const std::string login = std::string("-u ") + kWebUser + ":" + kWebPassword + " ";
  const std::string multipart = "multipart/x-mixed-replace; boundary=tavikframe";
  struct Case {
    const char* path;
    bool stream;
  };
  for (const Case& c :
       {Case{"/", false}, Case{"/login", false}, Case{"/style.css", false}, Case{"/js/app.js", false},
        Case{"/healthz", false}, Case{"/api/cameras/door/frame.jpeg", false},
        Case{"/api/cameras/yard/frame.jpeg?raw=1", false}, Case{"/api/cameras/door/stream.mjpeg", true},
        Case{"/api/cameras/yard/stream.mjpeg?raw=1", true}}) {
    SCOPED_TRACE(c.path);
    Reply head = CurlHead(login + "'" + base + c.path + "'");
    EXPECT_EQ(head.status, 200);
    if (c.stream) {
      EXPECT_EQ(head.header("content-type"), multipart);
      EXPECT_EQ(head.header("content-length"), "");
    } else {
      Reply get = Fetch(cams.port(), "GET", c.path, {{"Authorization", cams.basic()}});
      ASSERT_EQ(get.status, 200);
      EXPECT_EQ(head.header("content-type"), get.header("content-type"));
      if (std::string(c.path).find("frame.jpeg") == std::string::npos)
        EXPECT_EQ(head.header("content-length"), std::to_string(get.body.size()));
      else  // a picture of its own, of about the same size
        EXPECT_GT(std::atoi(head.header("content-length").c_str()), 1000);
    }
    // Nothing follows the head: a request sent behind it on the same
    // connection is answered right after it, and a stream's connection ends.
    const std::string req =
        std::string("HEAD ") + c.path + " HTTP/1.1\r\nHost: x\r\nAuthorization: " + cams.basic() + "\r\n\r\n";
    const std::string health = "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    std::string raw = RawExchange(cams.port(), req + health, 5s);
    size_t end = raw.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos) << raw;
    std::string rest = raw.substr(end + 4);
    if (c.stream) {
      EXPECT_EQ(rest, "");
    } else {
      EXPECT_EQ(rest.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << rest.substr(0, 200);
      EXPECT_TRUE(rest.ends_with("\r\n\r\nok\n")) << rest.substr(0, 200);
    }
  }
  // No viewer was started by a HEAD of a stream: no picture went to one.
  std::string metrics = Fetch(cams.port(), "GET", "/metrics", {{"Authorization", cams.basic()}}).body;
  for (const char* sample : {"tavik_viewer_pictures_total{camera=\"door\",view=\"displayed\"} 0\n",
                             "tavik_viewer_pictures_total{camera=\"yard\",view=\"raw\"} 0\n"})
    EXPECT_NE(metrics.find(sample), std::string::npos) << sample << metrics;
}

TEST(Streams, CurlWithoutALoginGets401EverywhereButHealth) {
  CamerasFixture cams;
  std::string base = "http://127.0.0.1:" + std::to_string(cams.port());
  auto status = [&](const std::string& args) {
    return Shell("curl -s -o /dev/null -w '%{http_code}' --max-time 10 " + args);
  };
  EXPECT_EQ(status(base + "/healthz"), "200");
  for (const char* path :
       {"/", "/index.html", "/api/cameras", "/api/cameras/door", "/api/cameras/door/frame.jpeg",
        "/api/cameras/door/frame.jpeg?raw=1", "/api/cameras/door/stream.mjpeg",
        "/api/cameras/door/members/IOOut1", "/api/events", "/metrics"}) {
    EXPECT_EQ(status("'" + base + path + "'"), "401") << path;
    Reply head = CurlHead("'" + base + path + "'");
    EXPECT_EQ(head.status, 401) << "HEAD " << path;
    EXPECT_NE(head.header("www-authenticate"), "") << "HEAD " << path;
  }
  EXPECT_EQ(CurlHead(base + "/healthz").status, 200);
  EXPECT_EQ(status("-X PUT -d '{\"value\": 1}' " + base + "/api/cameras/door/members/IOOut1"), "401");
  // With the login, a still; from another site's page, no state change even with it.
  std::string login = std::string("-u ") + kWebUser + ":" + kWebPassword + " ";
  EXPECT_EQ(status(login + base + "/api/cameras/door/frame.jpeg"), "200");
  EXPECT_EQ(status(login + "-X PUT -H 'Origin: http://evil.example' -d '{\"value\": 1}' " + base +
                   "/api/cameras/door/members/IOOut1"),
            "403");
  EXPECT_EQ(cams.door_state().Io().out1, 0);
  EXPECT_EQ(status(login + "-X PUT -d '{\"value\": ' " + base + "/api/cameras/door/members/IOOut1"), "400");
}

}  // namespace
}  // namespace servetest
