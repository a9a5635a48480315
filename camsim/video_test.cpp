// The picture stream as clients see it: ffmpeg decodes it, and its bytes
// have the shape a viewer's multipart reader relies on; the video faults
// break it in the promised way.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <thread>

#include "camsim/base64.h"
#include "camsim/http_camera.h"
#include "camsim/test_client.h"
#include "camsim/video_stream.h"

namespace camsim {
namespace {
using camsim::testing::RawClient;
using camsim::testing::RunShell;
using namespace std::chrono_literals;

const std::string kRequest = "GET /VIDEO.CGI HTTP/1.0\r\nUser-Agent: admin\r\nAuthorization: Basic " +
                             Base64Encode("admin:admin") + "\r\n\r\n";
const std::string kHead =
    "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=camsimboundary\r\n\r\n";

// Decodes a JPEG and returns its grey value at (x, y); -1 when it is not one.
int LumaAt(const std::string& jpeg, int x, int y, int* w = nullptr, int* h = nullptr) {
  tjhandle tj = tjInitDecompress();
  int width, height, sub, cs;
  auto* p = reinterpret_cast<const unsigned char*>(jpeg.data());
  int v = -1;
  if (tjDecompressHeader3(tj, p, jpeg.size(), &width, &height, &sub, &cs) == 0) {
    std::vector<unsigned char> px(static_cast<size_t>(width) * height);
    if (tjDecompress2(tj, p, jpeg.size(), px.data(), width, 0, height, TJPF_GRAY, 0) == 0)
      v = px[y * width + x];
    if (w) *w = width;
    if (h) *h = height;
  }
  tjDestroy(tj);
  return v;
}

TEST(VideoTest, FfmpegDecodesTheStream) {
  auto state = std::make_shared<CameraState>();
  HttpCamera cam(state);
  const std::string url = "http://admin:admin@127.0.0.1:" + std::to_string(cam.port()) + "/VIDEO.CGI";
  int st = -1;
  std::string out = RunShell(
      "timeout 60 ffmpeg -nostdin -v error -f mpjpeg -i " + url + " -frames:v 5 -f framemd5 - 2>&1", &st);
  EXPECT_EQ(st, 0) << out;
  // framemd5 prints one line per decoded frame: five different pictures.
  std::vector<std::string> sums;
  for (size_t p = 0; (p = out.find("\n0,", p)) != std::string::npos; ++p)
    sums.push_back(out.substr(out.find_last_of(' ', out.find('\n', p + 1)) + 1, 32));
  ASSERT_EQ(sums.size(), 5u) << out;
  EXPECT_NE(sums[0], sums[1]) << "the test pattern does not move";
  EXPECT_EQ(
      RunShell(
          "timeout 60 ffprobe -v error -f mpjpeg -show_entries stream=codec_name,width,height -of csv=p=0 " +
          url),
      "mjpeg,320,240\n");
}

TEST(VideoTest, PartsHaveTheShapeAViewerReads) {
  auto state = std::make_shared<CameraState>();
  state->SetClock(DateTime{2004, 11, 5, 12, 34, 56});
  state->SetIo(IoState{0, 0, 1, 0, 1, 1});
  HttpOptions o;
  o.video.fps = 25;
  o.video.grey = true;
  HttpCamera cam(state, o);
  RawClient c(cam.port());
  c.Send(kRequest);
  std::string s = c.Read(kHead.size() + 18);
  ASSERT_EQ(s, kHead + "--camsimboundary\r\n");
  std::vector<std::string> pictures;
  for (int i = 0; i < 3; ++i) {
    std::string head = c.ReadUntil("\r\n\r\n");
    ASSERT_EQ(head.rfind("Content-type: image/jpeg\r\nContent-length: ", 0), 0u) << head;
    const size_t n = std::stoul(head.substr(head.find("length: ") + 8));
    EXPECT_NE(head.find("\r\nDate: 2004-11-05 12:3"), std::string::npos) << head;
    EXPECT_NE(head.find(" O_1011\r\n\r\n"), std::string::npos) << head;
    std::string jpeg = c.Read(n);
    ASSERT_EQ(jpeg.size(), n);
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(jpeg.substr(n - 2), "\xFF\xD9");
    EXPECT_EQ(c.Read(20), "\r\n--camsimboundary\r\n");
    pictures.push_back(jpeg);
  }
  // The bright square has moved on between the first and the third picture.
  int w = 0, h = 0;
  ASSERT_GE(LumaAt(pictures[0], 0, 0, &w, &h), 0);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  const int y = h / 2, x = 5;  // inside the square in frame 0 only
  EXPECT_GT(LumaAt(pictures[0], x, y), 200);
  EXPECT_LT(LumaAt(pictures[2], x, y), 100);
  // The count follows the send; give the camera's thread a moment.
  for (int i = 0; i < 100 && cam.frames_sent() < 3; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_GE(cam.frames_sent(), 3u);
}

TEST(VideoTest, JpegFilesAreSentInTurn) {
  const std::string dir = ::testing::TempDir();
  std::vector<std::string> files;
  for (int i = 0; i < 2; ++i) {
    VideoOptions v;
    v.width = 64 + 16 * i;
    v.height = 48;
    v.cycle = 1;
    FrameSource one(v);
    files.push_back(dir + "/camsim_frame" + std::to_string(i) + ".jpg");
    FILE* f = std::fopen(files.back().c_str(), "wb");
    std::fwrite(one.Frame(0).data(), 1, one.Frame(0).size(), f);
    std::fclose(f);
  }
  VideoOptions v;
  v.jpeg_files = files;
  FrameSource src(v);
  ASSERT_EQ(src.count(), 2u);
  int w0 = 0, w1 = 0;
  LumaAt(src.Frame(0), 0, 0, &w0);
  LumaAt(src.Frame(3), 0, 0, &w1);
  EXPECT_EQ(w0, 64);
  EXPECT_EQ(w1, 80);
  v.jpeg_files = {dir + "/missing.jpg"};
  EXPECT_THROW(FrameSource{v}, std::runtime_error);
}

struct VideoFaultCase {
  const char* name;
  Faults faults;
  void (*check)(RawClient& c);
};

TEST(VideoTest, VideoFaults) {
  const VideoFaultCase cases[] = {
      {"401", Faults{.video_unauthorized = true},
       [](RawClient& c) { EXPECT_EQ(c.ReadAll().rfind("HTTP/1.0 401 Unauthorized\r\n", 0), 0u); }},
      {"stall", Faults{.stall_after_frames = 2},
       [](RawClient& c) {
         std::string s = c.ReadAll(3000);  // ends by quiet, not by close
         EXPECT_FALSE(c.closed());
         size_t parts = 0;
         for (size_t p = 0; (p = s.find("image/jpeg", p)) != std::string::npos; ++p) ++parts;
         EXPECT_EQ(parts, 2u);
       }},
      {"drop mid-part", Faults{.drop_after_frames = 1},
       [](RawClient& c) {
         std::string s = c.ReadAll(3000);
         EXPECT_TRUE(c.closed());
         size_t second = s.find("Content-type", s.find("Content-type") + 1);
         ASSERT_NE(second, std::string::npos);
         const size_t n = std::stoul(s.substr(s.find("length: ", second) + 8));
         EXPECT_LT(s.size() - s.find("\r\n\r\n", second) - 4, n);
       }},
      {"wrong boundary", Faults{.wrong_boundary = true},
       [](RawClient& c) {
         std::string s = c.ReadUntil("image/jpeg");
         EXPECT_NE(s.find("boundary=camsimboundary\r\n\r\n--camsimboundarx\r\n"), std::string::npos);
         // The announced boundary occurs nowhere after the head.
         EXPECT_EQ(s.find("camsimboundary", s.find("\r\n\r\n")), std::string::npos);
       }},
      {"no part length", Faults{.no_part_length = true},
       [](RawClient& c) {
         std::string s = c.ReadUntil("O_");
         EXPECT_NE(s.find("Content-type: image/jpeg\r\nDate: "), std::string::npos);
       }},
      {"oversized", Faults{.oversized_part = 160000},
       [](RawClient& c) {
         EXPECT_NE(c.ReadUntil("Date:").find("Content-length: 160000\r\n"), std::string::npos);
       }},
  };
  auto state = std::make_shared<CameraState>();
  for (const auto& fc : cases) {
    SCOPED_TRACE(fc.name);
    HttpOptions o;
    o.faults = fc.faults;
    o.video.fps = 20;
    HttpCamera cam(state, o);
    RawClient c(cam.port());
    c.Send(kRequest);
    fc.check(c);
  }
}

}  // namespace
}  // namespace camsim
