// A web host started in-process on 127.0.0.1 (ephemeral port) with one web
// user, for tests that speak HTTP to it.
#pragma once
#include <memory>
#include <string>

#include "serve/app/host_app.h"
#include "serve/config/config.h"
#include "serve/tests/http_client.h"

namespace servetest {

inline constexpr char kWebUser[] = "admin";
inline constexpr char kWebPassword[] = "web-pass-4711";

// The configuration such a host starts from; tests add cameras and settings.
serve::Config TestConfig();

class HostFixture {
 public:
  explicit HostFixture(serve::Config config = TestConfig());
  uint16_t port() const { return port_; }
  serve::HostApp& app() { return *app_; }
  // A session cookie ("tavik_session=...") from logging in through the form.
  std::string LoginCookie();
  Reply Get(const std::string& target, const std::string& cookie);

 private:
  std::unique_ptr<serve::HostApp> app_;
  uint16_t port_ = 0;
};

}  // namespace servetest
