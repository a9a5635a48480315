// The greeting that opens a TCP camera's picture connection, with each kind
// of authentication, over camera bytes cut into segments the fuzzer chooses.
// Greetings follow one another as reconnections do, on one kept state. What
// the viewer sends must be one of the protocol's answers, and the pacing the
// camera asks for stays within a second.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>
#include <vector>

#include "byte_link.h"
#include "check.h"
#include "codec/login_response.h"
#include "session/picture_protocol.h"
#include "splits.h"

namespace {

namespace pp = session::picture_protocol;

void Respond(uint8_t out[20], const uint8_t credential[20], const uint8_t challenge[80]) {
  camera::CredentialBlock block;
  camera::LoginChallenge c;
  std::memcpy(block.data(), credential, block.size());
  std::memcpy(c.data(), challenge, c.size());
  const auto answer = camera::ComputeLoginResponse(block, c);
  std::memcpy(out, answer.data(), answer.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  pp::GreetingInput g;
  g.auth_type = in.ConsumeIntegralInRange<int32_t>(0, 2);
  g.user = in.ConsumeRandomLengthString(16);
  g.password = in.ConsumeRandomLengthString(16);
  g.key = in.ConsumeRandomLengthString(300);
  g.timeout_s = 1;
  g.respond = Respond;
  const std::vector<size_t> segments = fuzz::ConsumeSplits(in, 4, 300);
  fuzz::ByteLink link(in.ConsumeRemainingBytesAsString(), segments);
  pp::GreetingState state;
  for (int round = 0; round < 8 && !link.drained(); ++round) {
    const size_t sent_before = link.sent().size();
    if (pp::RunGreeting(link, g, state)) {
      FUZZ_CHECK(state.end == pp::GreetingState::End::kGranted);
      FUZZ_CHECK(pp::PacingDelayMs(pp::CameraRate(state.payload)) <= 1000);
    }
    for (size_t i = sent_before; i < link.sent().size(); ++i) {
      const std::string& s = link.sent()[i];
      const bool challenge_answer =
          s.size() == 4 + pp::kCredentialBlockSize && s.rfind(pp::kChallengeAnswer, 0) == 0;
      const bool key_answer = s.size() == 4 + pp::kKeyFieldSize && s.rfind(pp::kKeyAnswer, 0) == 0;
      FUZZ_CHECK(challenge_answer || key_answer);
    }
  }
  return 0;
}
