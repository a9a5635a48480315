/*
 * Keeps the settings of one simulated camera and converts them between fields, the 8192-byte
 * configuration block and the 1856-byte older block. Name, location, addresses, users and picture
 * settings are decoded from block_ on reading; writers change block_ and seal it before releasing
 * the mutex, so its checksum holds whenever the mutex is free. Members ending in Locked expect mu_
 * to be held. Members that lock it must not be called under it, as std::mutex is not recursive.
 * The constructor and a factory reset both rebuild the settings from options_.
 */
#include "camsim/camera_state.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>

#include "camsim/base64.h"
#include "camsim/bytes.h"

namespace camsim {
namespace {

std::string Dotted(const uint8_t* p) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", p[0], p[1], p[2], p[3]);
  return buf;
}

// Dotted text to four bytes; parts missing or above 255 leave those bytes.
void ParseDotted(std::string_view text, uint8_t* out) {
  size_t pos = 0;
  for (int i = 0; i < 4 && pos <= text.size(); ++i) {
    size_t end = text.find('.', pos);
    std::string_view part = text.substr(pos, end == std::string_view::npos ? text.size() - pos : end - pos);
    unsigned v = 0;
    size_t k = 0;
    while (k < part.size() && part[k] >= '0' && part[k] <= '9' && v <= 255) v = v * 10 + (part[k++] - '0');
    if (k == 0 || v > 255) return;
    out[i] = static_cast<uint8_t>(v);
    if (end == std::string_view::npos) return;
    pos = end + 1;
  }
}

// Whole seconds since the Unix epoch, the same scale timegm gives, so the two can be subtracted to
// form clock_offset_.
int64_t HostNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

CameraState::CameraState() : CameraState(Options{}) {}

CameraState::CameraState(Options options)
    : options_(std::move(options)), challenge_seed_(std::random_device{}()) {
  std::lock_guard lock(mu_);
  BuildFactoryBlockLocked();
}

// Puts the settings back to options_ for the constructor and FactoryReset; the mutex must be held.
// The challenge, its seed and the two reset counters are left alone, so the generation number does
// not go backwards.
void CameraState::BuildFactoryBlockLocked() {
  const Identity& id = options_.identity;
  identity_ = id;
  require_auth_ = options_.require_auth;
  tcp_ = options_.tcp;
  io_ = IoState{};
  boot_ = std::chrono::steady_clock::now();
  clock_offset_ = std::chrono::seconds(0);

  block_.assign(block::kSize, 0);
  uint8_t* b = block_.data();
  PutLe16(b + block::kVersion, 0x0101);
  PutText(b + block::kSignature, 36, "CAMSIM CONFIG");
  PutLe32(b + block::kDeviceType, 1);
  PutText(b + block::kSysName, 32, id.name);
  PutText(b + block::kSysLocation, 64, id.location);
  PutLe16(b + block::kSysIpAssignment, 0);
  std::copy(id.ip.begin(), id.ip.end(), b + block::kSysIp);
  std::copy(id.mask.begin(), id.mask.end(), b + block::kSysMask);
  std::copy(id.gateway.begin(), id.gateway.end(), b + block::kSysGateway);
  std::copy(id.mac.begin(), id.mac.end(), b + block::kSysLanPortMac);
  PutLe16(b + block::kSysWebServerPort, 80);
  WriteUsersLocked(options_.users);
  old_block_.assign(oldblock::kSize, 0);
  // Unmapped bytes of the older block carry a pattern, so a test can see
  // that a client sends them back as read.
  for (size_t i = 0; i < oldblock::kSize; ++i) old_block_[i] = static_cast<uint8_t>(0xA0 + i % 7);
  // Apply image settings after the users so the block is complete.
  const ImageSettings& im = options_.image;
  // The order is the block's own: word i lies at kImageResolution + 2 * i, so with the first at
  // 414, light_freq (i = 6) lands at 426. Image() and SetImage() rely on the same order.
  const int16_t v[7] = {im.resolution, im.compression, im.frame_rate, im.brightness,
                        im.contrast,   im.hue,         im.light_freq};
  for (int i = 0; i < 7; ++i) PutLe16(b + block::kImageResolution + 2 * i, static_cast<uint16_t>(v[i]));
  // Must follow the last write, since the checksum covers every byte from 2 on.
  SealBlock(block_);
  if (options_.set_clock) {
    std::tm tm{};
    tm.tm_year = options_.clock.year - 1900;
    tm.tm_mon = options_.clock.month - 1;
    tm.tm_mday = options_.clock.date;
    tm.tm_hour = options_.clock.hour;
    tm.tm_min = options_.clock.minute;
    tm.tm_sec = options_.clock.second;
    clock_offset_ = std::chrono::seconds(timegm(&tm) - HostNow());
  }
}

// --- identity ---

Identity CameraState::GetIdentity() const {
  std::lock_guard lock(mu_);
  Identity id = identity_;
  const uint8_t* b = block_.data();
  id.name = GetText(b + block::kSysName, 32);
  id.location = GetText(b + block::kSysLocation, 64);
  std::copy_n(b + block::kSysIp, 4, id.ip.begin());
  std::copy_n(b + block::kSysMask, 4, id.mask.begin());
  std::copy_n(b + block::kSysGateway, 4, id.gateway.begin());
  return id;
}

std::array<uint8_t, devrec::kSize> CameraState::DeviceRecord() const {
  // GetIdentity and UpTimeSeconds each lock mu_, so this method must not hold it while calling
  // them.
  Identity id = GetIdentity();
  std::array<uint8_t, devrec::kSize> r{};
  uint8_t* p = r.data();
  std::copy(id.hw_version.begin(), id.hw_version.end(), p + devrec::kHwVersion);
  std::copy(id.rom_version.begin(), id.rom_version.end(), p + devrec::kRomVersion);
  std::copy(id.fw_version.begin(), id.fw_version.end(), p + devrec::kFwVersion);
  std::copy(id.ip.begin(), id.ip.end(), p + devrec::kAddress);
  PutLe32(p + devrec::kUpTime, UpTimeSeconds());
  PutText(p + devrec::kModel, 32, id.model);
  PutText(p + devrec::kName, 32, id.name);
  PutText(p + devrec::kLocation, 64, id.location);
  PutLe16(p + devrec::kStatus, static_cast<uint16_t>(id.status));
  PutLe16(p + devrec::kProtocol, id.protocol);
  std::copy(id.ip.begin(), id.ip.end(), p + devrec::kIp);
  std::copy(id.mask.begin(), id.mask.end(), p + devrec::kMask);
  std::copy(id.gateway.begin(), id.gateway.end(), p + devrec::kGateway);
  std::copy(id.mac.begin(), id.mac.end(), p + devrec::kMac);
  return r;
}

Mac CameraState::GetMac() const {
  std::lock_guard lock(mu_);
  return identity_.mac;
}

void CameraState::SetNetwork(const Ipv4& ip, const Ipv4& mask, const Ipv4& gateway) {
  std::lock_guard lock(mu_);
  std::copy(ip.begin(), ip.end(), block_.begin() + block::kSysIp);
  std::copy(mask.begin(), mask.end(), block_.begin() + block::kSysMask);
  std::copy(gateway.begin(), gateway.end(), block_.begin() + block::kSysGateway);
  SealBlock(block_);
}

uint32_t CameraState::UpTimeSeconds() const {
  std::chrono::steady_clock::time_point boot;
  {
    std::lock_guard lock(mu_);
    boot = boot_;
  }
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - boot).count());
}

// --- users ---

std::vector<User> CameraState::UsersLocked() const {
  std::vector<User> users;
  for (size_t i = 0; i < block::kUserCount; ++i) {
    const uint8_t* r = block_.data() + block::kUsers + block::kUserSize * i;
    // A record whose name starts with a zero byte is free. Skipping it means list positions can
    // differ from record numbers: with record 0 free and "op" in record 1, "op" is users[0].
    if (r[block::kUserName] == 0) continue;
    users.push_back(User{GetText(r + block::kUserName, 12), GetText(r + block::kUserPassword, 8),
                         GetLe16(r + block::kUserPrivilege)});
  }
  return users;
}

// Rewrites the whole table, record i from users[i], and mirrors the first user into the admin
// fields. Entries beyond kUserCount are ignored. The checksum is stale afterwards, so callers must
// seal the block.
void CameraState::WriteUsersLocked(const std::vector<User>& users) {
  for (size_t i = 0; i < block::kUserCount; ++i) {
    uint8_t* r = block_.data() + block::kUsers + block::kUserSize * i;
    std::fill_n(r, block::kUserSize, 0);
    if (i < users.size()) {
      PutText(r + block::kUserName, 12, users[i].name);
      PutText(r + block::kUserPassword, 8, users[i].password);
      PutLe16(r + block::kUserPrivilege, users[i].privilege);
    }
  }
  const User admin = users.empty() ? User{} : users[0];
  PutText(block_.data() + block::kSysAdminId, 12, admin.name);
  PutText(block_.data() + block::kSysAdminPw, 8, admin.password);
}

std::vector<User> CameraState::Users() const {
  std::lock_guard lock(mu_);
  return UsersLocked();
}

void CameraState::SetUsers(const std::vector<User>& users) {
  std::lock_guard lock(mu_);
  // Of 70 users given, the first 64 are kept in order. An entry with an empty name takes up a
  // record, but Users() will not report it.
  std::vector<User> cut(users.begin(), users.begin() + std::min(users.size(), block::kUserCount));
  WriteUsersLocked(cut);
  SealBlock(block_);
}

bool CameraState::RequiresAuth() const {
  std::lock_guard lock(mu_);
  return require_auth_;
}

void CameraState::SetRequiresAuth(bool on) {
  std::lock_guard lock(mu_);
  require_auth_ = on;
}

std::optional<User> CameraState::CheckUser(std::string_view name, std::string_view password) const {
  // Stored texts are cut to these widths, so the input is cut alike: "administrator" is looked up
  // as "administrato". With duplicate records the first match is returned.
  name = name.substr(0, 12);
  password = password.substr(0, 8);
  for (const User& u : Users())
    if (u.name == name && u.password == password) return u;
  return std::nullopt;
}

std::optional<User> CameraState::CheckBasic(std::string_view base64) const {
  auto text = Base64Decode(base64);
  if (!text) return std::nullopt;
  // Splits at the first colon, so a password may contain one and a name may not: "admin:a:b" is
  // name "admin", password "a:b".
  size_t colon = text->find(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string_view t(*text);
  // Compare whole texts: a stored name cut at 12 must not match a longer one.
  if (colon > 12 || t.size() - colon - 1 > 8) return std::nullopt;
  return CheckUser(t.substr(0, colon), t.substr(colon + 1));
}

bool CameraState::CheckKey(std::string_view key) const {
  for (const User& u : Users())
    if (!key.empty() && key == Base64Encode(u.name + ":" + u.password)) return true;
  return false;
}

// --- block ---

bool CameraState::BlockChecksumHolds(std::span<const uint8_t> b) {
  if (b.size() != block::kSize) return false;
  // The total is cut to 16 bits before comparing, so carries do not matter: words adding to 0x6000
  // need the checksum 0xF5AA, and 0xF5AA + 0x6000 = 0x155AA, which is 0x55AA once cut.
  return static_cast<uint16_t>(GetLe16(b.data()) + Sum16(b.data() + 2, b.size() - 2)) ==
         block::kChecksumTarget;
}

void CameraState::SealBlock(std::span<uint8_t> b) {
  // Sums from byte 2, leaving out the checksum's own bytes, so sealing twice changes nothing. With
  // a sum of 0x1234 it stores 0x4376. The span must hold at least two bytes.
  PutLe16(b.data(), static_cast<uint16_t>(block::kChecksumTarget - Sum16(b.data() + 2, b.size() - 2)));
}

std::vector<uint8_t> CameraState::ConfigBlock() const {
  std::lock_guard lock(mu_);
  return block_;
}

bool CameraState::ApplyConfigBlock(std::span<const uint8_t> b, bool check_checksum) {
  if (b.size() != block::kSize) return false;
  if (check_checksum && !BlockChecksumHolds(b)) return false;
  std::lock_guard lock(mu_);
  // Takes the bytes whole, without looking at single fields. The MAC reported by GetMac and
  // DeviceRecord stays the one in identity_, whatever the block's MAC bytes say.
  block_.assign(b.begin(), b.end());
  // A block that passed the check gets the same checksum again; one taken with check_checksum
  // false gets a matching one here.
  SealBlock(block_);
  return true;
}

std::vector<uint8_t> CameraState::OldConfigBlock() const {
  std::lock_guard lock(mu_);
  // Starts from the last written bytes, then overlays the shared fields from block_, so stale
  // copies of those fields in old_block_ do not show.
  std::vector<uint8_t> o = old_block_;
  const uint8_t* b = block_.data();
  std::copy_n(b + block::kSysName, 32, o.begin() + oldblock::kSysName);
  std::copy_n(b + block::kSysLocation, 64, o.begin() + oldblock::kSysLocation);
  std::copy_n(b + block::kSysAdminId, 12, o.begin() + oldblock::kSysAdminId);
  std::copy_n(b + block::kSysAdminPw, 8, o.begin() + oldblock::kSysAdminPw);
  PutLe32(o.data() + oldblock::kSysIpAssignment, GetLe16(b + block::kSysIpAssignment));
  const std::pair<size_t, size_t> addrs[] = {{block::kSysIp, oldblock::kSysIp},
                                             {block::kSysMask, oldblock::kSysMask},
                                             {block::kSysGateway, oldblock::kSysGateway},
                                             {block::kSysDns1, oldblock::kSysDns1},
                                             {block::kSysDns2, oldblock::kSysDns2}};
  for (auto [from, to] : addrs) PutText(o.data() + to, oldblock::kAddressText, Dotted(b + from));
  return o;
}

bool CameraState::ApplyOldConfigBlock(std::span<const uint8_t> o) {
  if (o.size() != oldblock::kSize) return false;
  std::lock_guard lock(mu_);
  old_block_.assign(o.begin(), o.end());
  uint8_t* b = block_.data();
  std::copy_n(o.data() + oldblock::kSysName, 32, b + block::kSysName);
  std::copy_n(o.data() + oldblock::kSysLocation, 64, b + block::kSysLocation);
  std::copy_n(o.data() + oldblock::kSysAdminId, 12, b + block::kSysAdminId);
  std::copy_n(o.data() + oldblock::kSysAdminPw, 8, b + block::kSysAdminPw);
  // The older field has 32 bits and the block's 16, so the upper half is dropped: 0x00010002 is
  // stored as 2.
  PutLe16(b + block::kSysIpAssignment, static_cast<uint16_t>(GetLe32(o.data() + oldblock::kSysIpAssignment)));
  const std::pair<size_t, size_t> addrs[] = {{oldblock::kSysIp, block::kSysIp},
                                             {oldblock::kSysMask, block::kSysMask},
                                             {oldblock::kSysGateway, block::kSysGateway},
                                             {oldblock::kSysDns1, block::kSysDns1},
                                             {oldblock::kSysDns2, block::kSysDns2}};
  // An incomplete address replaces only what it names: "10.1" sets the first two bytes and leaves
  // the other two.
  for (auto [from, to] : addrs) ParseDotted(GetText(o.data() + from, oldblock::kAddressText), b + to);
  // The older block has no user table; its admin pair is user record 0.
  std::vector<User> users = UsersLocked();
  // Privilege 1 counts only when the table is empty and this becomes its first user; otherwise
  // users[0] keeps its own privilege.
  User admin{GetText(b + block::kSysAdminId, 12), GetText(b + block::kSysAdminPw, 8), 1};
  if (!admin.name.empty()) {
    if (users.empty())
      users.push_back(admin);
    else {
      users[0].name = admin.name;
      users[0].password = admin.password;
    }
    WriteUsersLocked(users);
  }
  SealBlock(block_);
  return true;
}

// --- image ---

ImageSettings CameraState::Image() const {
  std::lock_guard lock(mu_);
  const uint8_t* p = block_.data() + block::kImageResolution;
  auto at = [&](int i) { return static_cast<int16_t>(GetLe16(p + 2 * i)); };
  return ImageSettings{at(0), at(1), at(2), at(3), at(4), at(5), at(6)};
}

void CameraState::SetImage(const ImageSettings& im) {
  std::lock_guard lock(mu_);
  const int16_t v[7] = {im.resolution, im.compression, im.frame_rate, im.brightness,
                        im.contrast,   im.hue,         im.light_freq};
  for (int i = 0; i < 7; ++i)
    PutLe16(block_.data() + block::kImageResolution + 2 * i, static_cast<uint16_t>(v[i]));
  SealBlock(block_);
}

// --- clock ---

DateTime CameraState::Now() const {
  std::chrono::seconds offset;
  {
    std::lock_guard lock(mu_);
    offset = clock_offset_;
  }
  time_t t = static_cast<time_t>(HostNow() + offset.count());
  std::tm tm{};
  gmtime_r(&t, &tm);
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday};
}

void CameraState::SetClock(const DateTime& dt) {
  std::tm tm{};
  tm.tm_year = dt.year - 1900;
  tm.tm_mon = dt.month - 1;
  tm.tm_mday = dt.date;
  tm.tm_hour = dt.hour;
  tm.tm_min = dt.minute;
  tm.tm_sec = dt.second;
  // timegm reads the fields as UTC and normalises them: 30 February 2004 becomes 1 March.
  const int64_t target = static_cast<int64_t>(timegm(&tm));
  std::lock_guard lock(mu_);
  // The offset is wanted time minus host time: a clock set 600 seconds behind the host gives -600,
  // which Now() adds to the running host clock.
  clock_offset_ = std::chrono::seconds(target - HostNow());
}

// --- I/O ---

IoState CameraState::Io() const {
  std::lock_guard lock(mu_);
  return io_;
}

void CameraState::SetIo(const IoState& io) {
  std::lock_guard lock(mu_);
  io_ = io;
}

bool CameraState::SetOutput(int output, int value) {
  std::lock_guard lock(mu_);
  if (output == 1)
    io_.out1 = value;
  else if (output == 2)
    io_.out2 = value;
  else
    return false;
  return true;
}

void CameraState::SetInputs(int in1, int in2) {
  std::lock_guard lock(mu_);
  io_.in1 = in1;
  io_.in2 = in2;
}

// --- commands ---

void CameraState::Reset() {
  {
    std::lock_guard lock(mu_);
    boot_ = std::chrono::steady_clock::now();
  }
  // Advanced after the state is updated, so whoever sees the new number also finds the new boot
  // time.
  reset_generation_.fetch_add(1);
}

void CameraState::FactoryReset() {
  {
    std::lock_guard lock(mu_);
    // Renews boot_ as well, so Reset() need not be called; it also restores the TCP settings and
    // require_auth_ from options_.
    BuildFactoryBlockLocked();
  }
  factory_resets_.fetch_add(1);
  reset_generation_.fetch_add(1);
}

// --- TCP mode ---

TcpSettings CameraState::Tcp() const {
  std::lock_guard lock(mu_);
  return tcp_;
}

void CameraState::SetTcp(const TcpSettings& tcp) {
  std::lock_guard lock(mu_);
  tcp_ = tcp;
}

Challenge CameraState::NewChallenge() {
  std::lock_guard lock(mu_);
  // Each call uses the next seed, so the generator starts from a different state than the call
  // before. The result replaces the remembered challenge, and responses are then compared against
  // the new one only.
  std::mt19937_64 rng(challenge_seed_++);
  for (auto& b : challenge_) b = static_cast<uint8_t>(rng());
  return challenge_;
}

Challenge CameraState::LastChallenge() const {
  std::lock_guard lock(mu_);
  return challenge_;
}

std::optional<User> CameraState::CheckLoginResponse(std::span<const uint8_t> response) const {
  if (response.size() != 20) return std::nullopt;
  Challenge ch;
  int bit;
  {
    std::lock_guard lock(mu_);
    // Challenge and selector bit are copied under one lock so that they belong to the same moment.
    // The scope must end before the loop because Users() locks mu_ itself.
    ch = challenge_;
    bit = tcp_.selector_bit;
  }
  for (const User& u : Users()) {
    // Works out the response each user would give and compares it whole; the size check above
    // keeps the read of response in bounds.
    auto want = LoginResponse(MakeCredentialBlock(u.name, u.password), ch, bit);
    if (std::equal(want.begin(), want.end(), response.begin())) return u;
  }
  return std::nullopt;
}

}  // namespace camsim
