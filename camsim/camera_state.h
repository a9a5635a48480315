// camsim::CameraState: everything one simulated camera holds, shared by its
// HTTP, TCP and datagram front ends.
//
// Thread safety: every member takes the state's mutex and copies out; callers
// on any thread may use one state at the same time. No member blocks beyond
// the mutex, none talks to the network.
//
// Source of truth: the 8192-byte configuration block. Name, location,
// addresses, users and image settings live in it, so a written block shows at
// once in the device record, the user table and the authorization checks.
// What the block does not hold (MAC, model, versions, up-time, clock, I/O,
// TCP-mode settings) lives beside it.
//
// API summary
//   CameraState st;                         // factory defaults (Options{})
//   CameraState st(opts);                   // opts.identity, opts.users ...
//   st.DeviceRecord()                       // 226 bytes, as /DevInfo.CGI serves it
//   st.ConfigBlock() / st.ApplyConfigBlock(bytes)       // 8192 bytes, checksum checked
//   st.OldConfigBlock() / st.ApplyOldConfigBlock(bytes) // 1856 bytes, TCPMode 2 cameras
//   st.Users() / st.SetUsers(...) / st.CheckUser(name, pw) / st.CheckBasic(b64)
//   st.Now() / st.SetClock(dt)              // camera clock, runs with the host clock
//   st.Io() / st.SetIo(io) / st.SetOutput(n, v) / st.SetInputs(a, b)
//   st.Image() / st.SetImage(img)           // the seven picture settings
//   st.SetNetwork(ip, mask, gw)             // set-address datagram
//   st.Reset() / st.FactoryReset() / st.ResetGeneration()
//   st.Tcp() / st.SetTcp(t)                 // TCP-mode greeting and refusal settings
//   st.NewChallenge() / st.CheckLoginResponse(resp)     // challenge login
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "camsim/block_layout.h"
#include "camsim/login_response.h"

namespace camsim {

using Mac = std::array<uint8_t, 6>;
using Ipv4 = std::array<uint8_t, 4>;  // dotted order: 127.0.0.1 is {127, 0, 0, 1}

// What the camera says about itself. Name, location and the three addresses
// are the factory values written into the block; the rest is fixed hardware.
struct Identity {
  Mac mac{0x00, 0x50, 0xC2, 0x01, 0x02, 0x03};
  Ipv4 ip{127, 0, 0, 1};
  Ipv4 mask{255, 0, 0, 0};
  Ipv4 gateway{127, 0, 0, 1};
  std::string model = "CS-SIM";
  std::string name = "camsim";
  std::string location = "loopback";
  // Version fields as the record carries them: b0 unused, b1 letter, b2
  // minor, b3 major. {0,'a',19,1} reads "1.19a"; hardware is three letters.
  std::array<uint8_t, 4> hw_version{0, 'A', '0', '1'};
  std::array<uint8_t, 4> rom_version{0, 'a', 2, 1};
  std::array<uint8_t, 4> fw_version{0, 'b', 20, 1};
  int16_t status = 0;
  uint16_t protocol = 0x0003;
};

struct User {
  std::string name;      // at most 12 bytes are stored
  std::string password;  // at most 8 bytes are stored
  uint16_t privilege = 1;
  bool operator==(const User&) const = default;
};

// Civil time on the camera's clock. date = day of month; weekday 0 = Sunday
// (the TCP record's "Day" field; set calls ignore it).
struct DateTime {
  int year = 2004, month = 1, date = 1, hour = 0, minute = 0, second = 0;
  int weekday = 0;
};

struct IoState {
  int in1 = 0, in2 = 0;    // digital inputs (TCP record only)
  int out1 = 0, out2 = 0;  // digital outputs
  int upload = 0;          // image-upload alarm switch
  int email = 0;           // image-e-mail alarm switch
  bool operator==(const IoState&) const = default;
};

// The seven picture settings, stored in the block at 414..426.
struct ImageSettings {
  int16_t resolution = 1, compression = 2, frame_rate = 0, brightness = 64, contrast = 64, hue = 64,
          light_freq = 0;
  bool operator==(const ImageSettings&) const = default;
};

// How the camera greets and answers on its TCP-mode connections.
struct TcpSettings {
  enum class Greeting {
    kOpen,       // "0200" + 126 bytes: access granted
    kChallenge,  // "0301" + 126 (first 80 the challenge); accepts "0001"+answer or "0003"+key
    kSkip,       // "0501" + 30 bytes, then commands
    kRefuse,     // sends the refusal code and closes
  };
  Greeting greeting = Greeting::kOpen;
  std::string open_code = "0200";    // "0200", "0201" or "0202"
  std::string refuse_code = "0400";  // code sent when an answer or key is refused
  uint16_t frame_rate = 0;           // payload bytes 124-125 of the 126-byte greetings
  bool refuse_outputs = false;       // "0002" answered with "0502"
  int selector_bit = kLoginSelectorBit;
};

class CameraState {
 public:
  struct Options {
    Identity identity;
    // Factory user table; record 0 also gives SysAdminID / SysAdminPassword.
    std::vector<User> users{{"admin", "admin", 1}};
    DateTime clock{};        // used when set_clock is true
    bool set_clock = false;  // false: the camera clock starts at the host's UTC time
    ImageSettings image;
    TcpSettings tcp;
    // false: every request passes without credentials (cameras without
    // authentication); the TCP challenge still runs when configured.
    bool require_auth = true;
  };

  CameraState();
  explicit CameraState(Options options);
  CameraState(const CameraState&) = delete;
  CameraState& operator=(const CameraState&) = delete;

  // --- identity and device record ---
  Identity GetIdentity() const;  // name/location/addresses as the block holds them now
  std::array<uint8_t, devrec::kSize> DeviceRecord() const;
  Mac GetMac() const;
  void SetNetwork(const Ipv4& ip, const Ipv4& mask, const Ipv4& gateway);
  uint32_t UpTimeSeconds() const;  // since construction or the last Reset()

  // --- users and authorization ---
  std::vector<User> Users() const;                // non-empty records of the block, in order
  void SetUsers(const std::vector<User>& users);  // at most 64; rewrites the table
  bool RequiresAuth() const;
  void SetRequiresAuth(bool on);
  // The user whose name and password match (name cut at 12, password at 8).
  std::optional<User> CheckUser(std::string_view name, std::string_view password) const;
  // The value after "Authorization: Basic ": Base64 of "name:password".
  std::optional<User> CheckBasic(std::string_view base64) const;
  // A "0003" key: the Base64 credential text of a user, compared as text.
  bool CheckKey(std::string_view key) const;

  // --- configuration block ---
  // The block with its checksum in bytes 0-1 (checksum + Sum16(2..8191) = 0x55AA).
  std::vector<uint8_t> ConfigBlock() const;
  static bool BlockChecksumHolds(std::span<const uint8_t> block);
  static void SealBlock(std::span<uint8_t> block);  // writes the checksum
  // Takes a written block: false (nothing changed) unless it is 8192 bytes
  // and its checksum holds, or check_checksum is false.
  bool ApplyConfigBlock(std::span<const uint8_t> block, bool check_checksum = true);
  // The older block built from the current fields (the bytes it does not map
  // are kept as last written). Apply copies the shared fields in; false
  // unless it is 1856 bytes long.
  std::vector<uint8_t> OldConfigBlock() const;
  bool ApplyOldConfigBlock(std::span<const uint8_t> block);

  // --- picture settings ---
  ImageSettings Image() const;
  void SetImage(const ImageSettings& image);

  // --- clock ---
  DateTime Now() const;
  void SetClock(const DateTime& dt);  // weekday ignored; out-of-range fields normalise

  // --- inputs, outputs, alarm switches ---
  IoState Io() const;
  void SetIo(const IoState& io);
  bool SetOutput(int output, int value);  // output 1 or 2; false for another number
  void SetInputs(int in1, int in2);

  // --- device commands ---
  // Restart: up-time starts again and ResetGeneration() advances; the servers
  // drop the connections they opened before.
  void Reset();
  // Factory settings: block, users, image settings, I/O and clock as the
  // Options gave them, then Reset().
  void FactoryReset();
  uint64_t ResetGeneration() const { return reset_generation_.load(); }
  uint64_t FactoryResetCount() const { return factory_resets_.load(); }

  // --- TCP mode ---
  TcpSettings Tcp() const;
  void SetTcp(const TcpSettings& tcp);
  // A fresh 80-byte challenge, remembered for CheckLoginResponse.
  Challenge NewChallenge();
  Challenge LastChallenge() const;
  // The user whose login response to the last challenge equals `response`.
  std::optional<User> CheckLoginResponse(std::span<const uint8_t> response) const;

 private:
  void BuildFactoryBlockLocked();
  std::vector<User> UsersLocked() const;
  void WriteUsersLocked(const std::vector<User>& users);

  const Options options_;
  mutable std::mutex mu_;
  std::vector<uint8_t> block_;      // 8192 bytes, checksum kept current
  std::vector<uint8_t> old_block_;  // 1856 bytes, unmapped bytes as last written
  Identity identity_;
  bool require_auth_;
  std::chrono::seconds clock_offset_{0};
  std::chrono::steady_clock::time_point boot_;
  IoState io_;
  TcpSettings tcp_;
  Challenge challenge_{};
  uint64_t challenge_seed_;
  std::atomic<uint64_t> reset_generation_{0};
  std::atomic<uint64_t> factory_resets_{0};
};

}  // namespace camsim
