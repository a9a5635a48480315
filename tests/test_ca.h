// testca::TestCa: a certificate authority made for one test with the openssl
// command line, in a temporary directory: its certificate, a server
// certificate it signed for 127.0.0.1 and localhost, one it signed for
// another name, and a self-signed one it did not sign. Removed with the
// object.
#pragma once
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace testca {

namespace fs = std::filesystem;

class TestCa {
 public:
  TestCa() {
    char tmpl[] = "/tmp/tavik_ca_XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
    Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=tavik-test-ca -keyout ca.key -out "
        "ca.pem");
    Signed("server", "subjectAltName=IP:127.0.0.1,DNS:localhost");
    Signed("other", "subjectAltName=DNS:other.example");
    Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
        "subjectAltName=IP:127.0.0.1 "
        "-keyout rogue.key -out rogue.pem");
  }
  ~TestCa() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  std::string ca() const { return (dir_ / "ca.pem").string(); }
  // "server", "other" or "rogue": the certificate and its key.
  std::string cert(const std::string& who) const { return (dir_ / (who + ".pem")).string(); }
  std::string key(const std::string& who) const { return (dir_ / (who + ".key")).string(); }

 private:
  void Run(const std::string& cmd) const {
    std::string full = "cd '" + dir_.string() + "' && " + cmd + " >/dev/null 2>&1";
    if (std::system(full.c_str()) != 0) throw std::runtime_error("openssl failed: " + cmd);
  }
  void Signed(const std::string& who, const std::string& san) const {
    Run("openssl req -newkey rsa:2048 -nodes -subj /CN=" + who + " -keyout " + who + ".key -out " + who +
        ".csr");
    Run("printf '" + san + "\\n' > " + who + ".ext && openssl x509 -req -in " + who +
        ".csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile " + who + ".ext -out " + who +
        ".pem");
  }
  fs::path dir_;
};

}  // namespace testca
