// The web-form requests byte for byte and the readers of the camera's
// answers and pages.
#include "family4xx/web_form.h"

#include <gtest/gtest.h>

#include <string>

namespace family4xx {
namespace {

transport::Target Direct() {
  transport::Target t;
  t.host = "10.0.0.7";
  t.port = 80;
  return t;
}
transport::Target Proxied() {
  transport::Target t = Direct();
  t.use_proxy = true;
  t.proxy_server = "127.0.0.1";
  t.proxy_port = 3128;
  return t;
}

// Compares whole requests, so a changed header order, a lost blank line or a wrong length shows
// up. The expected length 30 covers the body alone; the CR LF after it is sent but not counted.
TEST(Family4xxWebRequest, FormPostBytes) {
  EXPECT_EQ(*BuildFormPost(Direct(), "/goform/formLogin", "f_CookieValue=pw&f_LOGIN=admin"),
            "POST /goform/formLogin HTTP/1.1\r\n"
            "Content-type: application/x-www-form-urlencoded\r\n"
            "User-Agent: Mozilla/4.0(compatible; MSIE 6.0; Windows)\r\n"
            "Content-Length: 30\r\n\r\n"
            "f_CookieValue=pw&f_LOGIN=admin\r\n");
  // Through the proxy the request line carries the absolute address, and the two proxy headers
  // come straight after it, ahead of the form headers.
  EXPECT_EQ(*BuildFormPost(Proxied(), "/goform/Play_Audio_On", "f_CookieValue=x"),
            "POST HTTP://10.0.0.7:80/goform/Play_Audio_On HTTP/1.1\r\n"
            "Proxy-Connection: Keep-Alive\r\nHost: 10.0.0.7\r\n"
            "Content-type: application/x-www-form-urlencoded\r\n"
            "User-Agent: Mozilla/4.0(compatible; MSIE 6.0; Windows)\r\n"
            "Content-Length: 15\r\n\r\nf_CookieValue=x\r\n");
}

TEST(Family4xxWebRequest, PageFetchBytes) {
  EXPECT_EQ(*BuildPageFetch(Direct(), "/web/login.asp"),
            "GET /web/login.asp HTTP/1.0\r\nUser-Agent: Mozilla/4.0(compatible; MSIE 6.0; Windows)\r\n\r\n");
  EXPECT_EQ(
      *BuildPageFetch(Proxied(), "/web/login.asp"),
      "GET HTTP://10.0.0.7:80/web/login.asp HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\nHost: 10.0.0.7\r\n"
      "User-Agent: Mozilla/4.0(compatible; MSIE 6.0; Windows)\r\n\r\n");
}

// Uses the proxy shape because it writes the host twice, in the request line and in the Host
// header; the text from the line break on must appear in neither.
TEST(Family4xxWebRequest, HostNameCannotAddHeadersAndLongRequestsAreRefused) {
  transport::Target t = Proxied();
  t.host = "cam\r\nCookie: x";
  std::string r = *BuildPageFetch(t, "/web/login.asp");
  EXPECT_EQ(r.find("Cookie"), std::string::npos);
  EXPECT_EQ(r.find("Host: cam\r\n"), r.find("Host: "));
  // Everything around a body of three-digit length takes 163 bytes on this path, so 900 gives 1063
  // and is refused, while 800 gives 963 and fits.
  EXPECT_FALSE(BuildFormPost(Direct(), "/goform/formLogin", std::string(900, 'a')).has_value());
  EXPECT_TRUE(BuildFormPost(Direct(), "/goform/formLogin", std::string(800, 'a')).has_value());
}

// Unencoded, "p&f_LOGIN=root" would post a second f_LOGIN. The percent sign is itself encoded, so
// "%41" decodes to what was typed and not to "A".
TEST(Family4xxWebRequest, FormEncodeKeepsValuesInTheirField) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"admin", "admin"},
      {"a-b_c.d~9Z", "a-b_c.d~9Z"},
      {"p&f_LOGIN=root", "p%26f_LOGIN%3Droot"},
      {"a b+c", "a%20b%2Bc"},
      {"x\r\nHost: y", "x%0D%0AHost%3A%20y"},
      {"%41", "%2541"},
      {"\xE9", "%E9"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormEncode(c.in), c.out) << c.in;
}

// The order of the checks decides mixed answers: the 200 page linking to error.asp fails for lack
// of a 302 before error.asp is looked for. The answer ending in a single CR LF has no header end
// and is bad even with its 302.
TEST(Family4xxWebAnswer, FormVerdicts) {
  struct Case {
    const char* answer;
    FormVerdict verdict;
  } cases[] = {
      {"HTTP/1.1 302 Found\r\nLocation: /web/index.asp\r\n\r\n", FormVerdict::kAccepted},
      {"HTTP/1.1 302 Found\r\nLocation: /web/error.asp\r\n\r\n", FormVerdict::kRefused},
      {"HTTP/1.1 200 OK\r\n\r\n<a href=error.asp>", FormVerdict::kBadAnswer},
      {"HTTP/1.1 200 OK\r\nContent-Length: 3021\r\n\r\n", FormVerdict::kAccepted},  // "302" anywhere counts
      {"HTTP/1.1 302 Found\r\nLocation: /web/index.asp\r\n", FormVerdict::kBadAnswer},
      {"", FormVerdict::kBadAnswer},
  };
  for (const auto& c : cases) EXPECT_EQ(JudgeFormAnswer(c.answer), c.verdict) << c.answer;
}

// The 404 check comes before the 200 check, so a page whose body mentions 404 counts as not served
// even under a 200 status.
TEST(Family4xxWebAnswer, PageServedNeeds200AndNo404) {
  struct Case {
    const char* answer;
    bool served;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\n\r\n<html>", true},
      {"HTTP/1.0 404 Not Found\r\n\r\n", false},
      {"HTTP/1.0 200 OK\r\n\r\n<p>error 404</p>", false},
      {"HTTP/1.0 200 OK\r\n", false},
      {"HTTP/1.0 500 Oops\r\n\r\n", false},
      {"HTTP/1.0 302 Found\r\nLocation: /x\r\nContent-Length: 1200\r\n\r\n", true},  // "200" in a number
  };
  for (const auto& c : cases) EXPECT_EQ(PageServed(c.answer), c.served) << c.answer;
}

// Builds one input field; `between` is the filler that sets how far value=" lies from the name.
std::string PortField(const char* name, const std::string& between, const std::string& value) {
  return std::string("<input name=\"") + name + "\"" + between + "value=\"" + value + "\">";
}

TEST(Family4xxPortPage, ReadsTheThreeFieldsAndDefaultsWhatItCannotRead) {
  const std::string all = PortField("f_AV_Control", " type=\"text\" ", "6000") +
                          PortField("f_AV_Stream", " ", " +6001") + PortField("f_IP_VIEWER", " ", "6100");
  auto p = ParsePortPage(all);
  EXPECT_EQ(p.control, 6000);
  EXPECT_EQ(p.stream, 6001);
  EXPECT_EQ(p.viewer, 6100);

  // value=" 40 characters or more after the start of the name text.
  const std::string name = "name=\"f_IP_VIEWER\"";
  // The name text is 18 characters, so 21 spaces put value=" at distance 39, the last one
  // accepted; one more space makes it 40 and the default 5100 applies.
  std::string near = "<input " + name + std::string(39 - name.size(), ' ') + "value=\"7100\">";
  std::string far = "<input " + name + std::string(40 - name.size(), ' ') + "value=\"7100\">";
  EXPECT_EQ(ParsePortPage(near).viewer, 7100);
  EXPECT_EQ(ParsePortPage(far).viewer, 5100);

  // Two outcomes are kept apart: a value that cannot be isolated gives the default 5001, while an
  // isolated one is converted as far as it goes, so "abc" is 0 and eleven nines are held to
  // 2147483647. In the zero-byte case the explicit length 36 keeps the zero in the string; the
  // text then ends after the 6 and has no closing quote.
  struct Case {
    const char* what;
    std::string page;
    int32_t stream;
  } cases[] = {
      {"missing", PortField("f_AV_Control", " ", "6000"), 5001},
      {"no value", "<input name=\"f_AV_Stream\">", 5001},
      {"unterminated", "<input name=\"f_AV_Stream\" value=\"6001", 5001},
      {"128 characters", PortField("f_AV_Stream", " ", std::string(128, '7')), 5001},
      {"digits then text", PortField("f_AV_Stream", " ", "81a"), 81},
      {"negative", PortField("f_AV_Stream", " ", "-3"), -3},
      {"no digits", PortField("f_AV_Stream", " ", "abc"), 0},
      {"beyond 32 bits", PortField("f_AV_Stream", " ", "99999999999"), 2147483647},
      {"cut by a zero byte", std::string("<input name=\"f_AV_Stream\" value=\"6\0", 36) + "1\">", 5001},
  };
  for (const auto& c : cases) {
    // The readers work on text: the member hands them the answer up to its first zero byte.
    std::string_view text(c.page.c_str());
    EXPECT_EQ(ParsePortPage(text).stream, c.stream) << c.what;
  }
}

// The 300 spaces would defeat a port field but not this one. An empty value is still a value,
// distinct from nullopt, and 127 and 128 characters stand on the two sides of the length limit.
TEST(Family4xxVideoPage, LocationValue) {
  struct Case {
    const char* what;
    std::string page;
    std::optional<std::string> location;
  } cases[] = {
      {"plain", "<input name=\"f_WIS_LOCATION\" maxlength=\"40\" value=\"Hall 2\">", "Hall 2"},
      {"value far away", "<input name=\"f_WIS_LOCATION\"" + std::string(300, ' ') + "value=\"Gate\">",
       "Gate"},
      {"empty value", "<input name=\"f_WIS_LOCATION\" value=\"\">", ""},
      {"no field", "<input name=\"f_OTHER\" value=\"x\">", std::nullopt},
      {"no value", "<input name=\"f_WIS_LOCATION\">", std::nullopt},
      {"unterminated", "<input name=\"f_WIS_LOCATION\" value=\"Hall", std::nullopt},
      {"127 characters", "<input name=\"f_WIS_LOCATION\" value=\"" + std::string(127, 'L') + "\">",
       std::string(127, 'L')},
      {"128 characters", "<input name=\"f_WIS_LOCATION\" value=\"" + std::string(128, 'L') + "\">",
       std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseLocation(c.page), c.location) << c.what;
}

}  // namespace
}  // namespace family4xx

namespace family4xx {
namespace {

// Pages cut anywhere and filled with the texts the readers look for, in
// random order: the readers never fail or read past the text.
TEST(Family4xxPortPage, RandomPagesStayInBounds) {
  const std::string pieces[] = {"name=\"f_AV_Control\"",
                                "name=\"f_AV_Stream\"",
                                "name=\"f_IP_VIEWER\"",
                                "name=\"f_WIS_LOCATION\"",
                                "value=\"",
                                "\"",
                                "12",
                                " ",
                                "302",
                                "error.asp",
                                "\r\n\r\n",
                                "404",
                                "200",
                                std::string(60, 'v')};
  // A fixed start value makes each run try the same 3000 pages, so a failure can be repeated. The
  // unsigned arithmetic wraps at 32 bits by definition.
  uint32_t x = 777;
  auto next = [&x] { return x = x * 1103515245u + 12345u; };
  for (int round = 0; round < 3000; ++round) {
    std::string page;
    // Takes zero to eleven pieces. The shift drops the lowest bits, which repeat in short cycles
    // in a generator of this kind.
    for (int n = next() % 12; n > 0; --n) page += pieces[(next() >> 8) % std::size(pieces)];
    // The new length is at most the old one, so this can cut inside a name or a quoted value but
    // never pads.
    page.resize(next() % (page.size() + 1));
    Ports4xx p = ParsePortPage(page);
    (void)p;
    auto location = ParseLocation(page);
    if (location) {
      EXPECT_LT(location->size(), 128u);
    }
    // The verdicts are ignored, as random text has no expected one; the calls only have to return.
    JudgeFormAnswer(page);
    PageServed(page);
  }
}

}  // namespace
}  // namespace family4xx
