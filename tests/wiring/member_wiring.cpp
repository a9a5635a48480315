/*
 * Runs one table row against a session and compares the whole set of registered fields before and
 * after the call. The registry pairs each field's path with a reader and a writer; SetSentinels
 * uses the writers and Snapshot the readers. ExpectRow looks the member up, takes a snapshot,
 * invokes the member, and then checks the result code, the out-parameters and every registered
 * field. Callers fill the session before ExpectRow, because its first snapshot is the baseline for
 * both "@field" values and unchanged fields.
 */
#include "wiring/member_wiring.h"

#include <functional>

#include "control/dispatch.h"
#include "family4xx/commands.h"
#include "platform/com/codepage.h"

namespace wiring {
namespace {

// Both functions take the session as an argument, so one static registry serves every session. The
// path is the key that rows use in their changes and "@" texts.
struct Field {
  const char* path;
  std::function<std::string(CGif89a3&)> read;
  std::function<void(CGif89a3&, int)> write;
};

template <typename Array>
std::string Dotted(const Array& b, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += (i ? "." : "") + std::to_string(unsigned(b[i]));
  return s;
}

// The kinds of field, each read and written through `at`, which gives the
// field of a session: numbers (atomics), texts (FixedText), byte arrays, a
// local UUID (its ten bytes; the eleventh is never used) and single bytes.
template <typename At>
Field NumberField(const char* path, At at) {
  return {path, [at](CGif89a3& c) { return std::to_string(at(c).load()); },
          [at](CGif89a3& c, int v) { at(c) = v; }};
}
template <typename At>
Field TextField(const char* path, At at) {
  return {path, [at](CGif89a3& c) { return std::string(at(c).get()); },
          [at](CGif89a3& c, int v) { at(c).set("t" + std::to_string(v)); }};
}
// A shown of 0 means the whole array. Otherwise only the first shown bytes are read, though the
// writer still fills all of them.
template <typename At>
Field BytesField(const char* path, At at, size_t shown = 0) {
  return {path, [at, shown](CGif89a3& c) { return Dotted(at(c), shown ? shown : at(c).size()); },
          [at](CGif89a3& c, int v) {
            // Each byte gets the next number, so swapped or shifted bytes show. The six bytes of
            // conn.m_byCameraMAC start at 105 and read "105.106.107.108.109.110".
            for (auto& b : at(c)) b = uint8_t(v++);
          }};
}
template <typename At>
Field UuidField(const char* path, At at) {
  return BytesField(path, at, 10);
}
template <typename At>
Field ByteField(const char* path, At at) {
  return {path, [at](CGif89a3& c) { return std::to_string(unsigned(at(c))); },
          [at](CGif89a3& c, int v) { at(c) = uint8_t(v); }};
}
// A field of the registry by its C++ path.
// clang-format off
#define AT(kind, path) kind(#path, [](CGif89a3& c) -> auto& { return c.path; })
// clang-format on

const std::vector<Field>& Registry() {
  // Order matters: a field's position sets its sentinel, so conn.RemotePort, third in the list,
  // gets 102. An entry added in the middle shifts all later ones. The two single-byte fields get
  // 164 and 165 and must stay below 256, or their values would wrap. Rows must spell a path
  // exactly as here, brackets and namespaces included.
  static const std::vector<Field> fields = {
      AT(TextField, conn.RemoteHost),
      AT(TextField, conn.m_sHostName),
      AT(NumberField, conn.RemotePort),
      AT(NumberField, conn.m_bPortInHost),
      AT(BytesField, conn.m_byHostIP),
      AT(BytesField, conn.m_byCameraMAC),
      AT(NumberField, conn.Timeout),
      AT(NumberField, conn.TCPMode),
      AT(NumberField, conn.ProxyFlag),
      AT(TextField, conn.ProxyServer),
      AT(NumberField, conn.ProxyPort),
      AT(NumberField, conn.RemoteWeb),
      AT(NumberField, conn.ErrCode),
      AT(TextField, cred.UserName),
      AT(TextField, cred.Password),
      AT(TextField, cred.DeviceSerialNo),
      AT(NumberField, cred.AuthType),
      AT(NumberField, clock_io.Second),
      AT(NumberField, clock_io.Minute),
      AT(NumberField, clock_io.Hour),
      AT(NumberField, clock_io.Date),
      AT(NumberField, clock_io.Month),
      AT(NumberField, clock_io.Day),
      AT(NumberField, clock_io.Year),
      AT(NumberField, clock_io.IOIn1),
      AT(NumberField, clock_io.IOIn2),
      AT(NumberField, clock_io.IOOut1),
      AT(NumberField, clock_io.IOOut2),
      AT(NumberField, clock_io.EmailImage),
      AT(NumberField, clock_io.ImageUpload),
      AT(TextField, clock_io.TimeString),
      AT(NumberField, video.Status),
      AT(NumberField, video.m_nFrameCount),
      AT(NumberField, video.PreviewFrameRate),
      AT(NumberField, video.PreviewWidth),
      AT(NumberField, video.PreviewHeight),
      AT(NumberField, video.RotateAngle),
      AT(NumberField, video.Mirror),
      AT(NumberField, video.DisplayDateMode),
      AT(NumberField, video.MainhWnd),
      AT(NumberField, video.CtrlIndex),
      AT(NumberField, video.EMailhWnd),
      AT(NumberField, video.Active),
      AT(NumberField, video.IsConnected),
      AT(NumberField, motion.MotionDetectMode),
      AT(NumberField, motion.MotionSensitivity),
      AT(TextField, snapshots.m_sCaptureFile),
      AT(NumberField, snapshots.m_bCaptureRequest),
      AT(TextField, snapshots.EMailFileName),
      AT(NumberField, rec.Recording),
      AT(NumberField, rec.RecordingInit),
      AT(TextField, rec.AVIFileName),
      AT(NumberField, rec.KBytesPerSecond),
      AT(NumberField, rec.MinDiskSpace),
      AT(NumberField, rec.AVIBytesWritten),
      AT(NumberField, disc.FoundIndex),
      AT(NumberField, disc.LUUIDNum),
      AT(UuidField, disc.m_byLocalUUID[0]),
      AT(UuidField, disc.m_byLocalUUID[5]),
      AT(TextField, config.MACAddress),
      AT(NumberField, f4xx.Qrb4xxIPort),
      AT(NumberField, f4xx.Qrb4xxCPort),
      AT(NumberField, f4xx.Qrb4xxSPort),
      AT(TextField, f4xx.m_sQrb4XXHName),
      AT(ByteField, f4xx.m_byQrb4xxDevInfo[family4xx::devinfo::kPanTilt]),
      AT(ByteField, f4xx.m_byQrb4xxDevInfo[family4xx::devinfo::kWireless]),
      AT(TextField, mail.MailServer),
      AT(TextField, mail.SendMailID),
      AT(TextField, mail.SendMailPWD),
      AT(TextField, mail.From),
      AT(TextField, mail.SendTo),
      AT(TextField, mail.Subject),
      AT(TextField, mail.MessageText),
      AT(TextField, mail.Attachments),
      AT(NumberField, mail.AttachmentCount),
      AT(NumberField, m_hWnd),
      AT(NumberField, m_bEnabled),
  };
  return fields;
}

#undef AT

}  // namespace

com::Variant Long(int32_t v) { return com::Variant::I4(v); }
com::Variant Short(int16_t v) { return com::Variant::I2(v); }
com::Variant Bool(bool v) { return com::Variant::Bool(v); }
com::Variant Text(std::string_view v) { return com::Variant::Str(com::FromAnsi(v)); }

// A double prints with six decimals, so 1.5 becomes "1.500000" and a row must spell it that way. A
// null string stays distinct from an empty one.
std::string ValueText(const VARIANT& v) {
  switch (v.vt) {
    case VT_I2:
      return std::to_string(v.iVal);
    case VT_I4:
      return std::to_string(v.lVal);
    case VT_BOOL:
      return std::to_string(v.boolVal);
    case VT_R8:
      return std::to_string(v.dblVal);
    case VT_BSTR:
      return v.bstrVal ? com::BstrToAnsi(v.bstrVal) : "<null>";
    default:
      return "<vt " + std::to_string(v.vt) + ">";
  }
}

std::map<std::string, std::string> Snapshot(CGif89a3& c) {
  std::map<std::string, std::string> s;
  for (const Field& f : Registry()) s[f.path] = f.read(c);
  return s;
}

void SetSentinels(CGif89a3& c) {
  int seed = 100;
  for (const Field& f : Registry()) f.write(c, seed++);
}

// A failed ASSERT leaves only this function, so the caller's loop goes on to its next step.
void ExpectRow(CGif89a3& c, const Row& row) {
  SCOPED_TRACE(std::string(row.kind == control::Kind::kPut ? "put " : "") + row.member);
  const control::Member* m = control::FindMember(row.member, row.kind);
  // This has to be fatal, because m is dereferenced below.
  ASSERT_NE(m, nullptr);
  const auto before = Snapshot(c);
  std::vector<VARIANT> in;
  // A VARIANT is a plain struct that frees nothing by itself; the row keeps owning its arguments
  // during the call.
  for (const auto& a : row.args) in.push_back(a.get());
  control::InvokeResult r = control::Invoke(c, *m, in);
  EXPECT_EQ(r.hr, row.hr);

  std::vector<std::string> outs;
  // Only parameters without the in flag are collected, and k indexes the member's parameter table
  // and the results alike. For GetQ4xxValue the index is passed over and the value becomes
  // outs[0].
  for (size_t k = 0; k < m->params.size() && k < r.params.size(); ++k)
    if (!(m->params[k].dir & control::kIn)) outs.push_back(ValueText(r.params[k].get()));
  // Fatal, since the loop below indexes row.outs by the same k. A row that leaves out an
  // out-parameter fails here.
  ASSERT_EQ(outs.size(), row.outs.size()) << "out-parameters";
  for (size_t k = 0; k < outs.size(); ++k) {
    const std::string& want = row.outs[k];
    if (want == "*") continue;
    // "@conn.Timeout" drops its first character and looks up the text from before the call, "106"
    // on a fresh set of sentinels. An unknown path throws. An empty expected text is compared as
    // it stands.
    EXPECT_EQ(outs[k], want[0] == '@' ? before.at(want.substr(1)) : want) << "out-parameter " << k;
  }

  auto expected = before;
  for (const auto& [field, value] : row.changes) {
    // Without this check a misspelt path would be added to the map as a new key, and the lookup in
    // the later snapshot would throw.
    ASSERT_TRUE(expected.count(field)) << "no field " << field;
    expected[field] = value;
  }
  const auto after = Snapshot(c);
  // The loop covers the whole registry, not just the listed changes, and this is what catches a
  // write to the wrong field.
  for (const auto& [field, value] : expected)
    if (value != "*") EXPECT_EQ(after.at(field), value) << field;
}

std::vector<MemberRef> MembersOf(const std::vector<Row>& rows) {
  std::vector<MemberRef> out;
  for (const Row& r : rows) out.push_back({r.member, r.kind});
  return out;
}

}  // namespace wiring
