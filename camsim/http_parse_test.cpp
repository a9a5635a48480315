// The camera's request parsers, fed the forms viewers send.
#include "camsim/http_parse.h"

#include <gtest/gtest.h>

namespace camsim {
namespace {

// Both spellings of the proxy scheme, with a port and without, must lead to the same path as a
// plain target; a bare host means "/".
TEST(HttpParseTest, RequestHeadForms) {
  struct Case {
    const char* head;
    const char* path;
    const char* query;
  } cases[] = {
      {"GET /IOCONTROL.CGI?CGIQUaere=Datetime HTTP/1.0", "/IOCONTROL.CGI", "CGIQUaere=Datetime"},
      {"POST HTTP://10.0.0.1:8481/IOCONTROL.CGI?CGIQUaere=Reset HTTP/1.0\r\nProxy-Connection: Keep-Alive",
       "/IOCONTROL.CGI", "CGIQUaere=Reset"},
      {"GET http://cam:80/VIDEO.CGI HTTP/1.0", "/VIDEO.CGI", ""},
      {"GET HTTP://cam HTTP/1.0", "/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    auto h = ParseRequestHead(c.head);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->path, c.path);
    EXPECT_EQ(h->query, c.query);
  }
  // "GET" has no blank at all and "GET /x" has only one, so the version part is missing in both.
  EXPECT_FALSE(ParseRequestHead("GET"));
  EXPECT_FALSE(ParseRequestHead("GET /x"));
  // The last header has no CRLF behind it and two blanks before its number, and both header names
  // are looked up in lower case.
  auto h = ParseRequestHead(
      "POST /CONFIG.CGI HTTP/1.0\r\nUser-Agent: admin\r\nAuthorization: Basic \r\n"
      "content-length:  8192");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->content_length, 8192u);
  EXPECT_EQ(h->Header("authorization"), "Basic");
  // A length that is no number does not make the request itself invalid.
  EXPECT_FALSE(ParseRequestHead("POST / HTTP/1.0\r\nContent-Length: x")->content_length);
}

TEST(HttpParseTest, FormBodies) {
  auto f = ParseForm("Date_manual=2004-1-2&Time_manual=3:4:5 \r\n\r\n");
  EXPECT_EQ(f["Date_manual"], "2004-1-2");
  EXPECT_EQ(f["Time_manual"], "3:4:5");
  auto g = ParseForm("Trigger1=1&&flag&Trigger2=");
  EXPECT_EQ(g["Trigger1"], "1");
  // count() is used because g["flag"] would insert the key and so hide its absence.
  EXPECT_TRUE(g.count("flag"));
  EXPECT_EQ(g["Trigger2"], "");
  EXPECT_EQ(ParseInt(" -12x"), -12);
  EXPECT_FALSE(ParseInt("x1"));
}

}  // namespace
}  // namespace camsim
