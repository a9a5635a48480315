// Members whose answer is made from session data rather than read from one
// field: the found-device records, the local UUIDs, the configuration image
// and its user table, the last picture, the connections and the recorder.
// Each group sets its data up on top of the sentinel state; the rows of a
// group run in order on one session.
#include <cstring>

#include "camsim/camera_state.h"
#include "camsim/datagram_camera.h"
#include "platform/sys/fake_clock.h"
#include "session/snapshot.h"
#include "support/scripted_peer.h"
#include "wiring/member_wiring.h"

namespace wiring {
namespace {

using control::Kind;

// Row for a property read with no arguments, no changed fields and one expected answer. A read
// that does change the session, such as FrameRate, has its row spelled out instead.
Row Get(const char* member, const std::string& out) { return {member, Kind::kGet, {}, {}, {out}}; }
// Row for a call that lists no changed fields; outs holds the expected texts in order, ending with
// the return value where there is one, as in GetUser's "bob", "pw2", "2", "-1".
Row Method(const char* member, std::vector<com::Variant> args, std::vector<std::string> outs) {
  return {member, Kind::kMethod, std::move(args), {}, std::move(outs)};
}

// A search answer as the camera sends it: the 18-byte header, then its
// device record.
std::array<uint8_t, 244> SearchAnswer(const camsim::CameraState& cam, uint32_t up_time) {
  camsim::DatagramCamera::Request r;
  r.command = 1;
  std::vector<uint8_t> bytes = camsim::DatagramCamera::AnswerHeader(r, cam.GetMac(), 2);
  auto record = cam.DeviceRecord();
  // The up time goes in low byte first, over whatever the simulated camera put there: 1111 is
  // 0x0457, so the bytes are 0x57, 0x04, 0, 0.
  for (int i = 0; i < 4; ++i) record[camsim::devrec::kUpTime + i] = uint8_t(up_time >> (8 * i));
  bytes.insert(bytes.end(), record.begin(), record.end());
  std::array<uint8_t, 244> out{};
  // Copies exactly 244 bytes, the 18 of the header and 226 of the record, so header and record
  // together must be at least that long.
  std::memcpy(out.data(), bytes.data(), out.size());
  return out;
}

// Options for a simulated camera whose values nearly all carry k, so an answer taken from the
// wrong camera shows up as a wrong text. The mask and the users are the same for every k.
camsim::CameraState::Options Camera(uint8_t k) {
  camsim::CameraState::Options o;
  o.identity.mac = {0, 0x50, 0xC2, 9, 9, k};
  o.identity.ip = {10, 1, 2, k};
  o.identity.mask = {255, 255, 240, 0};
  o.identity.gateway = {10, 1, 0, k};
  o.identity.model = "MODEL-" + std::to_string(k);
  o.identity.name = "name-" + std::to_string(k);
  o.identity.location = "location-" + std::to_string(k);
  // The version getters give these bytes from last to first, without the leading 0. For k = 2 the
  // hardware bytes 0, 'X', 'Y', 'X' read "XYX", the ROM bytes 0, 'r', 32, 2 read "2.32r" and the
  // firmware bytes 0, 'f', 52, 7 read "7.52f".
  o.identity.hw_version = {0, uint8_t('Z' - k), 'Y', 'X'};
  o.identity.rom_version = {0, 'r', uint8_t(30 + k), 2};
  o.identity.fw_version = {0, 'f', uint8_t(50 + k), 7};
  o.identity.status = int16_t(-k);
  // Read back as binary digits: for k = 2 this is 0x8422, "1000010000100010". Keep k below 32,
  // since bit 5 is already set in 0x8420.
  o.identity.protocol = uint16_t(0x8420 | k);
  o.users = {{"ann", "pw1", 1}, {"bob", "pw2", 2}, {"cy", "pw3", 0}};
  return o;
}

// Two different records are stored and the index, counted from 0, picks the second, so a getter
// that ignored FoundIndex would answer with camera 1's values. SearchCount is the exception: it
// counts both records.
TEST(DerivedWiring, FoundDeviceGettersDescribeTheRecordFoundIndexSelects) {
  camsim::CameraState a(Camera(1)), b(Camera(2));
  CGif89a3 c;
  SetSentinels(c);
  c.disc.m_arFoundDev = {SearchAnswer(a, 1111), SearchAnswer(b, 2222)};
  c.disc.FoundIndex = 1;
  for (const Row& row : std::vector<Row>{
           Get("SearchCount", "2"),
           Get("FoundDevHWVersion", "XYX"),
           Get("FoundDevROMVersion", "2.32r"),
           Get("FoundDevFWVersion", "7.52f"),
           Get("FoundDevIPAddress", "10.1.2.2"),
           Get("FoundDevUpTime", "2222"),
           Get("FoundDevServerModel", "MODEL-2"),
           Get("FoundDevServerName", "name-2"),
           Get("FoundDevLocation", "location-2"),
           Get("FoundDevServerStatus", "-2"),
           Get("FoundDevProtocol", "1000010000100010"),
           Get("FoundIPAddress", "10.1.2.2"),
           Get("FoundSubnetMask", "255.255.240.0"),
           Get("FoundDefaultGateway", "10.1.0.2"),
           Get("FoundDevMACAddress", "0.80.194.9.9.2"),
           Method("GetCSVersion", {}, {"7.52f"}),
       })
    ExpectRow(c, row);
}

// An expected text that starts with @ names a session field in place of a literal value. Reading
// index 5 and index 0 shows that the argument selects the entry, and the write must change entry
// 5.
TEST(DerivedWiring, LocalUUIDsAreReadAndWrittenByTheirIndex) {
  CGif89a3 c;
  SetSentinels(c);
  for (const Row& row : std::vector<Row>{
           Method("GetLocalUUID", {Long(5)}, {"@disc.m_byLocalUUID[5]"}),
           Method("GetLocalUUID", {Long(0)}, {"@disc.m_byLocalUUID[0]"}),
           {"SetLocalUUID",
            Kind::kMethod,
            {Long(5), Text("1.2.3.4.5.6.7.8.9.10")},
            {{"disc.m_byLocalUUID[5]", "1.2.3.4.5.6.7.8.9.10"}}},
       })
    ExpectRow(c, row);
}

// The order of the rows matters, as each edit is checked by a later read of the same image.
// Deleting user 0 (ann) moves bob from index 1 to 0 and cy to 1, so the added dan lands at index
// 2.
TEST(DerivedWiring, ConfigurationValuesAndUsersComeFromTheImage) {
  camsim::CameraState cam(Camera(3));
  CGif89a3 c;
  SetSentinels(c);
  const std::vector<uint8_t> block = cam.ConfigBlock();
  // Fills the session's whole image, so the camera's block must be at least as long as m_byConfig.
  std::memcpy(c.config.m_byConfig.data(), block.data(), c.config.m_byConfig.size());
  for (const Row& row : std::vector<Row>{
           Method("GetConfigValueBSTR", {Text("SysName")}, {"name-3"}),
           Method("GetConfigValueBSTR", {Text("SysLocation")}, {"location-3"}),
           Method("GetConfigValue", {Text("ImageContrast")}, {"64"}),
           {"SetConfigValue", Kind::kMethod, {Text("SysName"), Text("renamed")}},
           Method("GetConfigValueBSTR", {Text("SysName")}, {"renamed"}),
           {"SetConfigValue", Kind::kMethod, {Text("ImageContrast"), Long(33)}},
           Method("GetConfigValue", {Text("ImageContrast")}, {"33"}),
           Method("GetUserCount", {}, {"3"}),
           Method("GetUser", {Short(1)}, {"bob", "pw2", "2", "-1"}),
           Method("DeleteUser", {Short(0)}, {"-1"}),
           Method("GetUser", {Short(0)}, {"bob", "pw2", "2", "-1"}),
           Method("AddUser", {Text("dan"), Text("pw4"), Short(1)}, {"-1"}),
           Method("GetUser", {Short(2)}, {"dan", "pw4", "1", "-1"}),
       })
    ExpectRow(c, row);
}

// The caller's buffer is named by a LONG token, which has to be registered before the call. The
// answer is the number of bytes copied, here 18 (14 of text and two 2-byte JPEG markers), not the
// 64 offered.
TEST(DerivedWiring, CaptureExCopiesTheLastPictureIntoTheRegisteredBuffer) {
  CGif89a3 c;
  SetSentinels(c);
  const std::string picture = "\xFF\xD8 last picture \xFF\xD9";
  session::HandOnPicture(c.pictures, reinterpret_cast<const uint8_t*>(picture.data()), picture.size());
  std::vector<uint8_t> buffer(64);
  const int32_t token = 0x5157;
  ASSERT_TRUE(session::RegisterCaptureBuffer(token, buffer));
  ExpectRow(c, Method("CaptureEx", {Long(token), Long(64)}, {std::to_string(picture.size())}));
  // The token is given up while the buffer still exists; the vector itself stays valid for the
  // comparison below.
  session::UnregisterCaptureBuffer(token);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + picture.size()), picture);
}

// Checks the session fields only: both recording flags drop to 0 and the video status becomes 1.
TEST(DerivedWiring, StopRecordingImmediatelyEndsTheRecording) {
  CGif89a3 c;
  SetSentinels(c);
  ExpectRow(c, {"StopRecordingImmediately",
                Kind::kMethod,
                {},
                {{"rec.Recording", "0"}, {"rec.RecordingInit", "0"}, {"video.Status", "1"}}});
}

// Opens one connection at a time and asks both getters each time, so a getter that looked at the
// other link would fail. Each Connect uses up one of the peer's two scripts, and 0 means it
// succeeded.
TEST(DerivedWiring, ConnectionGettersAskTheirOwnConnection) {
  // Both connections stay open (a connection without a script is closed at once).
  testsupport::ScriptedPeer peer({testsupport::Script().StayOpen(), testsupport::Script().StayOpen()});
  CGif89a3 c;
  SetSentinels(c);
  ASSERT_EQ(c.links.realtime.Connect(peer.port(), "127.0.0.1", 2), 0);
  ExpectRow(c, Get("IsImageConnected", "0"));
  ExpectRow(c, Get("IsRealTimeDataConnected", "1"));
  // Closed before the picture link opens, so that the last read can expect 0.
  c.links.realtime.Close();
  ASSERT_EQ(c.links.picture.Connect(peer.port(), "127.0.0.1", 2), 0);
  ExpectRow(c, Get("IsImageConnected", "1"));
  ExpectRow(c, Get("IsRealTimeDataConnected", "0"));
}

// The rate is pictures divided by the time passed on the fake clock. The clock is declared before
// the session so that it is destroyed after it.
TEST(DerivedWiring, FrameRateCountsThePicturesSinceTheLastRead) {
  sys::FakeClock clock;
  CGif89a3 c;
  SetSentinels(c);
  c.UseClock(clock);
  // Taken before the read, because reading FrameRate sets the counter back to 0.
  const int32_t pictures = c.video.m_nFrameCount.load();
  clock.AdvanceMs(1000);
  // The answer's text is left open with "*"; the number is checked through the field on the next
  // line.
  ExpectRow(c, {"FrameRate", Kind::kGet, {}, {{"video.m_nFrameCount", "0"}}, {"*"}});
  EXPECT_DOUBLE_EQ(c.video.FrameRate.load(), pictures);  // over exactly one second
}

}  // namespace

// The names and kinds the coverage test counts as covered by this file. The list is written by
// hand, not built from the rows as CameraTableMembers does, so adding or removing a member's rows
// above needs the same change here. The kind is part of the key: a get and a method of the same
// name need an entry each.
std::vector<MemberRef> DerivedTableMembers() {
  return {{"SearchCount", Kind::kGet},
          {"FoundDevHWVersion", Kind::kGet},
          {"FoundDevROMVersion", Kind::kGet},
          {"FoundDevFWVersion", Kind::kGet},
          {"FoundDevIPAddress", Kind::kGet},
          {"FoundDevUpTime", Kind::kGet},
          {"FoundDevServerModel", Kind::kGet},
          {"FoundDevServerName", Kind::kGet},
          {"FoundDevLocation", Kind::kGet},
          {"FoundDevServerStatus", Kind::kGet},
          {"FoundDevProtocol", Kind::kGet},
          {"FoundIPAddress", Kind::kGet},
          {"FoundSubnetMask", Kind::kGet},
          {"FoundDefaultGateway", Kind::kGet},
          {"FoundDevMACAddress", Kind::kGet},
          {"GetCSVersion", Kind::kMethod},
          {"GetLocalUUID", Kind::kMethod},
          {"SetLocalUUID", Kind::kMethod},
          {"GetConfigValueBSTR", Kind::kMethod},
          {"GetConfigValue", Kind::kMethod},
          {"SetConfigValue", Kind::kMethod},
          {"GetUserCount", Kind::kMethod},
          {"GetUser", Kind::kMethod},
          {"DeleteUser", Kind::kMethod},
          {"AddUser", Kind::kMethod},
          {"CaptureEx", Kind::kMethod},
          {"StopRecordingImmediately", Kind::kMethod},
          {"IsImageConnected", Kind::kGet},
          {"IsRealTimeDataConnected", Kind::kGet},
          {"FrameRate", Kind::kGet}};
}

}  // namespace wiring
