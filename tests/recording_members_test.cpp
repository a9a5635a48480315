// The recording members of the control, and a control destroyed while it
// records leaving a complete file.
#include <gtest/gtest.h>

#include <memory>

#include "control/gif89a3.h"
#include "platform/com/bstr.h"
#include "platform/com/codepage.h"
#include "recording_fixture.h"

namespace rectest {
namespace {

// Frees the string it is given, so the caller's variable must be filled by another getter before
// it is used again.
std::string Text(BSTR b) {
  std::string s = com::BstrToAnsi(b);
  SysFreeString(b);
  return s;
}

TEST(RecordingMembers, SettingsAndDefaults) {
  CGif89a3 c;
  BSTR name = nullptr;
  ASSERT_EQ(c.get_AVIFileName(&name), S_OK);
  EXPECT_EQ(Text(name), "Untitle.avi");
  com::Bstr rec_name(u"/tmp/x.avi");
  EXPECT_EQ(c.put_AVIFileName(rec_name.get()), S_OK);
  // S_OK alone would not show that the null was ignored, so the name is read back below.
  EXPECT_EQ(c.put_AVIFileName(nullptr), S_OK);  // a null name keeps the field
  ASSERT_EQ(c.get_AVIFileName(&name), S_OK);
  EXPECT_EQ(Text(name), "/tmp/x.avi");

  LONG v = 0;
  EXPECT_EQ(c.get_MinDiskSpace(&v), S_OK);
  EXPECT_EQ(v, 200);
  EXPECT_EQ(c.put_MinDiskSpace(0), S_OK);
  EXPECT_EQ(c.get_MinDiskSpace(&v), S_OK);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(c.get_KBytesPerSecond(&v), S_OK);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(c.put_KBytesPerSecond(200), S_OK);
  EXPECT_EQ(c.get_KBytesPerSecond(&v), S_OK);
  EXPECT_EQ(v, 200);

  EXPECT_EQ(c.get_AVIBytesWritten(nullptr), E_POINTER);
  EXPECT_EQ(c.get_Recording(nullptr), E_POINTER);
  EXPECT_EQ(c.get_RecordingInit(nullptr), E_POINTER);
  EXPECT_EQ(c.get_AVIBytesWritten(&v), S_OK);
  EXPECT_EQ(v, 0);
}

TEST(RecordingMembers, RecordingFlagsReadTheirLow16Bits) {
  CGif89a3 c;
  // A start value that is neither 0 nor 1 shows that the getter really wrote its result.
  VARIANT_BOOL b = -5;
  EXPECT_EQ(c.StartRecording(), S_OK);
  EXPECT_EQ(c.get_Recording(&b), S_OK);
  EXPECT_EQ(b, 1);  // not VARIANT_TRUE
  // Nonzero as a 32-bit field, but its low 16 bits are 0, so the getter reports 0.
  c.rec.Recording = 0x10000;
  EXPECT_EQ(c.get_Recording(&b), S_OK);
  EXPECT_EQ(b, 0);
  // The low 16 bits are 0xFFFF, which is -1 in the signed 16-bit VARIANT_BOOL.
  c.rec.RecordingInit = 0x1FFFF;
  EXPECT_EQ(c.get_RecordingInit(&b), S_OK);
  EXPECT_EQ(b, -1);
  // The flag was set by hand with no file open; it is cleared so that StopRecording and the
  // destructor meet a control that is not recording.
  c.rec.RecordingInit = 0;
  EXPECT_EQ(c.StopRecording(), S_OK);
  EXPECT_EQ(c.rec.Recording.load(), 0);
}

// StartRecording asks, the next picture opens; StopRecordingImmediately
// closes at once and leaves the control playing (Status 1).
TEST(RecordingMembers, StartAndStopImmediately) {
  TempDir tmp;
  CGif89a3 c;
  // Reports 1 TiB free, so the default MinDiskSpace of 200 cannot stop the recording on a machine
  // with a full disk.
  c.rec.env.FreeBytes = [](const std::string&) { return std::optional<uint64_t>(uint64_t(1) << 40); };
  c.rec.AVIFileName.set(tmp / "a.avi");
  c.video.Status = 1;
  EXPECT_EQ(c.StartRecording(), S_OK);
  EXPECT_EQ(c.rec.RecordingInit.load(), 0);  // nothing opens before a picture
  Picture pic = Picture::Make(160, 120);
  session::RecordingStep(c.rec, c.video, c.cred.AuthType.load(), pic.bmi, nullptr, pic.px.data(), true);
  VARIANT_BOOL init = 0;
  EXPECT_EQ(c.get_RecordingInit(&init), S_OK);
  EXPECT_EQ(init, 1);
  LONG status = 0, bytes = 0;
  EXPECT_EQ(c.get_Status(&status), S_OK);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(c.get_AVIBytesWritten(&bytes), S_OK);
  EXPECT_GT(bytes, 0);
  // StopRecording would leave the file open until the next picture; here no further picture is
  // offered.
  EXPECT_EQ(c.StopRecordingImmediately(), S_OK);
  EXPECT_EQ(c.get_Status(&status), S_OK);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(c.get_RecordingInit(&init), S_OK);
  EXPECT_EQ(init, 0);
  EXPECT_EQ(c.get_AVIBytesWritten(&bytes), S_OK);
  EXPECT_EQ(bytes, 0);
  // The count is the last slot plus one, empty slots included: the single picture sits in slot 1,
  // which gives 2.
  EXPECT_EQ(avi::probe::ProbeFile(tmp / "a.avi").nb_frames, 2);  // finished: slots 0 and 1
}

// A control destroyed in the middle of a recording finishes its file.
TEST(RecordingMembers, DestructionFinishesTheFile) {
  // Declared outside the inner block so that the directory outlives the control and the file can
  // still be probed.
  TempDir tmp;
  Picture pic = Picture::Make(160, 120);
  {
    auto c = std::make_unique<CGif89a3>();
    c->rec.env.FreeBytes = [](const std::string&) { return std::optional<uint64_t>(uint64_t(1) << 40); };
    c->rec.AVIFileName.set(tmp / "d.avi");
    // On the real counter this quick loop would offer all three pictures within 1/30 s and some
    // would be dropped; here each gets its own slot.
    OneSlotPerPicture(c->rec.env);
    c->StartRecording();
    for (int i = 0; i < 3; ++i) {
      session::RecordingStep(c->rec, c->video, 0, pic.bmi, nullptr, pic.px.data(), true);
    }
    // The file is still open and nobody has asked to stop, so only the destructor at the end of
    // this block can finish it.
    ASSERT_EQ(c->rec.RecordingInit.load(), 1);
  }
  avi::probe::Probe p = avi::probe::ProbeFile(tmp / "d.avi");
  EXPECT_EQ(p.nb_read_frames, 3);
  // A frame count above 0 means the index was written, which an unfinished file lacks.
  EXPECT_GT(p.nb_frames, 0);
}

}  // namespace
}  // namespace rectest
