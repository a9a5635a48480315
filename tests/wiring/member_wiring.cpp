#include "wiring/member_wiring.h"

#include <functional>

#include "control/dispatch.h"
#include "family4xx/commands.h"
#include "platform/com/codepage.h"

namespace wiring {
namespace {

struct Field {
  const char* path;
  std::function<std::string(CGif89a3&)> read;
  std::function<void(CGif89a3&, int)> write;
};

template <typename Bytes>
std::string Dotted(const Bytes& b, size_t n = sizeof(Bytes)) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += (i ? "." : "") + std::to_string(unsigned(b[i]));
  return s;
}

// Numbers (atomics), texts (FixedText) and small byte arrays of the session.
#define NUMBER(path)                                                                                        \
  Field {                                                                                                   \
#path, [](CGif89a3 & c) { return std::to_string(c.path.load()); },                                      \
                                                                    [](CGif89a3 & c, int v) { c.path = v; } \
  }
#define TEXT(path)                                                                                         \
  Field {                                                                                                  \
#path, [](CGif89a3 &                                                                                   \
              c) { return std::string(c.path.get()); }, [](CGif89a3 & c,                                   \
                                                           int v) { c.path.set("t" + std::to_string(v)); } \
  }
#define BYTES(path)                                                           \
  Field {                                                                     \
#path, [](CGif89a3& c) { return Dotted(c.path); }, [](CGif89a3& c, int v) { \
    for (auto& b : c.path) b = uint8_t(v++);                                  \
  } \
  }
// A local UUID: its ten bytes (the eleventh is never used).
#define UUID(path)                                                                   \
  Field {                                                                            \
#path, [](CGif89a3& c) { return Dotted(c.path, 10); }, [](CGif89a3& c, int v) {    \
    for (auto& b : c.path) b = uint8_t(v++);                                         \
  } \
  }
#define BYTE(path)                                                                                           \
  Field {                                                                                                    \
#path, [](CGif89a3 & c) { return std::to_string(unsigned(c.path)); }, [](CGif89a3 & c,                   \
                                                                             int v) { c.path = uint8_t(v); } \
  }

const std::vector<Field>& Registry() {
  static const std::vector<Field> fields = {
      TEXT(conn.RemoteHost),
      TEXT(conn.m_sHostName),
      NUMBER(conn.RemotePort),
      NUMBER(conn.m_bPortInHost),
      BYTES(conn.m_byHostIP),
      BYTES(conn.m_byCameraMAC),
      NUMBER(conn.Timeout),
      NUMBER(conn.TCPMode),
      NUMBER(conn.ProxyFlag),
      TEXT(conn.ProxyServer),
      NUMBER(conn.ProxyPort),
      NUMBER(conn.RemoteWeb),
      NUMBER(conn.ErrCode),
      TEXT(cred.UserName),
      TEXT(cred.Password),
      TEXT(cred.DeviceSerialNo),
      NUMBER(cred.AuthType),
      NUMBER(clock_io.Second),
      NUMBER(clock_io.Minute),
      NUMBER(clock_io.Hour),
      NUMBER(clock_io.Date),
      NUMBER(clock_io.Month),
      NUMBER(clock_io.Day),
      NUMBER(clock_io.Year),
      NUMBER(clock_io.IOIn1),
      NUMBER(clock_io.IOIn2),
      NUMBER(clock_io.IOOut1),
      NUMBER(clock_io.IOOut2),
      NUMBER(clock_io.EmailImage),
      NUMBER(clock_io.ImageUpload),
      TEXT(clock_io.TimeString),
      NUMBER(video.Status),
      NUMBER(video.m_nFrameCount),
      NUMBER(video.PreviewFrameRate),
      NUMBER(video.PreviewWidth),
      NUMBER(video.PreviewHeight),
      NUMBER(video.RotateAngle),
      NUMBER(video.Mirror),
      NUMBER(video.DisplayDateMode),
      NUMBER(video.MainhWnd),
      NUMBER(video.CtrlIndex),
      NUMBER(video.EMailhWnd),
      NUMBER(video.Active),
      NUMBER(video.IsConnected),
      NUMBER(motion.MotionDetectMode),
      NUMBER(motion.MotionSensitivity),
      TEXT(snapshots.m_sCaptureFile),
      NUMBER(snapshots.m_bCaptureRequest),
      TEXT(snapshots.EMailFileName),
      NUMBER(rec.Recording),
      NUMBER(rec.RecordingInit),
      TEXT(rec.AVIFileName),
      NUMBER(rec.KBytesPerSecond),
      NUMBER(rec.MinDiskSpace),
      NUMBER(rec.AVIBytesWritten),
      NUMBER(disc.FoundIndex),
      NUMBER(disc.LUUIDNum),
      UUID(disc.m_byLocalUUID[0]),
      UUID(disc.m_byLocalUUID[5]),
      TEXT(config.MACAddress),
      NUMBER(f4xx.Qrb4xxIPort),
      NUMBER(f4xx.Qrb4xxCPort),
      NUMBER(f4xx.Qrb4xxSPort),
      TEXT(f4xx.m_sQrb4XXHName),
      BYTE(f4xx.m_byQrb4xxDevInfo[family4xx::devinfo::kPanTilt]),
      BYTE(f4xx.m_byQrb4xxDevInfo[family4xx::devinfo::kWireless]),
      TEXT(mail.MailServer),
      TEXT(mail.SendMailID),
      TEXT(mail.SendMailPWD),
      TEXT(mail.From),
      TEXT(mail.SendTo),
      TEXT(mail.Subject),
      TEXT(mail.MessageText),
      TEXT(mail.Attachments),
      NUMBER(mail.AttachmentCount),
      NUMBER(m_hWnd),
      NUMBER(m_bEnabled),
  };
  return fields;
}

}  // namespace

com::Variant Long(int32_t v) { return com::Variant::I4(v); }
com::Variant Short(int16_t v) { return com::Variant::I2(v); }
com::Variant Bool(bool v) { return com::Variant::Bool(v); }
com::Variant Text(std::string_view v) { return com::Variant::Str(com::FromAnsi(v)); }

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

void ExpectRow(CGif89a3& c, const Row& row) {
  SCOPED_TRACE(std::string(row.kind == control::Kind::kPut ? "put " : "") + row.member);
  const control::Member* m = control::FindMember(row.member, row.kind);
  ASSERT_NE(m, nullptr);
  const auto before = Snapshot(c);
  std::vector<VARIANT> in;
  for (const auto& a : row.args) in.push_back(a.get());
  control::InvokeResult r = control::Invoke(c, *m, in);
  EXPECT_EQ(r.hr, row.hr);

  std::vector<std::string> outs;
  for (size_t k = 0; k < m->params.size() && k < r.params.size(); ++k)
    if (!(m->params[k].dir & control::kIn)) outs.push_back(ValueText(r.params[k].get()));
  ASSERT_EQ(outs.size(), row.outs.size()) << "out-parameters";
  for (size_t k = 0; k < outs.size(); ++k) {
    const std::string& want = row.outs[k];
    if (want == "*") continue;
    EXPECT_EQ(outs[k], want[0] == '@' ? before.at(want.substr(1)) : want) << "out-parameter " << k;
  }

  auto expected = before;
  for (const auto& [field, value] : row.changes) {
    ASSERT_TRUE(expected.count(field)) << "no field " << field;
    expected[field] = value;
  }
  const auto after = Snapshot(c);
  for (const auto& [field, value] : expected)
    if (value != "*") EXPECT_EQ(after.at(field), value) << field;
}

std::vector<MemberRef> MembersOf(const std::vector<Row>& rows) {
  std::vector<MemberRef> out;
  for (const Row& r : rows) out.push_back({r.member, r.kind});
  return out;
}

}  // namespace wiring
