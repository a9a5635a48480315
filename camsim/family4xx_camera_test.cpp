// The simulated 4XX camera through plain sockets: its frames and its forms.
#include "camsim/family4xx_camera.h"

#include <gtest/gtest.h>

#include <cstring>

#include "camsim/bytes.h"
#include "camsim/test_client.h"

namespace camsim {
namespace {

using testing::RawClient;

// Both texts overwrite as many bytes as they hold, so the frame stays 128 bytes only while at20
// fits in 108 bytes and at84 in 44. A text at 84 is written second and wins where the two overlap.
// Request data starts at 20, not at 24 as in an answer.
std::string Request(uint32_t command, std::string_view at20 = {}, std::string_view at84 = {}) {
  std::string f(128, '\0');
  std::memcpy(f.data(), "Quillorand", 10);
  PutLe32(reinterpret_cast<uint8_t*>(f.data()) + 16, command);
  f.replace(20, at20.size(), at20);
  f.replace(84, at84.size(), at84);
  return f;
}

// Takes a new connection per request because the server answers one frame and closes. A request
// closed unanswered comes back as an empty string.
std::string Exchange(uint16_t port, const std::string& request) {
  RawClient c(port);
  EXPECT_TRUE(c.ok());
  c.Send(request);
  return c.ReadAll(2000);
}

// Cuts the data by the length the answer itself announces. substr stops at the end of the frame,
// so a length of 200 in a 128-byte answer yields 104 bytes.
std::string Data(const std::string& answer) {
  if (answer.size() < 24) return "<short>";
  uint32_t n = GetLe32(reinterpret_cast<const uint8_t*>(answer.data()) + 20);
  return answer.substr(24, n);
}

TEST(Camsim4xx, FramesAnswerQueriesSetsAndTheDeviceInformation) {
  Family4xxCamera cam;
  std::string a = Exchange(cam.frame_port(), Request(1));
  ASSERT_EQ(a.size(), 128u);
  EXPECT_EQ(a.substr(0, 10), "Quillorand");
  EXPECT_EQ(GetLe32(reinterpret_cast<const uint8_t*>(a.data()) + 16), 81u);
  EXPECT_EQ(Data(a), "1.02b");

  // 18 has no handling of its own, so text in the data area makes it a set, and the same command
  // with an empty area reads the value back.
  Exchange(cam.frame_port(), Request(18, "abcdef"));
  EXPECT_EQ(Data(Exchange(cam.frame_port(), Request(18))), "abcdef");

  std::string info = Data(Exchange(cam.frame_port(), Request(83)));
  // 82 bytes reach past both flags, at 80 and 81; the ASSERT ends the test before info[80] could
  // be read out of range.
  ASSERT_GE(info.size(), 82u);
  EXPECT_EQ(GetText(reinterpret_cast<const uint8_t*>(info.data()), 16), "camsim-4xx");
  EXPECT_EQ(info[80], 1);

  // The literal is split because a hex escape takes in all hex digits that follow: joined, \xAA
  // would swallow the "ad" of "admin".
  EXPECT_EQ(Data(Exchange(cam.frame_port(), Request(45, std::string("admin\x55\xAA"
                                                                    "admin")))),
            "\1");
  Exchange(cam.frame_port(), Request(46, "root", "secret"));
  EXPECT_EQ(cam.settings().user_password, "secret");
  // The old pair must now fail. The expected zero byte is built by count, since a "\0" literal
  // would convert to an empty string.
  EXPECT_EQ(Data(Exchange(cam.frame_port(), Request(45, std::string("admin\x55\xAA"
                                                                    "admin")))),
            std::string(1, '\0'));

  std::string bad = Request(1);
  bad[0] = 'q';
  EXPECT_EQ(Exchange(cam.frame_port(), bad), "");
  // Seven answered exchanges plus the one with the bad signature, which is recorded too.
  EXPECT_EQ(cam.frame_requests().size(), 8u);
}

TEST(Camsim4xx, FormsDecodeTheirValues) {
  Family4xxOptions o;
  o.settings.web_password = "p&w=1";
  Family4xxCamera cam(o);
  auto post = [&](std::string_view path, std::string_view body) {
    RawClient c(cam.web_port());
    c.Send("POST " + std::string(path) + " HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + std::string(body) + "\r\n");
    return c.ReadAll(2000);
  };
  EXPECT_NE(post("/goform/formLogin", "f_CookieValue=p%26w%3D1&f_LOGIN=admin").find("/web/index.asp"),
            std::string::npos);
  // Unescaped, the body splits at & into f_CookieValue=p and w=1, so the password compared is just
  // "p".
  EXPECT_NE(post("/goform/formLogin", "f_CookieValue=p&w=1&f_LOGIN=admin").find("/web/error.asp"),
            std::string::npos);
  // Success and failure both answer 302, so the audio_on check below is what tells them apart.
  EXPECT_NE(post("/goform/Play_Audio_On", "f_CookieValue=p%26w%3D1").find("302"), std::string::npos);
  EXPECT_TRUE(cam.settings().audio_on);

  RawClient g(cam.web_port());
  g.Send("GET /web/maintenance/set_port.asp HTTP/1.0\r\n\r\n");
  std::string page = g.ReadAll(2000);
  EXPECT_NE(page.find("name=\"f_IP_VIEWER\" size=\"8\" value=\"5100\""), std::string::npos);
}

}  // namespace
}  // namespace camsim
