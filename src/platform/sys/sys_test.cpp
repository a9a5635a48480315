#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/sys/clock.h"
#include "platform/sys/proxy_settings.h"

TEST(ProxySettings, EnvironmentConvention) {
  struct Case { const char* lower; const char* upper; int enable; const char* server; };
  const Case cases[] = {
      {nullptr, nullptr, 0, ""},
      {"http://127.0.0.1:3128/", nullptr, 1, "127.0.0.1:3128"},
      {nullptr, "proxy.local:8080", 1, "proxy.local:8080"},
      {"http://user:secret@127.0.0.1:3128", nullptr, 1, "127.0.0.1:3128"},
      {"", "127.0.0.2:1", 1, "127.0.0.2:1"},
  };
  for (const Case& c : cases) {
    c.lower ? setenv("http_proxy", c.lower, 1) : unsetenv("http_proxy");
    c.upper ? setenv("HTTP_PROXY", c.upper, 1) : unsetenv("HTTP_PROXY");
    sys::ProxySettings s = sys::ReadProxySettings();
    EXPECT_EQ(s.enable, c.enable) << (c.lower ? c.lower : "-");
    EXPECT_EQ(s.server, c.server);
  }
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
}

TEST(Clock, TicksMove) {
  uint32_t t0 = sys::GetTickCount();
  sys::Sleep(20);
  EXPECT_GE(uint32_t(sys::GetTickCount() - t0), 19u);
}
