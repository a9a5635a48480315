// The greeting that opens a TCP-mode camera's real-time connection, with
// each kind of authentication, over camera bytes cut into segments the
// fuzzer chooses; greetings follow one another on what the camera sent, as
// reconnections do. What the viewer sends must be the protocol's answer to
// what the camera asked, once at most per greeting, and a grant must have
// been earned.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>
#include <vector>

#include "byte_link.h"
#include "camera/tcp_greeting.h"
#include "check.h"
#include "codec/login_response.h"
#include "splits.h"

namespace {

using End = camera::GreetingOutcome::End;

bool Granting(std::string_view code) { return code == "0200" || code == "0201" || code == "0202"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  camera::GreetingInput g;
  g.auth_type = in.ConsumeIntegralInRange<int32_t>(0, 2);
  g.user = "admin";
  g.password = "s3cret";
  g.key = std::string(in.ConsumeIntegralInRange<size_t>(0, 300), 'k');
  g.wait_s = 1;
  const std::vector<size_t> segments = fuzz::ConsumeSplits(in, 4, 300);
  fuzz::TcpByteLink link(in.ConsumeRemainingBytesAsString(), segments);
  for (int round = 0; round < 8 && !link.drained(); ++round) {
    const size_t from = link.read(), sent_before = link.sent().size();
    const camera::GreetingOutcome o = camera::Greet(link, g);
    const std::string_view camera = std::string_view(link.camera()).substr(from, link.read() - from);
    const std::string_view code = camera.substr(0, 4);
    const size_t sends = link.sent().size() - sent_before;
    FUZZ_CHECK(sends <= 1);
    if (sends == 1) {
      // Only a challenge is answered, and only by the protocol's answer.
      FUZZ_CHECK(code == "0301");
      const std::string& s = link.sent().back();
      if (g.auth_type == 0) {
        camera::LoginChallenge challenge;
        FUZZ_CHECK(camera.size() >= 4 + challenge.size());
        std::memcpy(challenge.data(), camera.data() + 4, challenge.size());
        const auto answer =
            camera::ComputeLoginResponse(camera::MakeCredentialBlock(g.user, g.password), challenge);
        FUZZ_CHECK(s.size() == 24 && s.compare(0, 4, "0001") == 0 &&
                   std::memcmp(s.data() + 4, answer.data(), answer.size()) == 0);
      } else {
        FUZZ_CHECK(g.auth_type == 1);
        std::string key = g.key.substr(0, camera::kKeyField - 1);
        key.resize(camera::kKeyField, '\0');
        FUZZ_CHECK(s == "0003" + key);
      }
    }
    FUZZ_CHECK(o.keep_open == (sends == 1 && g.auth_type == 0));
    if (o.end == End::kGranted) {
      // Granted at once, passed over, let through without authentication,
      // or granted after the answer.
      FUZZ_CHECK(Granting(code) || code == "0501" || (code == "0301" && (g.auth_type == 2 || sends == 1)));
    }
    if (o.end == End::kUnknownCode) FUZZ_CHECK(o.code == code && !Granting(code) && code != "0301");
    // After an answer, the camera's reply decides: it follows the challenge
    // and its payload (130 bytes).
    const std::string_view reply = camera.size() >= 134 ? camera.substr(130, 4) : std::string_view();
    if (o.end == End::kGranted && sends == 1) FUZZ_CHECK(Granting(reply));
    if (o.end == End::kRefused) FUZZ_CHECK(sends == 1 && reply.size() == 4 && !Granting(reply));
  }
  return 0;
}
