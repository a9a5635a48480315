// The web-form members against the simulated 4XX camera on 127.0.0.1: the
// exact requests it receives, and every outcome of the forms and pages.
#include <gtest/gtest.h>

#include <string>

#include "camsim/family4xx_camera.h"
#include "control/gif89a3.h"
#include "platform/com/bstr.h"
#include "support/scripted_peer.h"

namespace {

// Runs the web members of the control against the simulated camera's web port and compares
// complete request texts, results and the session fields filled from pages. The fixture aims the
// control at that port; Login posts the login form, LastRequest returns the newest recorded
// request and FoundText reads a device property. Form posts are judged by where the camera
// redirects them, page fetches by status and content. Canned pages and faults stand in for cameras
// that answer badly.
constexpr char kAgent[] = "User-Agent: Mozilla/4.0(compatible; MSIE 6.0; Windows)\r\n";

std::string Text(const com::Bstr& b) { return com::Utf16ToUtf8(b.view()); }

// The camera is declared first, so it is still there when the control is destroyed.
class Web4xx : public ::testing::Test {
 protected:
  void SetUp() override {
    c.conn.m_sHostName.set("127.0.0.1");
    c.conn.RemotePort = sim.web_port();
    c.conn.m_lConnectTimeout = 1;
    c.conn.Timeout = 1;
    // Web calls leave ErrCode alone when the camera gives a usable answer, so 77 surviving a call
    // is itself a result. This differs from the frame commands, which set -1.
    c.conn.ErrCode = 77;
  }
  LONG Login(std::string_view user, std::string_view password) {
    com::Bstr u = com::BstrFromUtf8(user), p = com::BstrFromUtf8(password);
    // The helper expects S_OK even for a refused login, because refusal is reported through r; 5
    // is neither of its values.
    LONG r = 5;
    EXPECT_EQ(c.Qrb4XXLogin(u.get(), p.get(), &r), S_OK);
    return r;
  }
  std::string LastRequest() {
    auto r = sim.web_requests();
    return r.empty() ? std::string() : r.back().bytes;
  }
  std::string FoundText(HRESULT (CGif89a3::*getter)(BSTR*)) {
    com::Bstr t;
    (c.*getter)(t.out());
    return Text(t);
  }
  camsim::Family4xxCamera sim;
  CGif89a3 c;
};

TEST_F(Web4xx, LoginPostsTheFormAndFollowsTheRedirection) {
  EXPECT_EQ(Login("admin", "admin"), -1);
  EXPECT_EQ(c.conn.ErrCode.load(), 77);
  // The password travels in f_CookieValue and the user in f_LOGIN. For this pair the body is 19 +
  // 14 = 33 bytes.
  const std::string body = "f_CookieValue=admin&f_LOGIN=admin";
  // The camera records the body by its Content-Length; the final CR LF is not counted.
  EXPECT_EQ(LastRequest(),
            "POST /goform/formLogin HTTP/1.1\r\n"
            "Content-type: application/x-www-form-urlencoded\r\n" +
                std::string(kAgent) + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_EQ(LastRequest().find("Authorization"), std::string::npos);

  // A refused login is answered by a redirection as well, so its target is what tells the two
  // apart. ErrCode stays 77 because the exchange itself worked.
  EXPECT_EQ(Login("admin", "wrong"), 0);  // redirected to error.asp
  EXPECT_EQ(c.conn.ErrCode.load(), 77);
}

TEST_F(Web4xx, HostValuesCannotAddFormFields) {
  auto s = sim.settings();
  // Sent raw, this password would end its field at the &, add a second f_LOGIN and break the line.
  s.web_password = "a&f_LOGIN=root\r\nX: 1";
  sim.SetSettings(s);
  EXPECT_EQ(Login("admin", s.web_password), -1);  // the camera decodes the value whole
  std::string req = LastRequest();
  std::string body = req.substr(req.find("\r\n\r\n") + 4);
  // Percent-encoding keeps the value in one field: & becomes %26, = becomes %3D, CR LF becomes
  // %0D%0A, and the space %20 rather than a plus sign.
  EXPECT_EQ(body, "f_CookieValue=a%26f_LOGIN%3Droot%0D%0AX%3A%201&f_LOGIN=admin");
  // This is the login the raw text would have spelled out, user root with password "a", and the
  // camera refuses it.
  EXPECT_EQ(Login("root", "a"), 0);
}

TEST_F(Web4xx, FormPostFailures) {
  // Any redirection other than the error page counts as success, even to an unexpected page. An
  // answer without a redirection, or none that can be read, gives 0 with code 15.
  struct Case {
    const char* what;
    std::string canned;  // empty: the camera's own answer with the faults below
    camsim::Faults faults;
    LONG pval;
    int32_t err;
  } cases[] = {
      {"200 without a redirection", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", {}, 0, 15},
      {"302 to another page", "HTTP/1.1 302 Found\r\nLocation: /web/home.asp\r\n\r\n", {}, -1, 77},
      {"no header end", "",
       [] {
         camsim::Faults f;
         f.no_header_end = true;
         return f;
       }(),
       0, 15},
      {"nothing answered", "",
       [] {
         // Zero bytes means the connection closes before any part of the answer is sent.
         camsim::Faults f;
         f.close_after_bytes = 0;
         return f;
       }(),
       0, 15},
      {"binary noise", "",
       [] {
         camsim::Faults f;
         f.garbage = true;
         return f;
       }(),
       0, 15},
  };
  for (const auto& k : cases) {
    // A separate camera per row keeps canned pages and faults from carrying over.
    camsim::Family4xxCamera one;
    if (!k.canned.empty()) one.SetCannedPage("/goform/formLogin", k.canned);
    one.SetWebFaults(k.faults);
    c.conn.RemotePort = one.web_port();
    c.conn.ErrCode = 77;
    EXPECT_EQ(Login("admin", "admin"), k.pval) << k.what;
    EXPECT_EQ(c.conn.ErrCode.load(), k.err) << k.what;
  }
  // With nothing listening the code is 12, which separates a failed connection from the unusable
  // answers above.
  c.conn.RemotePort = testsupport::UnusedPort();
  EXPECT_EQ(Login("admin", "admin"), 0);
  EXPECT_EQ(c.conn.ErrCode.load(), 12);
}

TEST_F(Web4xx, AudioOn) {
  com::Bstr good = com::BstrFromUtf8("admin"), bad = com::BstrFromUtf8("nope");
  LONG r = 5;
  // The wrong password goes first, while audio is still off, so the flag shows that a refused
  // request switches nothing on. This form sends the password without a user name, hence the
  // 19-byte body.
  EXPECT_EQ(c.Qrb4XXAudioON(bad.get(), &r), S_OK);
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(sim.settings().audio_on);
  EXPECT_EQ(c.Qrb4XXAudioON(good.get(), &r), S_OK);
  EXPECT_EQ(r, -1);
  EXPECT_TRUE(sim.settings().audio_on);
  EXPECT_NE(LastRequest().find("POST /goform/Play_Audio_On HTTP/1.1\r\n"), std::string::npos);
  EXPECT_NE(LastRequest().find("Content-Length: 19\r\n\r\nf_CookieValue=admin"), std::string::npos);
}

TEST_F(Web4xx, ProbeFillsTheCurrentDevice) {
  c.put_FoundIndex(-1);
  // Filling the record with a nonzero byte exposes any field the probe fails to overwrite: the MAC
  // address must come back as zeros and the version as "0.00".
  c.conn.m_byCurrentDevice.fill(0x31);  // a camera seen before
  LONG r = 5;
  EXPECT_EQ(c.ProbeCameraQrb4XX(&r), S_OK);
  EXPECT_EQ(r, -1);
  // Pages are fetched with HTTP/1.0, whereas the forms are posted with HTTP/1.1.
  EXPECT_EQ(LastRequest(), "GET /web/login.asp HTTP/1.0\r\n" + std::string(kAgent) + "\r\n");
  EXPECT_EQ(FoundText(&CGif89a3::get_FoundDevServerModel), "MVR-215");
  EXPECT_EQ(FoundText(&CGif89a3::get_FoundDevServerName), "MVR-215");
  EXPECT_EQ(FoundText(&CGif89a3::get_FoundDevLocation), "");
  EXPECT_EQ(FoundText(&CGif89a3::get_FoundSubnetMask), "255.255.255.0");
  EXPECT_EQ(FoundText(&CGif89a3::get_FoundDefaultGateway), "192.168.1.1");
  EXPECT_EQ(FoundText(&CGif89a3::get_FoundDevProtocol), "1100011111001000");
  // The address reported is the host the control was aimed at.
  EXPECT_EQ(FoundText(&CGif89a3::get_FoundIPAddress), "127.0.0.1");
  EXPECT_EQ(FoundText(&CGif89a3::get_FoundDevMACAddress), "0.0.0.0.0.0");
  EXPECT_EQ(FoundText(&CGif89a3::get_FoundDevFWVersion), "0.00");  // nothing of the earlier camera
  SHORT status = 0;
  c.get_FoundDevServerStatus(&status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(c.conn.ErrCode.load(), 77);
}

TEST_F(Web4xx, PagesThatAreNotServedReportZero) {
  // A 404 counts wherever it appears, so a page with status 200 whose text says "Error 404" is
  // treated as not served.
  struct Case {
    const char* what;
    std::string canned;
  } cases[] = {
      {"404", "HTTP/1.0 404 Not Found\r\n\r\n"},
      {"404 inside a 200 page", "HTTP/1.0 200 OK\r\n\r\n<p>Error 404</p>"},
      {"no status we know", "HTTP/1.0 500 Internal Error\r\n\r\n"},
      {"no header end", "HTTP/1.0 200 OK\r\n"},
  };
  c.put_FoundIndex(-1);
  for (const auto& k : cases) {
    camsim::Family4xxCamera one;
    // The same answer is placed on all three paths, so one row covers the probe, the port page and
    // the video page.
    for (const char* path :
         {"/web/login.asp", "/web/maintenance/set_port.asp", "/web/advanced/adv_video_image.asp"})
      one.SetCannedPage(path, k.canned);
    c.conn.RemotePort = one.web_port();
    c.conn.m_byCurrentDevice.fill(0x31);
    // 7001, "kept" and the 0x31 fill are markers that must survive, since a page that is not
    // served may not change the session.
    c.f4xx.Qrb4xxSPort = 7001;
    c.f4xx.m_sQrb4XXHName.set("kept");
    LONG r = 5;
    c.ProbeCameraQrb4XX(&r);
    EXPECT_EQ(r, 0) << k.what;
    c.GetQrb4xxPort(&r);
    EXPECT_EQ(r, 0) << k.what;
    c.GetQrx4XXHName(&r);
    EXPECT_EQ(r, 0) << k.what;
    EXPECT_EQ(c.conn.m_byCurrentDevice[38], 0x31) << k.what;
    EXPECT_EQ(c.f4xx.Qrb4xxSPort.load(), 7001) << k.what;
    EXPECT_EQ(c.f4xx.m_sQrb4XXHName.get(), "kept") << k.what;
    // A page without a header end leaves ErrCode at 77, while the same defect in the answer to a
    // form post gives 15.
    EXPECT_EQ(c.conn.ErrCode.load(), 77) << k.what;
  }
  c.conn.RemotePort = testsupport::UnusedPort();
  LONG r = 5;
  c.GetQrb4xxPort(&r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c.conn.ErrCode.load(), 12);
}

TEST_F(Web4xx, PortPage) {
  auto s = sim.settings();
  // Three different values, none of them a default, would reveal ports stored in the wrong
  // property.
  s.av_control_port = 6000;
  s.av_stream_port = 6001;
  s.ip_viewer_port = 6100;
  sim.SetSettings(s);
  LONG r = 5, v = 0;
  EXPECT_EQ(c.GetQrb4xxPort(&r), S_OK);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(LastRequest(), "GET /web/maintenance/set_port.asp HTTP/1.0\r\n" + std::string(kAgent) + "\r\n");
  c.get_Qrb4xxCPort(&v);
  EXPECT_EQ(v, 6000);
  c.get_Qrb4xxSPort(&v);
  EXPECT_EQ(v, 6001);
  c.get_Qrb4xxIPort(&v);
  EXPECT_EQ(v, 6100);

  // A page without the stream field, and the viewer's value too far from its name.
  sim.SetCannedPage("/web/maintenance/set_port.asp",
                    "HTTP/1.0 200 OK\r\n\r\n<input name=\"f_AV_Control\" value=\"6000\">"
                    "<input name=\"f_IP_VIEWER\" type=\"text\" size=\"8\" maxlength=\"5\" value=\"6100\">");
  // The call still succeeds when fields cannot be read, but those ports return to their defaults
  // instead of keeping the last values: the stream port goes from 6001 to 5001 and the viewer port
  // from 6100 to 5100.
  EXPECT_EQ(c.GetQrb4xxPort(&r), S_OK);
  EXPECT_EQ(r, -1);
  c.get_Qrb4xxCPort(&v);
  EXPECT_EQ(v, 6000);
  c.get_Qrb4xxSPort(&v);
  EXPECT_EQ(v, 5001);
  c.get_Qrb4xxIPort(&v);
  EXPECT_EQ(v, 5100);
}

TEST_F(Web4xx, LocationFromTheVideoPage) {
  auto s = sim.settings();
  s.location = "Hall 2";
  sim.SetSettings(s);
  LONG r = 5;
  EXPECT_EQ(c.GetQrx4XXHName(&r), S_OK);
  EXPECT_EQ(r, -1);
  com::Bstr name;
  c.get_m_sQrb4XXHName(name.out());
  EXPECT_EQ(Text(name), "Hall 2");
  com::Bstr other = com::BstrFromUtf8("other");
  EXPECT_EQ(c.put_m_sQrb4XXHName(other.get()), S_OK);  // accepted, changes nothing
  c.get_m_sQrb4XXHName(name.out());
  EXPECT_EQ(Text(name), "Hall 2");

  // Without the form the call still gives -1 and the earlier name stays, unlike the ports, which
  // fall back to defaults.
  sim.SetCannedPage("/web/advanced/adv_video_image.asp", "HTTP/1.0 200 OK\r\n\r\n<p>no form</p>");
  EXPECT_EQ(c.GetQrx4XXHName(&r), S_OK);
  EXPECT_EQ(r, -1);
  c.get_m_sQrb4XXHName(name.out());
  EXPECT_EQ(Text(name), "Hall 2");
}

TEST_F(Web4xx, ThroughTheProxyTheRequestNamesTheCamera) {
  c.conn.ProxyFlag = 1;
  c.conn.ProxyServer.set("127.0.0.1");
  c.conn.ProxyPort = sim.web_port();
  c.conn.m_sHostName.set("127.0.0.9");
  c.conn.RemotePort = 80;
  EXPECT_EQ(Login("admin", "admin"), -1);
  // The comparison stops at Content-type because the rest of the form request is checked in the
  // direct login test.
  EXPECT_EQ(LastRequest().substr(0, LastRequest().find("Content-type")),
            "POST HTTP://127.0.0.9:80/goform/formLogin HTTP/1.1\r\n"
            "Proxy-Connection: Keep-Alive\r\nHost: 127.0.0.9\r\n");
  LONG r = 5;
  c.ProbeCameraQrb4XX(&r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(LastRequest(),
            "GET HTTP://127.0.0.9:80/web/login.asp HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\n"
            "Host: 127.0.0.9\r\n" +
                std::string(kAgent) + "\r\n");
  c.put_FoundIndex(-1);
  EXPECT_EQ(FoundText(&CGif89a3::get_FoundIPAddress), "127.0.0.9");  // the address named, not the proxy's
}

}  // namespace
