/*
 * Builds multicast requests, exchanges them with cameras and turns the answers into records or
 * result codes. The request builders only fill bytes; RunExchange owns the sockets and feeds each
 * datagram to a callback, which decides whether the wait ends. A search listens until silence
 * because several cameras may answer, while the two commands stop at the first matching answer.
 * Answers are matched by the UUID they echo, so MulticastSearch fills m_byLocalUUID before it
 * sends, and a command takes its sending interface from the UUID it is given.
 */
#include "discovery/multicast.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

#include "codec/block_codec.h"
#include "codec/coding.h"
#include "codec/dotted_text.h"
#include "discovery/broadcast_search.h"
#include "platform/net/adapters.h"
#include "platform/net/multicast_socket.h"

namespace discovery {

namespace {

constexpr char kDefaultModel[] = "QRB417";
constexpr uint16_t kProtocolKind1 = 0xC7C8;
constexpr uint16_t kProtocolOther = 0xE7C8;

// Writes the low byte first: 300 (0x012C) becomes 2C 01 00 00. The caller sizes d to at least off
// + 4.
void PutLe32(std::vector<uint8_t>& d, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) d[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A text into a zero-ended field of `width` bytes (cut at width - 1).
void PutFieldText(std::vector<uint8_t>& d, size_t off, size_t width, std::string_view text) {
  const size_t n = text.size() < width ? text.size() : width - 1;
  std::memcpy(&d[off], text.data(), n);
}

// Lays down the part both commands share, within bytes 0-21 of a zero-filled frame; what the
// caller does not write later stays zero. size must be at least 22; the callers pass 28 or 60 plus
// their text.
std::vector<uint8_t> CommandHead(size_t size, uint8_t type, const LocalUUID& uuid,
                                 const std::array<uint8_t, 6>& mac, const std::array<uint8_t, 4>& host_ip,
                                 uint8_t sub) {
  std::vector<uint8_t> d(size);
  d[0] = type;
  std::memcpy(&d[mc::kUUID], uuid.data(), mc::kUUIDSize);
  std::memcpy(&d[mc::kCmdMac], mac.data(), 6);
  std::memcpy(&d[mc::kCmdHostIP], host_ip.data(), 4);
  d[mc::kCmdSub] = sub;
  return d;
}

// A text of an answer field: up to its first zero byte, the field's end or
// the datagram's end.
std::string AnswerText(std::span<const uint8_t> a, size_t off, size_t width) {
  std::string s;
  for (size_t i = off; i < off + width && i < a.size() && a[i] != 0; ++i)
    s.push_back(static_cast<char>(a[i]));
  return s;
}

bool EchoesUUID(std::span<const uint8_t> a, const LocalUUID& uuid) {
  // The size test comes first so that memcmp does not read past a datagram shorter than 11 bytes.
  return a.size() >= mc::kUUID + mc::kUUIDSize && std::memcmp(&a[mc::kUUID], uuid.data(), mc::kUUIDSize) == 0;
}

// Bytes 6-9 hold the interface's address, so a stored UUID is enough to send from the same
// interface again.
in_addr AddressOf(const LocalUUID& uuid) {
  in_addr a{};
  std::memcpy(&a.s_addr, &uuid[6], 4);  // dotted order is network order
  return a;
}

// Sends `request` from the interface of `local` and hands every datagram that
// arrives there to on_datagram until 10 seconds pass without one or
// on_datagram returns true. False when the sockets could not be opened.
bool RunExchange(const in_addr& local, const std::vector<uint8_t>& request,
                 const std::function<bool(std::span<const uint8_t>)>& on_datagram) {
  in_addr group{};
  inet_pton(AF_INET, kMulticastGroup, &group);
  net::MulticastSender tx;
  net::MulticastReceiver rx;
  // Both sockets are open before anything is sent, so an answer that comes at once already finds
  // the receiver listening.
  if (tx.Open(local) != 0 || rx.Open(local, group, kMulticastPort) != 0) return false;
  tx.SendTo(group, kMulticastPort, request.data(), request.size());  // a failure lets the wait run out
  std::vector<uint8_t> buf(kMulticastAnswerMax);
  for (;;) {
    size_t len = 0;
    const int r = rx.Receive(buf.data(), buf.size(), kMulticastSilenceMs, &len);
    if (r != 1) return true;  // silence, or a failed read
    if (on_datagram(std::span<const uint8_t>(buf.data(), len))) return true;
  }
}

}  // namespace

std::vector<uint8_t> McSearchRequest(const LocalUUID& uuid) {
  // Eleven bytes: the type, then the ten UUID bytes in use; the array's last byte is not sent.
  std::vector<uint8_t> d(1 + mc::kUUIDSize);
  d[0] = mc::kSearch;
  std::memcpy(&d[mc::kUUID], uuid.data(), mc::kUUIDSize);
  return d;
}

std::vector<uint8_t> McPasswordRequest(const LocalUUID& uuid, const std::array<uint8_t, 6>& mac,
                                       const std::array<uint8_t, 4>& host_ip, std::string_view user,
                                       std::string_view password) {
  // The length field counts the two separator bytes as well: a 5-letter name and a 4-letter
  // password make 5 + 2 + 4 = 11 text bytes and a frame of 28 + 11 = 39.
  std::string text(user);
  text += "\x55\xAA";
  text += password;
  auto d = CommandHead(mc::kPwText + text.size(), mc::kPasswordCheck, uuid, mac, host_ip, 4);
  PutLe32(d, mc::kPwLen, static_cast<uint32_t>(text.size()));
  std::memcpy(&d[mc::kPwText], text.data(), text.size());
  return d;
}

std::vector<uint8_t> McSetAddressRequest(const LocalUUID& uuid, const std::array<uint8_t, 6>& mac,
                                         const std::array<uint8_t, 4>& host_ip, std::string_view ip,
                                         std::string_view mask, std::string_view gateway) {
  auto d = CommandHead(mc::kSaText + ip.size(), mc::kSetAddress, uuid, mac, host_ip, 1);
  PutFieldText(d, mc::kSaMask, mc::kAnsTextSize, mask);
  PutFieldText(d, mc::kSaGateway, mc::kAnsTextSize, gateway);
  PutLe32(d, mc::kSaLen, static_cast<uint32_t>(ip.size()));
  std::memcpy(&d[mc::kSaText], ip.data(), ip.size());
  return d;
}

bool RecordFromMcAnswer(std::span<const uint8_t> a, const LocalUUID& uuid, int16_t status,
                        DeviceRecord* out) {
  // The size test must stay first: 59 bytes cover the fixed offsets read below without a check of
  // their own, up to kAnsKind at 58. The record is built apart and copied out at the end, so out
  // is untouched when the answer does not count.
  if (a.size() < mc::kAnsMinSize || a[0] != mc::kSearchAnswer || !EchoesUUID(a, uuid) ||
      a[mc::kAnsMarkA] != 2 || a[mc::kAnsMarkB] != 1)
    return false;
  DeviceRecord r{};
  PutRecordU16(r, 0, 2);
  std::memcpy(&r[rec::kMac], &a[mc::kAnsMac], 6);
  std::memcpy(&r[rec::kAddress], &a[mc::kAnsIP], 4);
  std::memcpy(&r[rec::kMcastAddress], &a[mc::kAnsIP], 4);
  std::memcpy(&r[rec::kIPAddress], &a[mc::kAnsIP], 4);
  std::memcpy(&r[rec::kServerModel], kDefaultModel, sizeof kDefaultModel);
  // The name field holds 32 bytes: a longer name is cut at 31, and a name
  // running past the datagram's end is cut there.
  int32_t n = 0;
  if (a.size() >= mc::kAnsNameLen + 4)
    n = static_cast<int32_t>(codec::DecodeLE32(&a[mc::kAnsNameLen]));
  // A length that is zero, negative or absent (a datagram under 72 bytes) gives the default name.
  if (n < 1) {
    std::memcpy(&r[rec::kServerName], kDefaultModel, sizeof kDefaultModel);
  } else {
    size_t len = static_cast<size_t>(n);
    if (len > rec::kServerNameSize - 1) len = rec::kServerNameSize - 1;
    // With a length of 40 in a 90-byte datagram, the first cut gives 31 and, as 72 + 31 passes 90,
    // this one leaves 18. The zeroed record supplies the ending zero.
    if (mc::kAnsName + len > a.size()) len = a.size() > mc::kAnsName ? a.size() - mc::kAnsName : 0;
    if (len) std::memcpy(&r[rec::kServerName], &a[mc::kAnsName], len);
  }
  PutRecordU16(r, rec::kServerStatus, static_cast<uint16_t>(status));
  PutRecordU16(r, rec::kProtocol, a[mc::kAnsKind] == 1 ? kProtocolKind1 : kProtocolOther);
  config::ParseDotted(AnswerText(a, mc::kAnsMask, mc::kAnsTextSize), &r[rec::kSubnetMask]);
  config::ParseDotted(AnswerText(a, mc::kAnsGateway, mc::kAnsTextSize), &r[rec::kGateway]);
  *out = r;
  return true;
}

void MulticastSearch(session::Discovery& disc, std::vector<DeviceRecord>& found) {
  auto locals = net::ListLocalAddresses();
  if (!locals) return;
  // The table holds six entries: addresses beyond the sixth are not searched from.
  const size_t count =
      locals->size() < disc.m_byLocalUUID.size() ? locals->size() : disc.m_byLocalUUID.size();
  // Interfaces are searched one after another, each until 10 quiet seconds have passed, so six
  // addresses without an answer take about a minute.
  for (size_t k = 0; k < count; ++k) {
    const net::LocalAddress& la = (*locals)[k];
    LocalUUID& uuid = disc.m_byLocalUUID[k];
    std::memcpy(uuid.data(), la.mac.data(), 6);
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &la.address, dotted, sizeof dotted);
    config::ParseDotted(dotted, &uuid[6]);
    // Ends as the index of the last address searched, 2 for three addresses; with an empty list it
    // keeps its old value.
    disc.LUUIDNum = static_cast<int32_t>(k);
    // A copy, so the request and the echo test use the same bytes even if the table entry changes
    // during the wait.
    const LocalUUID asked = uuid;
    RunExchange(la.address, McSearchRequest(asked), [&](std::span<const uint8_t> a) {
      DeviceRecord r;
      if (RecordFromMcAnswer(a, asked, static_cast<int16_t>(k), &r) && !HasMac(found, &r[rec::kMac]))
        found.push_back(r);
      return false;  // keep listening until the silence
    });
  }
}

int32_t MulticastPasswordCheck(const LocalUUID& uuid, const std::array<uint8_t, 6>& mac,
                               const std::array<uint8_t, 4>& host_ip, std::string_view user,
                               std::string_view password) {
  // Stays 0 for silence and for sockets that would not open, so the caller cannot tell these from
  // a refusal.
  int32_t result = 0;
  RunExchange(AddressOf(uuid), McPasswordRequest(uuid, mac, host_ip, user, password),
              [&](std::span<const uint8_t> a) {
                if (a.empty() || a[0] != mc::kPasswordAnswer || !EchoesUUID(a, uuid)) return false;
                // An answer of 28 bytes or fewer has no result byte: it counts as a refusal and
                // still ends the wait.
                result = a.size() > mc::kPwAnsResult && a[mc::kPwAnsResult] == 1 ? -1 : 0;
                return true;
              });
  return result;
}

int32_t MulticastSetAddress(const LocalUUID& uuid, const std::array<uint8_t, 6>& mac,
                            const std::array<uint8_t, 4>& host_ip, std::string_view ip, std::string_view mask,
                            std::string_view gateway) {
  int32_t result = 0;
  RunExchange(AddressOf(uuid), McSetAddressRequest(uuid, mac, host_ip, ip, mask, gateway),
              [&](std::span<const uint8_t> a) {
                if (a.empty() || a[0] != mc::kSetAddressAnswer || !EchoesUUID(a, uuid)) return false;
                // Type and echoed UUID decide alone; the rest of the answer is not read.
                result = -1;
                return true;
              });
  return result;
}

std::string LocalUUIDText(const LocalUUID& uuid) {
  std::string s = std::to_string(uuid[0]);
  for (size_t i = 1; i < mc::kUUIDSize; ++i) s += "." + std::to_string(uuid[i]);
  return s;
}

bool ParseLocalUUID(std::string_view text, LocalUUID* uuid) {
  size_t dots = 0;
  for (char c : text) dots += c == '.';
  // Ten parts mean nine dots. Only the dots are counted, before anything is written; what stands
  // between them does not make the call fail.
  if (dots != mc::kUUIDSize - 1) return false;
  camera::ParseDottedText(text, uuid->data(), mc::kUUIDSize);
  return true;
}

}  // namespace discovery
