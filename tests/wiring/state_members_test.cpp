// Members that read or write session fields and nothing else: every getter
// answers its own field, every put changes its own field and no other, and
// the members that are accepted and ignored change nothing.
#include "wiring/member_wiring.h"

namespace wiring {
namespace {

using control::Kind;

// Expects the out-parameter to equal the field's text from before the call, and no field to
// change. Get("RemotePort", "conn.RemotePort") must answer "102" and Get("RemoteHost",
// "conn.RemoteHost") must answer "t100", their sentinels. It suits only getters that return the
// stored value unconverted; one that turns it into a boolean needs a row written out in full.
Row Get(const char* member, const std::string& field) { return {member, Kind::kGet, {}, {}, {"@" + field}}; }
// The value passed and the text expected afterwards are separate, because the argument is a typed
// variant while fields are compared as text: Bool(false) for Enabled must leave "0" in m_bEnabled.
// A value equal to the field's sentinel would prove nothing, since a put that did nothing would
// pass too.
Row Put(const char* member, com::Variant value, const std::string& field, const std::string& after) {
  // The single entry in changes also demands that every other registered field stays put, and the
  // missing outs that the put has no out-parameters.
  return {member, Kind::kPut, {value}, {{field, after}}};
}

// Rows written out in full are those the two helpers cannot express. Enabled holds 176 but must
// answer -1, so an "@" text would fail. A put of MACAddress changes two fields, the text and the
// six parsed bytes. Attachments takes an index before its value, yet indexes 2 and 3 reach the
// same field. StartRecording may set rec.Recording alone, so rec.RecordingInit must keep its
// sentinel. The ignored puts list no changes, which makes any registered change a failure.
const std::vector<Row>& StateRows() {
  // Built once, on first use, and shared by the test and the member list, so a row added here is
  // both run and counted as covered.
  static const std::vector<Row> rows = {
      {"Enabled", Kind::kGet, {}, {}, {"-1"}},  // any non-zero flag reads as true
      Get("Window", "m_hWnd"),
      Get("RemoteHost", "conn.RemoteHost"),
      Get("RemotePort", "conn.RemotePort"),
      Get("Timeout", "conn.Timeout"),
      Get("PreviewFrameRate", "video.PreviewFrameRate"),
      Get("RotateAngle", "video.RotateAngle"),
      Get("Second", "clock_io.Second"),
      Get("Minute", "clock_io.Minute"),
      Get("Hour", "clock_io.Hour"),
      Get("Date", "clock_io.Date"),
      Get("Month", "clock_io.Month"),
      Get("Day", "clock_io.Day"),
      Get("Year", "clock_io.Year"),
      Get("TimeString", "clock_io.TimeString"),
      Get("IOIn1", "clock_io.IOIn1"),
      Get("IOIn2", "clock_io.IOIn2"),
      Get("IOOut1", "clock_io.IOOut1"),
      Get("IOOut2", "clock_io.IOOut2"),
      Get("AVIFileName", "rec.AVIFileName"),
      Get("PreviewWidth", "video.PreviewWidth"),
      Get("PreviewHeight", "video.PreviewHeight"),
      Get("MACAddress", "config.MACAddress"),
      Get("ErrCode", "conn.ErrCode"),
      Get("IsConnected", "video.IsConnected"),
      Get("FoundIndex", "disc.FoundIndex"),
      Get("DeviceSerialNo", "cred.DeviceSerialNo"),
      Get("AuthType", "cred.AuthType"),
      Get("UserName", "cred.UserName"),
      Get("Password", "cred.Password"),
      Get("AVIBytesWritten", "rec.AVIBytesWritten"),
      Get("Status", "video.Status"),
      Get("Mirror", "video.Mirror"),
      Get("MainhWnd", "video.MainhWnd"),
      Get("CtrlIndex", "video.CtrlIndex"),
      Get("MinDiskSpace", "rec.MinDiskSpace"),
      Get("Recording", "rec.Recording"),
      Get("RecordingInit", "rec.RecordingInit"),
      Get("KBytesPerSecond", "rec.KBytesPerSecond"),
      Get("DisplayDateMode", "video.DisplayDateMode"),
      Get("MotionDetectMode", "motion.MotionDetectMode"),
      Get("MotionSensitivity", "motion.MotionSensitivity"),
      Get("EMailFileName", "snapshots.EMailFileName"),
      Get("EMailhWnd", "video.EMailhWnd"),
      Get("TCPMode", "conn.TCPMode"),
      Get("Active", "video.Active"),
      Get("ProxyFlag", "conn.ProxyFlag"),
      Get("ProxyServer", "conn.ProxyServer"),
      Get("ProxyPort", "conn.ProxyPort"),
      Get("RemoteWeb", "conn.RemoteWeb"),
      Get("ImageUpload", "clock_io.ImageUpload"),
      Get("SendMailID", "mail.SendMailID"),
      Get("SendMailPWD", "mail.SendMailPWD"),
      Get("MailServer", "mail.MailServer"),
      Get("SendTo", "mail.SendTo"),
      Get("From", "mail.From"),
      Get("Subject", "mail.Subject"),
      Get("MessageText", "mail.MessageText"),
      Get("AttachmentCount", "mail.AttachmentCount"),
      {"Attachments", Kind::kGet, {Long(3)}, {}, {"@mail.Attachments"}},
      Get("EmailImage", "clock_io.EmailImage"),
      Get("LUUIDNum", "disc.LUUIDNum"),
      Get("PT_Support", "f4xx.m_byQrb4xxDevInfo[family4xx::devinfo::kPanTilt]"),
      Get("Wireless_Support", "f4xx.m_byQrb4xxDevInfo[family4xx::devinfo::kWireless]"),
      Get("Qrb4xxSPort", "f4xx.Qrb4xxSPort"),
      Get("Qrb4xxCPort", "f4xx.Qrb4xxCPort"),
      Get("m_sQrb4XXHName", "f4xx.m_sQrb4XXHName"),
      Get("Qrb4xxIPort", "f4xx.Qrb4xxIPort"),
      {"VersionInfo", Kind::kGet, {}, {}, {"4.54.0.0"}},

      Put("Enabled", Bool(false), "m_bEnabled", "0"),
      Put("RemotePort", Long(8123), "conn.RemotePort", "8123"),
      Put("Timeout", Long(300), "conn.Timeout", "300"),
      Put("RotateAngle", Long(90), "video.RotateAngle", "90"),
      Put("AVIFileName", Text("clip.avi"), "rec.AVIFileName", "clip.avi"),
      Put("PreviewWidth", Long(640), "video.PreviewWidth", "640"),
      Put("PreviewHeight", Long(480), "video.PreviewHeight", "480"),
      {"MACAddress",
       Kind::kPut,
       {Text("1.2.3.4.5.6")},
       {{"config.MACAddress", "1.2.3.4.5.6"}, {"conn.m_byCameraMAC", "1.2.3.4.5.6"}}},
      Put("FoundIndex", Long(7), "disc.FoundIndex", "7"),
      Put("DeviceSerialNo", Text("YWxpY2U6cHc="), "cred.DeviceSerialNo", "YWxpY2U6cHc="),
      Put("AuthType", Long(1), "cred.AuthType", "1"),
      Put("UserName", Text("alice"), "cred.UserName", "alice"),
      Put("Password", Text("secret"), "cred.Password", "secret"),
      Put("Mirror", Long(1), "video.Mirror", "1"),
      Put("MainhWnd", Long(4242), "video.MainhWnd", "4242"),
      Put("CtrlIndex", Long(9), "video.CtrlIndex", "9"),
      Put("MinDiskSpace", Long(500), "rec.MinDiskSpace", "500"),
      Put("KBytesPerSecond", Long(64), "rec.KBytesPerSecond", "64"),
      Put("DisplayDateMode", Long(2), "video.DisplayDateMode", "2"),
      Put("MotionDetectMode", Long(1), "motion.MotionDetectMode", "1"),
      Put("MotionSensitivity", Long(8), "motion.MotionSensitivity", "8"),
      Put("EMailFileName", Text("mail.jpg"), "snapshots.EMailFileName", "mail.jpg"),
      Put("EMailhWnd", Long(77), "video.EMailhWnd", "77"),
      Put("TCPMode", Long(1), "conn.TCPMode", "1"),
      Put("Active", Bool(false), "video.Active", "0"),
      Put("ProxyFlag", Long(1), "conn.ProxyFlag", "1"),
      Put("ProxyServer", Text("proxy.test"), "conn.ProxyServer", "proxy.test"),
      Put("ProxyPort", Long(3128), "conn.ProxyPort", "3128"),
      Put("SendMailID", Text("mailer"), "mail.SendMailID", "mailer"),
      Put("SendMailPWD", Text("mailpw"), "mail.SendMailPWD", "mailpw"),
      Put("MailServer", Text("127.0.0.1:2525"), "mail.MailServer", "127.0.0.1:2525"),
      Put("SendTo", Text("to@test"), "mail.SendTo", "to@test"),
      Put("From", Text("from@test"), "mail.From", "from@test"),
      Put("Subject", Text("subject"), "mail.Subject", "subject"),
      Put("MessageText", Text("text"), "mail.MessageText", "text"),
      Put("AttachmentCount", Long(3), "mail.AttachmentCount", "3"),
      {"Attachments", Kind::kPut, {Long(2), Text("pic.jpg")}, {{"mail.Attachments", "pic.jpg"}}},
      Put("LUUIDNum", Long(4), "disc.LUUIDNum", "4"),
      Put("Set4XXStatus", Long(2), "video.Status", "2"),
      Put("Qrb4xxSPort", Long(6001), "f4xx.Qrb4xxSPort", "6001"),
      Put("Qrb4xxCPort", Long(6000), "f4xx.Qrb4xxCPort", "6000"),
      Put("Qrb4xxIPort", Long(6100), "f4xx.Qrb4xxIPort", "6100"),

      {"StartRecording", Kind::kMethod, {}, {{"rec.Recording", "1"}}},
      {"StopRecording", Kind::kMethod, {}, {{"rec.Recording", "0"}}},
      {"Capture",
       Kind::kMethod,
       {Text("snap.jpg")},
       {{"snapshots.m_sCaptureFile", "snap.jpg"}, {"snapshots.m_bCaptureRequest", "1"}},
       {"-1"}},

      // Accepted and ignored.
      {"PreviewFrameRate", Kind::kPut, {Long(15)}},
      {"test", Kind::kGet, {}, {}, {"*"}},
      {"test", Kind::kPut, {Long(1)}},
      {"PT_Support", Kind::kPut, {Long(1)}},
      {"Wireless_Support", Kind::kPut, {Long(1)}},
      {"m_sQrb4XXHName", Kind::kPut, {Text("name")}},
      {"DoEvents", Kind::kMethod},
  };
  return rows;
}

// No camera or network is set up here, so a member that needs a connection to give its result
// belongs in another table.
TEST(StateWiring, EachReachesItsOwnField) {
  for (const Row& row : StateRows()) {
    // Each row gets a new session, so rows do not depend on their order: StopRecording has to
    // bring rec.Recording from 149 to 0, whether or not StartRecording ran before it.
    CGif89a3 c;
    // This must come before the call. The "@" texts tell fields apart only while each holds a
    // different value, and a put is seen only if the field started out different.
    SetSentinels(c);
    // A fatal failure inside ends this row alone; the loop goes on, and the trace set there names
    // the member that failed.
    ExpectRow(c, row);
  }
}

}  // namespace

// Properties with both a getter and a put appear twice under one name, so the kind is needed to
// tell the entries apart. The function sits outside the unnamed namespace because the header
// declares it for use by other files.
std::vector<MemberRef> StateTableMembers() { return MembersOf(StateRows()); }

}  // namespace wiring
