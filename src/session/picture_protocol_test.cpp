/*
 * Runs the picture protocol against a scripted camera, with no socket or real waiting. FakeLink
 * queues the camera's segments, hands them out through the two receive calls and collects what the
 * code under test sends. The greeting and fetch tests are mostly tables: each row gets a fresh
 * link, so no unread bytes leak from one row to the next. Payload, Length and XorResponder build
 * inputs whose expected results can be worked out by hand.
 */
#include "session/picture_protocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace session::picture_protocol {
namespace {

// The camera's side as a script: what it will send (in segments), and
// everything the control sent.
class FakeLink : public PictureLink {
 public:
  void Camera(std::string segment) { segments_.push_back(std::move(segment)); }
  void ClearReceive() override { ++clears; }
  bool Send(std::span<const uint8_t> b) override {
    sent.append(reinterpret_cast<const char*>(b.data()), b.size());
    return send_ok;
  }
  // Joins segments until `out` is full, as the interface asks. An exhausted script returns a short
  // count at once, which stands for both a time-out and a hang-up.
  size_t ReceiveExact(std::span<uint8_t> out, int) override {
    size_t got = 0;
    while (got < out.size() && !segments_.empty()) got += Take(out.subspan(got));
    return got;
  }
  // Delivers from one segment only, so a length split by the script really comes back short. With
  // nothing queued, fail_once chooses between an error and a time-out.
  int ReceiveOnce(std::span<uint8_t> out, int) override {
    if (segments_.empty()) return fail_once ? -1 : 0;
    return int(Take(out));
  }
  std::string sent;
  int clears = 0;
  bool send_ok = true, fail_once = false;

 private:
  // Needs a non-empty queue. What does not fit in `out` stays at the front for the next read, so
  // one segment may hold a code and its payload.
  size_t Take(std::span<uint8_t> out) {
    std::string& s = segments_.front();
    size_t n = std::min(out.size(), s.size());
    std::memcpy(out.data(), s.data(), n);
    s.erase(0, n);
    // Drained segments are dropped so that an empty queue means the camera has nothing more to
    // say.
    if (s.empty()) segments_.pop_front();
    return n;
  }
  std::deque<std::string> segments_;
};

// Counting bytes make a shifted or misplaced read visible. The rate goes in only at full size, low
// byte first: 0x0109 is stored as 9, then 1.
std::string Payload(size_t n, uint16_t rate = 0) {
  std::string p(n, '\0');
  for (size_t i = 0; i < n; ++i) p[i] = char(i + 1);
  if (n == kPayloadSize) p[kRateOffset] = char(rate & 0xFF), p[kRateOffset + 1] = char(rate >> 8);
  return p;
}

// XOR undoes itself, so a test can recover the credential block from the bytes sent.
void XorResponder(uint8_t out[20], const uint8_t cred[20], const uint8_t challenge[80]) {
  for (int i = 0; i < 20; ++i) out[i] = cred[i] ^ challenge[i];
}

TEST(PictureProtocol, PacingFromTheCamerasFrameRate) {
  struct {
    uint16_t rate;
    uint32_t delay;
  } cases[] = {{0, 0}, {9, 100}, {1, 500}, {29, 33}, {1000, 0}, {65535, 0}};
  for (auto c : cases) EXPECT_EQ(PacingDelayMs(c.rate), c.delay) << c.rate;
  // The two bytes differ, so reading them in the wrong order would give 0x0901.
  std::string p = Payload(kPayloadSize, 0x0109);
  EXPECT_EQ(CameraRate(std::span<const uint8_t, kPayloadSize>(reinterpret_cast<const uint8_t*>(p.data()),
                                                              kPayloadSize)),
            0x0109);
}

TEST(PictureProtocol, GreetingVariants) {
  struct Case {
    const char* name;
    std::vector<std::string> camera;
    int32_t auth_type;
    bool ok;
    std::string sent_prefix;
    uint16_t rate;
    GreetingState::End end = GreetingState::End::kGranted;  // how the greeting ended, for the cause
  };
  using End = GreetingState::End;
  // Rate 3 differs from the 4 preset below and from the rates of the accepting payloads, so a
  // value taken from the wrong payload shows up.
  std::string challenge = Payload(kPayloadSize, 3);
  std::string split = Payload(kPayloadSize, 0x0305);
  Case cases[] = {
      {"granted", {"0201", Payload(kPayloadSize, 9)}, 0, true, "", 9},
      {"granted in pieces", {"02", "00", split.substr(0, 60), split.substr(60)}, 0, true, "", 0x0305},
      {"passed over keeps the old rate", {"0501", Payload(kShortPayloadSize)}, 0, true, "", 4},
      {"refused code", {"0999", Payload(kPayloadSize)}, 0, false, "", 4, End::kUnknownCode},
      {"short payload", {"0200", Payload(20)}, 0, false, "", 4, End::kShortRead},
      {"challenge answered", {"0301", challenge, "0202", Payload(kPayloadSize, 15)}, 0, true, "0001", 15},
      {"challenge refused", {"0301", challenge, "0302"}, 0, false, "0001", 3, End::kRefused},
      {"hung up on the answer", {"0301", challenge}, 0, false, "0001", 3, End::kRefused},
      {"key answered", {"0301", challenge, "0200", Payload(kPayloadSize, 2)}, 1, true, "0003", 2},
      {"other auth type goes on at once", {"0301", challenge}, 7, true, "", 4},
  };
  for (const auto& c : cases) {
    FakeLink link;
    for (const auto& s : c.camera) link.Camera(s);
    GreetingState state;
    // Rows that never read a full payload, such as "0501" and auth type 7, must still report this
    // 4.
    state.payload[kRateOffset] = 4;  // left from an earlier greeting
    GreetingInput in{c.auth_type, "administrator1", "password9", "a2V5", 1, XorResponder};
    EXPECT_EQ(RunGreeting(link, in, state), c.ok) << c.name;
    // On an empty string substr(0, 4) is valid and gives "", which is how rows without an answer
    // check that nothing was sent.
    EXPECT_EQ(link.sent.substr(0, 4), c.sent_prefix) << c.name;
    EXPECT_EQ(state.end, c.end) << c.name;
    // The rate matters only after success; a refused challenge has already overwritten the payload
    // with its own.
    if (c.ok) {
      EXPECT_EQ(CameraRate(state.payload), c.rate) << c.name;
    }
  }
}

TEST(PictureProtocol, AnswersCarryTheCredentialAndKey) {
  std::string challenge = Payload(kPayloadSize);
  FakeLink link;
  link.Camera("0301");
  link.Camera(challenge);
  // Code and payload share one segment here, so the code read must leave the rest for the payload
  // read.
  link.Camera("0200" + Payload(kPayloadSize));
  GreetingState state;
  ASSERT_TRUE(RunGreeting(link, {0, "administrator1", "password9", "", 1, XorResponder}, state));
  // 4 bytes of code plus the 20-byte response.
  ASSERT_EQ(link.sent.size(), 24u);
  // The block is 12 bytes of user, 8 of password; the fake answer XORs it
  // with the challenge, so XOR again to read it back.
  std::string block;
  for (int i = 0; i < 20; ++i) block += char(link.sent[4 + i] ^ challenge[i]);
  // Both inputs are longer than their fields: 14 characters are cut to 12, and 9 to 8.
  EXPECT_EQ(block, std::string("administrator1").substr(0, 12) + "password");

  FakeLink key;
  key.Camera("0301");
  key.Camera(challenge);
  key.Camera("0200" + Payload(kPayloadSize));
  ASSERT_TRUE(RunGreeting(key, {1, "", "", "dXNlcjpwYXNz", 1, XorResponder}, state));
  // 4 bytes of code plus the 260-byte field. The 12-character key ends at offset 16, leaving 248
  // zeros.
  ASSERT_EQ(key.sent.size(), 264u);
  EXPECT_EQ(key.sent.substr(0, 16), "0003dXNlcjpwYXNz");
  EXPECT_EQ(key.sent.substr(16), std::string(248, '\0'));
}

// Each cast keeps the low 8 bits, giving least significant byte first: 65537 becomes 01 00 01 00.
// The brace list keeps zero bytes that a C string would end at.
std::string Length(uint32_t n) { return std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)}; }

TEST(PictureProtocol, FetchReadsOnePicturePerRequest) {
  // Exactly the protocol's maximum, so the 65536 row fills the buffer to its last byte.
  std::vector<uint8_t> buf(kMaxPictureLength);
  struct Case {
    const char* name;
    std::vector<std::string> camera;
    Fetch::Kind kind;
    size_t length;
  } cases[] = {
      {"small", {Length(5), "abcde"}, Fetch::kPicture, 5},
      {"largest", {Length(65536), std::string(65536, 'x')}, Fetch::kPicture, 65536},
      {"too long", {Length(65537), std::string(100, 'x')}, Fetch::kReconnect, 0},
      {"zero length", {Length(0)}, Fetch::kNone, 0},
      {"nothing within the time-out", {}, Fetch::kNone, 0},
      {"length in two segments", {"\x03", std::string("\0\0\0", 3), "xyz"}, Fetch::kPicture, 3},
      {"picture cut short", {Length(10), "abc"}, Fetch::kReconnect, 0},
  };
  for (const auto& c : cases) {
    FakeLink link;
    for (const auto& s : c.camera) link.Camera(s);
    Fetch f = FetchPicture(link, buf, 1);
    EXPECT_EQ(f.kind, c.kind) << c.name;
    if (c.kind == Fetch::kPicture) EXPECT_EQ(f.length, c.length) << c.name;
    EXPECT_EQ(link.sent, "0110") << c.name;
    // Exactly one clear and one request per call, whatever the outcome.
    EXPECT_EQ(link.clears, 1) << c.name;
  }
  FakeLink broken;
  // The script is empty, so only this flag separates the expected reconnect from the kNone of a
  // time-out.
  broken.fail_once = true;
  EXPECT_EQ(FetchPicture(broken, buf, 1).kind, Fetch::kReconnect);
  FakeLink unsent;
  // If the failed send were ignored, the empty script would read as a time-out and give kNone.
  unsent.send_ok = false;
  EXPECT_EQ(FetchPicture(unsent, buf, 1).kind, Fetch::kReconnect);
}

}  // namespace
}  // namespace session::picture_protocol
