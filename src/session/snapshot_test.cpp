// Snapshots: Capture through the pipeline, CaptureEx into registered buffers,
// handing pictures on (including ones longer than the last-picture buffer),
// and the snapshot and motion settings members.
#include "session/snapshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "control/gif89a3.h"
#include "platform/com/bstr.h"
#include "platform/com/codepage.h"
#include "session/pipeline.h"
#include "session/pipeline_test_util.h"

namespace session {
namespace {

// A failed stat of whatever kind counts as absent, so an unreachable path reads like a missing
// file.
bool Exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}
// The Bstr returned is a temporary: a pointer taken with .get() in a call's argument is good only
// until that full expression ends.
com::Bstr Text(const std::string& s) { return com::Bstr::Attach(com::AnsiToBstr(s)); }

// Member order matters: parts is built from g's fields, so g must be declared before it, and host
// must exist before the constructor body stores it in MainhWnd. The destructor body runs before
// the members go, so the window is destroyed while g is still whole.
struct Control {
  CGif89a3 g;
  win::HWND host = win::CreateWindow();
  PipelineParts parts{g.video, g.pictures, g.motion, g.snapshots, g.rec, g.cred.AuthType, g.m_hWnd};
  PipelineBuffers scratch;
  Control() { g.video.MainhWnd = host; }
  ~Control() { win::DestroyWindow(host); }
  // Same order as DeliverPicture, hand-on first and pipeline second, but on the test's own thread,
  // with no observer and no pipeline lock.
  void Picture(const std::vector<uint8_t>& jpeg) {
    HandOnPicture(g.pictures, jpeg.data(), jpeg.size());
    RunPicturePipeline(parts, jpeg.data(), jpeg.size(), scratch);
  }
  // Takes every waiting message off the host's queue and counts those equal to msg. Other kinds
  // are dropped too, so a later call sees only what was posted after this one.
  int Posted(uint32_t msg) {
    int n = 0;
    while (auto m = win::GetMessage(host, 0)) n += m->message == msg;
    return n;
  }
};

TEST(Snapshot, TwoCapturesBeforeAPictureWriteOneFileUnderTheSecondName) {
  Control c;
  const std::string first = testing::TempPath("first.jpg"), second = testing::TempPath("second.jpg");
  // Leftovers of an earlier run would make the Exists(first) check fail, or let the load of the
  // second file pass without a write.
  std::remove(first.c_str());
  std::remove(second.c_str());
  LONG v = 0;
  EXPECT_EQ(c.g.Capture(Text(first).get(), &v), S_OK);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(c.g.Capture(Text(second).get(), &v), S_OK);
  EXPECT_EQ(c.g.Capture(nullptr, &v), S_OK);  // a null name keeps the second
  // The request is a flag and not a count: three calls leave it at 1, so the next picture serves
  // them all with one file and one notification.
  EXPECT_EQ(c.g.snapshots.m_bCaptureRequest.load(), 1);
  c.Picture(testing::SolidJpeg(64, 48, 0x3366CC));
  EXPECT_FALSE(Exists(first));
  EXPECT_EQ(testing::LoadJpegFile(second).width(), 64);
  EXPECT_EQ(c.Posted(kMsgCaptured), 1);
  c.Picture(testing::SolidJpeg(64, 48, 0x3366CC));  // request done: no second write
  EXPECT_EQ(c.Posted(kMsgCaptured), 0);

  // An unwritable name: the notification comes all the same.
  EXPECT_EQ(c.g.Capture(Text("/nonexistent-dir/x.jpg").get(), &v), S_OK);
  c.Picture(testing::SolidJpeg(64, 48, 0x3366CC));
  EXPECT_EQ(c.Posted(kMsgCaptured), 1);
  EXPECT_EQ(c.g.Capture(Text("x").get(), nullptr), E_POINTER);
  std::remove(second.c_str());
}

TEST(Snapshot, CaptureExCopiesIntoRegisteredBuffersOnly) {
  Control c;
  std::vector<uint8_t> pic(5000);
  // 31 is odd, so the byte pattern repeats only after 256 bytes and a shifted copy would not
  // compare equal. pic[0] is 0, which differs from the 0xEE fill.
  for (size_t i = 0; i < pic.size(); ++i) pic[i] = uint8_t(i * 31);
  HandOnPicture(c.g.pictures, pic.data(), pic.size());

  std::vector<uint8_t> buf(8000, 0xEE);
  ASSERT_TRUE(RegisterCaptureBuffer(1234, buf));
  EXPECT_FALSE(RegisterCaptureBuffer(0, buf));
  struct Case {
    LONG token, len;
    HRESULT hr;
    LONG pval;
  } cases[] = {
      {1234, 4999, S_OK, 0},                                   // one byte short: nothing copied
      {1234, 9000, S_OK, 0},                                   // more than the registered buffer holds
      {1234, -1, S_OK, 0},      {999, 5000, E_INVALIDARG, 0},  // no such buffer: never written through
      {1234, 5000, S_OK, 5000},
  };
  // The one successful row stands last, because the rows before it check that buf[0] still holds
  // the fill. Starting v at 77 shows that each call writes its result, the refused token included.
  for (const Case& k : cases) {
    LONG v = 77;
    EXPECT_EQ(c.g.CaptureEx(k.token, k.len, &v), k.hr) << k.token << "/" << k.len;
    EXPECT_EQ(v, k.pval) << k.token << "/" << k.len;
    if (k.pval == 0) {
      EXPECT_EQ(buf[0], 0xEE);
    }
  }
  EXPECT_TRUE(std::equal(pic.begin(), pic.end(), buf.begin()));
  // First byte behind the 5000 copied; the fill still there shows that the copy stopped at the
  // picture's length.
  EXPECT_EQ(buf[5000], 0xEE);
  // The registry is process-wide and holds only a span, so the entry has to go before buf is
  // destroyed at the end of the test.
  UnregisterCaptureBuffer(1234);
  LONG v;
  EXPECT_EQ(c.g.CaptureEx(1234, 5000, &v), E_INVALIDARG);
  EXPECT_EQ(c.g.CaptureEx(1234, 5000, nullptr), E_POINTER);
}

TEST(Snapshot, FirstPictureWaitIsBounded) {
  PictureBuffers fresh;  // m_bLastJpegBusy starts at 1: no picture yet
  std::vector<uint8_t> out(100);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(CopyLastPicture(fresh, out, 200), 0);
  auto waited = std::chrono::steady_clock::now() - t0;
  // The lower bound allows 10 ms of slack under the 200 asked for. The upper one is loose for a
  // busy machine, yet below kCaptureWaitMs (3000), so a call that ignored its wait_ms would fail
  // here.
  EXPECT_GE(waited, std::chrono::milliseconds(190));
  EXPECT_LT(waited, std::chrono::milliseconds(2000));
}

TEST(Snapshot, PictureLongerThanTheLastPictureBufferLeavesItUnchanged) {
  PictureBuffers p;
  // 120000 lies between the two limits: it fits m_byJpeg (160000) but not m_byLastJpeg (100000).
  // out is larger than both pictures, so its size cannot decide which one comes back.
  std::vector<uint8_t> small(300, 1), big(120000, 2), out(150000);
  HandOnPicture(p, small.data(), small.size());
  HandOnPicture(p, big.data(), big.size());
  EXPECT_EQ(p.jpeg_len, 120000u);  // the pipeline still gets the big picture
  EXPECT_EQ(p.m_byJpeg[119999], 2);
  EXPECT_EQ(p.m_lLastJpegLen.load(), 300);  // CaptureEx keeps the last whole picture it can hold
  EXPECT_EQ(p.m_bLastJpegBusy.load(), 0);
  EXPECT_EQ(CopyLastPicture(p, out, 0), 300);
  EXPECT_EQ(out[0], 1);
  std::vector<uint8_t> huge(200000, 3);  // beyond m_byJpeg: cut to its size
  HandOnPicture(p, huge.data(), huge.size());
  EXPECT_EQ(p.jpeg_len, PictureBuffers::kJpegSize);
}

TEST(Snapshot, SettingsMembers) {
  CGif89a3 g;
  LONG v = 0;
  EXPECT_EQ(g.put_MotionDetectMode(12), S_OK);
  EXPECT_EQ(g.get_MotionDetectMode(&v), S_OK);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(g.get_MotionSensitivity(&v), S_OK);
  EXPECT_EQ(v, 5);
  // A negative value comes back as it was put: the setter neither clamps nor refuses it.
  EXPECT_EQ(g.put_MotionSensitivity(-100), S_OK);
  EXPECT_EQ(g.get_MotionSensitivity(&v), S_OK);
  EXPECT_EQ(v, -100);
  EXPECT_EQ(g.get_MotionSensitivity(nullptr), E_POINTER);

  com::Bstr name;
  EXPECT_EQ(g.get_EMailFileName(name.out()), S_OK);
  EXPECT_EQ(com::BstrToAnsi(name.get()), "");
  EXPECT_EQ(g.put_EMailFileName(Text("motion.jpg").get()), S_OK);
  EXPECT_EQ(g.put_EMailFileName(nullptr), S_OK);  // null keeps the field
  EXPECT_EQ(g.get_EMailFileName(name.out()), S_OK);
  EXPECT_EQ(com::BstrToAnsi(name.get()), "motion.jpg");
  // The e-mail name and the capture name are separate fields; setting the first leaves the second
  // at its starting value.
  EXPECT_EQ(g.snapshots.m_sCaptureFile.get(), "temp.jpg");
}

}  // namespace
}  // namespace session
