/*
 * Gives tests a running web host and a way into it. TestConfig supplies one user and a loopback
 * address, the constructor starts the host, and a cookie from LoginCookie goes into Get.
 */
#include "serve/tests/host_fixture.h"

#include "serve/auth/password_hash.h"

namespace servetest {

serve::Config TestConfig() {
  // Static, so the password is hashed once per test process.
  static const std::string hash = serve::auth::HashPassword(kWebPassword);
  serve::Config c;
  c.file = "test.toml";
  // Port 0 lets the system choose; the constructor reads the real port after Start.
  c.server.listen = "127.0.0.1:0";
  c.server.users.push_back({kWebUser, hash});
  return c;
}

HostFixture::HostFixture(serve::Config config) : app_(std::make_unique<serve::HostApp>(std::move(config))) {
  app_->Start();
  port_ = app_->endpoint().port();
}

std::string HostFixture::LoginCookie() {
  Reply r = Fetch(port_, "POST", "/api/login", {{"Content-Type", "application/json"}},
                  std::string("{\"user\": \"") + kWebUser + "\", \"password\": \"" + kWebPassword + "\"}");
  std::string c = r.header("set-cookie");
  // Keeps "name=value" and drops the attributes after the first semicolon.
  return c.substr(0, c.find(';'));
}

Reply HostFixture::Get(const std::string& target, const std::string& cookie) {
  return Fetch(port_, "GET", target, {{"Cookie", cookie}});
}

}  // namespace servetest
