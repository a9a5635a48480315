// The web server as a client sees it: curl and plain sockets against a
// camera on 127.0.0.1.
#include "camsim/http_camera.h"

#include <gtest/gtest.h>

#include <thread>

#include "camsim/base64.h"
#include "camsim/bytes.h"
#include "camsim/test_client.h"

namespace camsim {
namespace {
using camsim::testing::RawClient;
using camsim::testing::RunShell;
using namespace std::chrono_literals;

// The line carries its own CRLF, so Get and Post can paste it into the head as it stands. An empty
// string in its place gives a request without credentials.
const std::string kAuth = "Authorization: Basic " + Base64Encode("admin:admin") + "\r\n";

// Each call opens its own connection, in keeping with one request per connection, so a test can
// tell its requests apart by connection number.
std::string Get(uint16_t port, const std::string& target, const std::string& auth = kAuth) {
  RawClient c(port);
  c.Send("GET " + target + " HTTP/1.0\r\nUser-Agent: admin\r\n" + auth + "\r\n");
  return c.ReadAll();
}

// Content-Length is counted from the body, so CRLFs at the end of a form are part of the announced
// length.
std::string Post(uint16_t port, const std::string& target, const std::string& body,
                 const std::string& auth = kAuth) {
  RawClient c(port);
  c.Send("POST " + target + " HTTP/1.0\r\nUser-Agent: admin\r\n" + auth +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  return c.ReadAll();
}

// Without a blank line the result is empty, so an answer whose head never ends compares as having
// no body.
std::string Body(const std::string& answer) {
  size_t p = answer.find("\r\n\r\n");
  return p == std::string::npos ? "" : answer.substr(p + 4);
}

class HttpCameraTest : public ::testing::Test {
 protected:
  // Every camera a test makes works on this one state, so a change posted through one shows up in
  // another and in direct calls on `state`. Each test gets a fresh one.
  std::shared_ptr<CameraState> state = std::make_shared<CameraState>();
};

TEST_F(HttpCameraTest, CurlReadsDeviceRecordOnlyWithCredentials) {
  HttpCamera cam(state);
  const std::string url = "http://127.0.0.1:" + std::to_string(cam.port());
  const std::string file = ::testing::TempDir() + "/devinfo.bin";
  int st = -1;
  // The body goes to /dev/null and curl prints only the status code, so the shell output is the
  // bare number.
  EXPECT_EQ(RunShell("curl -s -o /dev/null -w '%{http_code}' " + url + "/DevInfo.CGI", &st), "401");
  EXPECT_EQ(RunShell("curl -s -o /dev/null -w '%{http_code}' -u admin:wrong " + url + "/DevInfo.CGI"), "401");
  EXPECT_EQ(RunShell("curl -s -o " + file + " -w '%{http_code}' -u admin:admin " + url + "/DevInfo.CGI"),
            "200");
  std::string rec = RunShell("cat " + file);
  // This has to stop the test on a short record, because substr(52, 6) throws when the string has
  // fewer than 52 bytes.
  ASSERT_EQ(rec.size(), 226u);
  EXPECT_EQ(rec.substr(52, 6), "camsim");
  EXPECT_EQ(RunShell("curl -s -o /dev/null -w '%{http_code}' " + url + "/HOME.htm"), "200");
  // The probe of a viewer settles the camera kind by searching "02", "03"
  // and "05" in this answer's text; a camera in HTTP mode carries none.
  std::string answer = Get(cam.port(), "/DevInfo.CGI");
  // The record is binary, so the text ends at the first zero byte, as a C string search would see
  // it. The header lines fall within the search too, so none of them may contain these codes.
  std::string text = answer.substr(0, answer.find('\0'));
  for (const char* code : {"02", "03", "05", "404"}) EXPECT_EQ(text.find(code), std::string::npos) << code;
  EXPECT_NE(text.find(" 200"), std::string::npos);
  EXPECT_NE(text.find("Content-Length: 226"), std::string::npos);
}

TEST_F(HttpCameraTest, RecordsEveryRequestByteForByte) {
  HttpCamera cam(state);
  // The form is 48 characters and its two CRLFs add 4, which makes the 52 of Content-Length.
  const std::string req =
      "POST /IOCONTROL.CGI HTTP/1.0\r\nUser-Agent: admin\r\n" + kAuth +
      "Content-Length: 52\r\n\r\nTrigger1=1&Trigger2=0&ImageUpload=1&ImageEmail=0\r\n\r\n";
  {
    RawClient c(cam.port());
    // The first cut falls after "POST /IOCONTROL.CGI ", inside the request line. The second, at
    // byte 120, falls 10 bytes into the body, right after "Trigger1=1", so both head and body have
    // to be put together from pieces.
    c.Send(req.substr(0, 20));  // in pieces, as a slow client sends
    std::this_thread::sleep_for(30ms);
    c.Send(req.substr(20, 100));
    std::this_thread::sleep_for(30ms);
    c.Send(req.substr(120));
    EXPECT_EQ(c.ReadAll(), "HTTP/1.0 204 No Content\r\n\r\n");
  }
  Get(cam.port(), "/IOCONTROL.CGI");
  // Both records must be there before r[0] and r[1] are read below.
  ASSERT_TRUE(cam.WaitForRequests(2, 2s));
  auto r = cam.requests();
  EXPECT_EQ(r[0].bytes, req);
  EXPECT_EQ(r[0].method, "POST");
  EXPECT_EQ(r[0].target, "/IOCONTROL.CGI");
  EXPECT_LT(r[0].connection, r[1].connection);
  // Two requests may fall on the same clock tick, so equal times pass, while connection numbers
  // must really rise.
  EXPECT_LE(r[0].at, r[1].at);
  // Only the third and fifth values are 1, for the two switches the form sets to 1.
  EXPECT_EQ(state->Io(), (IoState{0, 0, 1, 0, 1, 0}));
}

TEST_F(HttpCameraTest, StateLineFollowsSwitchesAndClock) {
  state->SetClock(DateTime{2004, 11, 5, 9, 7, 3});
  state->SetIo(IoState{0, 0, 1, 0, 1, 1});
  {
    HttpCamera cam(state);
    std::string a = Get(cam.port(), "/IOCONTROL.CGI");
    EXPECT_EQ(a.substr(0, 15), "HTTP/1.0 200 OK");
    // rfind(text, 0) == 0 means "starts with". The text stops before the seconds, so the check
    // does not hang on how long the request took. This line writes 9:7 without leading zeros,
    // unlike the Datetime answer.
    EXPECT_EQ(Body(a).rfind("Trigger1=1&Trigger2=0&ImageUpload=1&ImageEmail=1&CurrentTime=2004-11-5 9:7:", 0),
              0u)
        << Body(a);
  }
  HttpOptions o;
  // Only the ImageEmail pair goes; CurrentTime moves up directly behind ImageUpload.
  o.omit_image_email = true;
  HttpCamera cam(state, o);
  EXPECT_EQ(Body(Get(cam.port(), "/IOCONTROL.CGI"))
                .rfind("Trigger1=1&Trigger2=0&ImageUpload=1&CurrentTime=2004-11-5 9:", 0),
            0u);
  EXPECT_NE(Post(cam.port(), "/IOCONTROL.CGI", "nonsense\r\n\r\n").find(" 400 "), std::string::npos);
}

TEST_F(HttpCameraTest, DeviceCommands) {
  HttpCamera cam(state);
  const uint16_t port = cam.port();
  // Clock.
  EXPECT_EQ(
      Post(port, "/IOCONTROL.CGI?CGIQUaere=Datetime", "Date_manual=2004-1-2&Time_manual=3:4:5 \r\n\r\n"),
      "HTTP/1.0 204 No Content\r\n\r\n");
  std::string a = Get(port, "/IOCONTROL.CGI?CGIQUaere=Datetime");
  // The posted 2004-1-2 and 3:4:5 come back padded to two digits. Ending at the tens digit of the
  // seconds accepts anything from 03:04:00 to 03:04:09, which leaves a few seconds for a slow run.
  EXPECT_EQ(Body(a).rfind("Date_manual=2004-01-02&Time_manual=03:04:0", 0), 0u) << Body(a);
  EXPECT_EQ(Body(a).substr(Body(a).size() - 2), "\r\n");
  EXPECT_NE(Post(port, "/IOCONTROL.CGI?CGIQUaere=Datetime", "Date_manual=2004-13-2&Time_manual=3:4:5\r\n")
                .find(" 400 "),
            std::string::npos);
  // Picture settings.
  EXPECT_NE(
      Post(port, "/IOCONTROL.CGI?CGIQUaere=Image",
           "Video_Mode=2&Compress=1&Frame_Rate=5&Bright_cntl=10&Contrast_cntl=11&Hue_cntl=12&Light_Freq=1 "
           "\r\n\r\n")
          .find(" 204 "),
      std::string::npos);
  // The seven values stand in the order of the posted form. The blank after "Light_Freq=1" must
  // not spoil the last one.
  EXPECT_EQ(state->Image(), (ImageSettings{2, 1, 5, 10, 11, 12, 1}));
  // Factory settings come back; reset drops an open picture stream.
  state->SetUsers({{"admin", "admin", 1}, {"extra", "x", 0}});
  EXPECT_NE(Post(port, "/IOCONTROL.CGI?CGIQUaere=Factory", "").find(" 204 "), std::string::npos);
  // Of the two users set above one is left, and admin:admin must still work for the requests that
  // follow.
  EXPECT_EQ(state->Users().size(), 1u);
  RawClient video(port);
  video.Send("GET /VIDEO.CGI HTTP/1.0\r\n" + kAuth + "\r\n");
  // Waiting for the first picture part proves the stream is running before the reset; otherwise
  // its closing would show nothing.
  EXPECT_NE(video.ReadUntil("image/jpeg").find("image/jpeg"), std::string::npos);
  EXPECT_NE(Post(port, "/IOCONTROL.CGI?CGIQUaere=Reset", "").find(" 204 "), std::string::npos);
  // Picture parts already sent may still sit in the socket, so they are read out before asking
  // whether the camera closed it.
  video.ReadAll(3000);
  EXPECT_TRUE(video.closed()) << "reset left the picture stream open";
  EXPECT_NE(Get(port, "/NOPE.htm").find(" 404 "), std::string::npos);
}

TEST_F(HttpCameraTest, ConfigBlockRoundTrip) {
  HttpCamera cam(state);
  std::string a = Get(cam.port(), "/CONFIG.CGI");
  ASSERT_NE(a.find("Content-Length: 8192\r\n"), std::string::npos);
  std::string b = Body(a);
  ASSERT_EQ(b.size(), 8192u);
  auto* p = reinterpret_cast<uint8_t*>(b.data());
  // The 16-bit little-endian word at the start and the sum over the other 8190 bytes give 0x55AA,
  // with carries past 16 bits dropped by the cast. For a sum of 0x1234 the stored word is 0x4376.
  EXPECT_EQ(uint16_t(GetLe16(p) + Sum16(p + 2, 8190)), 0x55AA);
  // The new name changes the sum but not the stored word, so the block no longer checks out until
  // it is sealed again.
  PutText(p + 44, 32, "porch");
  EXPECT_NE(Post(cam.port(), "/CONFIG.CGI", b).find(" 400 "), std::string::npos) << "bad checksum taken";
  EXPECT_NE(Post(cam.port(), "/CONFIG.CGI", b.substr(0, 4096)).find(" 400 "), std::string::npos);
  // Sealing has to come after the last edit, because the checksum covers the name bytes. The
  // pointer is still good since `b` was not resized.
  CameraState::SealBlock(std::span(p, 8192));
  EXPECT_EQ(Post(cam.port(), "/CONFIG.CGI", b), "HTTP/1.0 204 No Content\r\n\r\n");
  // The name sits at 44 in the block and at 52 in the device record, so this shows that it went
  // through the state.
  EXPECT_EQ(Body(Get(cam.port(), "/DevInfo.CGI")).substr(52, 5), "porch");

  HttpOptions o;
  o.old_block = true;
  // This camera shares the state, so its older block must already hold the name posted to the
  // first one, here at offset 16.
  HttpCamera old(state, o);
  std::string ob = Body(Get(old.port(), "/CONFIG.CGI"));
  ASSERT_EQ(ob.size(), 1856u);
  EXPECT_EQ(ob.substr(16, 5), "porch");
  PutText(reinterpret_cast<uint8_t*>(ob.data()) + 16, 32, "shed");
  // 6336 zero bytes are added behind the 1856 of the block. The name was changed without sealing,
  // and the post is still expected to be taken.
  ob.resize(8192, '\0');  // as a viewer sends it
  EXPECT_NE(Post(old.port(), "/CONFIG.CGI", ob).find(" 204 "), std::string::npos);
  EXPECT_EQ(state->GetIdentity().name, "shed");
}

TEST_F(HttpCameraTest, CannedAnswersReplaceTheCamerasOwn) {
  HttpCamera cam(state);
  const std::string raw = "HTTP/1.0 200 OK\r\nContent-Length: 2048\r\n\r\n";
  // This key includes the query, so it matches one command only; the key below matches by plain
  // path.
  cam.SetCannedAnswer("/IOCONTROL.CGI?CGIQUaere=Reset", raw);
  cam.SetCannedAnswer("/DevInfo.CGI", "HTTP/1.0 404 Not Found\r\n\r\n");
  const uint64_t gen = state->ResetGeneration();
  // The empty last argument leaves out the credentials, which a canned answer does not ask for.
  // The announced 2048 bytes never come, since `raw` is sent exactly as given.
  EXPECT_EQ(Post(cam.port(), "/IOCONTROL.CGI?CGIQUaere=Reset", "", ""), raw);
  EXPECT_EQ(state->ResetGeneration(), gen) << "a canned answer still ran the command";
  EXPECT_EQ(Get(cam.port(), "/DevInfo.CGI"), "HTTP/1.0 404 Not Found\r\n\r\n");
  // Same path but another query, so the camera's own handling answers.
  EXPECT_NE(Post(cam.port(), "/IOCONTROL.CGI?CGIQUaere=Factory", "").find(" 204 "), std::string::npos);
  cam.ClearCannedAnswers();
  EXPECT_NE(Get(cam.port(), "/DevInfo.CGI").find(" 200 "), std::string::npos);
  // Reset, the two device record requests and Factory make four; the canned ones are counted as
  // well.
  ASSERT_TRUE(cam.WaitForRequests(4, 1s));
  EXPECT_EQ(cam.requests()[0].target, "/IOCONTROL.CGI?CGIQUaere=Reset");
}

TEST_F(HttpCameraTest, BoundedConnectionsAndPromptStop) {
  HttpOptions o;
  o.max_connections = 2;
  auto cam = std::make_unique<HttpCamera>(state, o);
  // An open connection takes one of the two places even though it never sends a request.
  RawClient idle(cam->port());  // sends nothing
  RawClient video(cam->port());
  video.Send("GET /VIDEO.CGI HTTP/1.0\r\n" + kAuth + "\r\n");
  // Once a picture has arrived both places are surely taken, so the next connection is the one too
  // many.
  ASSERT_NE(video.ReadUntil("image/jpeg").find("image/jpeg"), std::string::npos);
  RawClient third(cam->port());
  EXPECT_EQ(third.ReadAll(2000), "");
  EXPECT_TRUE(third.closed()) << "a third connection was taken";
  auto start = std::chrono::steady_clock::now();
  // The destructor has to end a connection waiting for a request and one in the middle of an
  // endless stream, neither of which would finish by itself.
  cam.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  video.ReadAll(1000);
  EXPECT_TRUE(video.closed());
}

// `check` is a plain function pointer, so the lambdas in the table cannot capture anything; all
// they need comes as arguments. `took` covers the whole exchange from connecting to the end of
// reading.
struct FaultCase {
  const char* name;
  Faults faults;
  void (*check)(const std::string& answer, std::chrono::milliseconds took);
};

TEST_F(HttpCameraTest, AnswerFaults) {
  // Cutting after 12 bytes leaves exactly "HTTP/1.0 200" (8 + 1 + 3). The times are checked only
  // from below, so a slow machine cannot fail them.
  const FaultCase cases[] = {
      {"refuse", Faults{.refuse = true}, [](const std::string& a, auto) { EXPECT_EQ(a, ""); }},
      {"close early", Faults{.close_after_bytes = 12},
       [](const std::string& a, auto) { EXPECT_EQ(a, "HTTP/1.0 200"); }},
      {"late", Faults{.delay_ms = 400},
       [](const std::string& a, auto took) {
         EXPECT_GE(took, 400ms);
         EXPECT_NE(a.find("Trigger1="), std::string::npos);
       }},
      {"garbage", Faults{.garbage = true},
       [](const std::string& a, auto) {
         EXPECT_EQ(a.size(), 64u);
         EXPECT_EQ(a.find("HTTP"), std::string::npos);
       }},
      {"keep open", Faults{.keep_open = true},
       [](const std::string& a, auto took) {
         EXPECT_NE(a.find("Trigger1="), std::string::npos);
         EXPECT_GE(took, 1000ms) << "closed after answering";  // the client read until 1 s of quiet
       }},
      {"no header end", Faults{.no_header_end = true},
       [](const std::string& a, auto) {
         EXPECT_EQ(a.rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
         EXPECT_EQ(a.find("\r\n\r\n"), std::string::npos);
       }},
  };
  for (const FaultCase& fc : cases) {
    SCOPED_TRACE(fc.name);
    HttpOptions o;
    o.faults = fc.faults;
    // The faults are in the options before the camera listens, so they apply to its very first
    // connection, and no case leaves faults behind for the next.
    HttpCamera cam(state, o);
    auto start = std::chrono::steady_clock::now();
    std::string a = Get(cam.port(), "/IOCONTROL.CGI");
    fc.check(a,
             std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start));
  }
}

}  // namespace
}  // namespace camsim
