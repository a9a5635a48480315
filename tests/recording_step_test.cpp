// The recording step driven directly with synthetic pictures: the slot time
// line, the data-rate blocks, the free-space rule, the failure paths with
// their notifications, pictures that change, and every way a file ends.
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "recording_fixture.h"

namespace rectest {
namespace {

using session::kMaxAviBytes;

class RecordingStepTest : public RecordingFixture {};

// Pictures land on the 30-a-second time line by their arrival: the first in
// slot 1, later ones at elapsed seconds * 30, and one that arrives within
// the same 1/30 s as the previous takes the next slot; one more in that
// 1/30 s is not written (slot 0 below), so the line never runs ahead. The
// file keeps the empty slots, so it lasts as long as the recording did.
TEST_F(RecordingStepTest, SlotTimeLine) {
  struct Case {
    const char* name;
    std::vector<int64_t> ms;
    std::vector<long> slots;     // 0: not written
    bool counter_fails = false;  // after the file was opened
  } cases[] = {
      {"ten_per_second",
       {0, 100, 200, 300, 400, 500, 600, 700, 800, 900},
       {1, 3, 6, 9, 12, 15, 18, 21, 24, 27}},
      {"within_one_frame", {0, 10, 20, 40, 70}, {1, 0, 0, 2, 3}},
      {"late_then_early", {0, 100, 110, 120, 200}, {1, 3, 4, 0, 6}},
      {"slow_camera", {0, 2000, 4000, 4500}, {1, 60, 120, 135}},
      {"burst_then_gap", {0, 5, 1000}, {1, 0, 30}},
      {"counter_fails", {0, 500, 1000}, {1, 2, 3}, true},
  };
  Picture pic = Picture::Make(160, 120);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Path(std::string(c.name) + ".avi");
    rec.AVIFileName.set(path);
    counter_ok = true;
    rec.Recording = 1;
    int32_t bytes = 0;
    long slot = 0;
    std::vector<long> written;
    for (size_t i = 0; i < c.ms.size(); ++i) {
      OfferAt(Picture::Make(160, 120, 24, int(i)), c.ms[i]);
      if (c.counter_fails) counter_ok = false;
      ASSERT_EQ(rec.RecordingInit.load(), 1);
      EXPECT_EQ(video.Status.load(), 2);
      if (c.slots[i] != 0) {
        slot = c.slots[i];
        written.push_back(slot);
        EXPECT_GT(rec.AVIBytesWritten.load(), bytes);  // grows by each frame's bytes
      } else {
        EXPECT_EQ(rec.AVIBytesWritten.load(), bytes);
      }
      EXPECT_EQ(rec.recorder.m_nSlot, slot);
      EXPECT_EQ(rec.recorder.m_nLastSlot, slot);
      bytes = rec.AVIBytesWritten.load();
    }
    // StopRecording: the file stays open until the next picture.
    rec.Recording = 0;
    EXPECT_EQ(rec.RecordingInit.load(), 1);
    Offer(pic);
    EXPECT_EQ(rec.RecordingInit.load(), 0);
    EXPECT_EQ(rec.AVIBytesWritten.load(), 0);
    EXPECT_EQ(video.Status.load(), 1);
    EXPECT_TRUE(Notices().empty());

    ExpectCompleteFile(path, long(written.size()), pic);
    avi::probe::Probe p = avi::probe::ProbeFile(path);
    EXPECT_EQ(p.pts, written);
    EXPECT_EQ(p.nb_frames, written.back() + 1);
    if (!c.counter_fails) {
      // Slot 1 at the start, and at most one slot ahead after it.
      double wall = (c.ms.back() - c.ms.front()) / 1000.0;
      EXPECT_GE(p.duration, wall - 1e-6);
      EXPECT_LE(p.duration, wall + 2 / 30.0 + 1e-6) << "wall " << wall;
    }
  }
}

// A camera far faster than 30 pictures a second (an unpaced TCP-mode
// camera sends thousands): the file lasts as long as the recording, with
// one picture in every slot.
TEST_F(RecordingStepTest, FastCameraKeepsTheTimeLine) {
  rec.Recording = 1;
  const int64_t kPictures = 2000;  // four a millisecond for half a second
  for (int64_t i = 0; i < kPictures; ++i) {
    OfferAt(Picture::Make(160, 120, 24, int(i % 50)), i / 4);
    ASSERT_LE(rec.recorder.m_nLastSlot, (i / 4) * 30 / 1000 + 1)
        << "ahead of the clock at " << i / 4 << " ms";
  }
  const std::string path = Path();
  rec.Recording = 0;
  Offer(Picture::Make(160, 120));
  avi::probe::Probe p = avi::probe::ProbeFile(path);
  ASSERT_TRUE(p.ok);
  EXPECT_NEAR(p.duration, 0.5, 2 / 30.0);
  ASSERT_EQ(p.pts.size(), 15u);  // the last picture, at 499 ms, is in slot 14: slots 1 to 15, every one
  for (size_t i = 0; i < p.pts.size(); ++i) EXPECT_EQ(p.pts[i], long(i + 1));
  EXPECT_EQ(Count("CAVIGenerator: more than 30 pictures a second; the first of each slot is kept"), 1);
}

// The data rate picks the compressor's parameter block when the file opens.
TEST_F(RecordingStepTest, DataRateBlocks) {
  struct Case {
    int32_t kbytes;
    uint32_t size;
    int value;  // byte 14 of the 120-byte block, or the 4-byte block's value
  } cases[] = {{200, 120, 0x69}, {150, 4, 75}, {1600, 120, 0x99}, {0, 4, 75}};
  Picture pic = Picture::Make(160, 120);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kbytes);
    rec.KBytesPerSecond = c.kbytes;
    rec.Recording = 1;
    Offer(pic);
    ASSERT_EQ(rec.RecordingInit.load(), 1);
    ASSERT_EQ(rec.recorder.CodecParamsSizeUsed(), c.size);
    const auto* b = static_cast<const uint8_t*>(rec.recorder.CodecParamsUsed());
    int value = c.size == 120 ? b[14] : int(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
    EXPECT_EQ(value, c.value);
    rec.Recording = 0;
    Offer(pic);
  }
}

// Free space below MinDiskSpace: no file at the start (8), the file closed
// while recording (7). MinDiskSpace 0 and AuthType other than 0 switch the
// checks off; a free space that cannot be read lets recording go on.
TEST_F(RecordingStepTest, FreeSpaceRule) {
  constexpr uint64_t MiB = 1048576;
  struct Case {
    const char* name;
    int32_t min_disk;
    int32_t auth;
    std::optional<uint64_t> free_at_start;
    std::optional<uint64_t> free_later;  // from the third picture on
    std::vector<intptr_t> notices;
    long frames;  // frames in the file; -1: no file
  } cases[] = {
      {"short_at_start", 200, 0, 100 * MiB, 100 * MiB, {8}, -1},
      {"just_enough", 200, 0, 200 * MiB, 200 * MiB, {}, 4},
      {"short_while_recording", 200, 0, 300 * MiB, 199 * MiB, {7}, 2},
      {"check_off", 0, 0, 0, 0, {}, 4},
      {"auth_type_1_skips", 200, 1, 0, 0, {}, 4},
      {"unknown_free_space", 200, 0, std::nullopt, std::nullopt, {}, 4},
  };
  Picture pic = Picture::Make(160, 120);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Path(std::string(c.name) + ".avi");
    rec.AVIFileName.set(path);
    rec.MinDiskSpace = c.min_disk;
    auth_type = c.auth;
    free_bytes = c.free_at_start;
    free_paths.clear();
    debug_lines.clear();
    rec.Recording = 1;
    for (int i = 0; i < 4; ++i) {
      if (i == 2) free_bytes = c.free_later;
      OfferAt(pic, i * 100);
    }
    EXPECT_EQ(Notices(), c.notices);
    if (!c.notices.empty()) {
      EXPECT_EQ(rec.Recording.load(), 0);
      EXPECT_EQ(rec.RecordingInit.load(), 0);
    }
    if (c.auth != 0 || c.min_disk == 0) {
      EXPECT_TRUE(free_paths.empty());
    }
    for (const std::string& p : free_paths) EXPECT_EQ(p, path);  // the file's own file system
    if (!c.free_at_start && c.min_disk) {
      EXPECT_EQ(Count("CAVIGenerator: free space unknown for \"" + path + "\"; recording goes on"), 1);
    }
    rec.Recording = 0;
    Offer(pic);
    if (c.frames < 0) {
      EXPECT_FALSE(fs::exists(path));
    } else {
      ExpectCompleteFile(path, c.frames, pic);
    }
  }
}

// No performance counter: nothing opens, Recording is cleared (9).
TEST_F(RecordingStepTest, NoPerformanceCounter) {
  freq_ok = false;
  rec.Recording = 1;
  Offer(Picture::Make(64, 48));
  EXPECT_EQ(Notices(), std::vector<intptr_t>{9});
  EXPECT_EQ(rec.Recording.load(), 0);
  EXPECT_EQ(rec.RecordingInit.load(), 0);
  EXPECT_FALSE(fs::exists(Path()));
}

// A file that cannot be made: 3 at every picture while Recording stays 1,
// nothing more once the host stops.
TEST_F(RecordingStepTest, OpenFailureRetriesAtEveryPicture) {
  rec.AVIFileName.set(Path("no_such_dir/rec.avi"));
  rec.Recording = 1;
  Picture pic = Picture::Make(64, 48);
  for (int i = 0; i < 3; ++i) Offer(pic);
  EXPECT_EQ(Notices(), (std::vector<intptr_t>{3, 3, 3}));
  EXPECT_EQ(rec.Recording.load(), 1);
  EXPECT_EQ(rec.RecordingInit.load(), 0);
  EXPECT_EQ(video.Status.load(), 1);
  EXPECT_EQ(Count("CAVIGenerator::ReleaseEngine"), 3);
  rec.Recording = 0;  // StopRecording
  Offer(pic);
  Offer(pic);
  EXPECT_TRUE(Notices().empty());
  EXPECT_EQ(video.Status.load(), 1);

  // A picture that cannot be recorded fails the same way (its header claims
  // fewer bytes than its rows need).
  rec.AVIFileName.set(Path());
  rec.Recording = 1;
  Picture bad = Picture::Make(64, 48);
  bad.bmi.biSizeImage -= 1;
  Offer(bad);
  EXPECT_EQ(Notices(), std::vector<intptr_t>{3});
}

// Past 838860800 bytes the file is closed (2). The count is set near the
// limit instead of writing 800 MiB.
TEST_F(RecordingStepTest, SizeLimitClosesTheFile) {
  Picture pic = Picture::Make(160, 120);
  rec.Recording = 1;
  OfferAt(pic, 0);
  ASSERT_EQ(rec.RecordingInit.load(), 1);
  rec.AVIBytesWritten = kMaxAviBytes - 1;
  OfferAt(Picture::Make(160, 120, 24, 1), 100);
  EXPECT_EQ(Notices(), std::vector<intptr_t>{2});
  EXPECT_EQ(rec.Recording.load(), 0);
  EXPECT_EQ(rec.RecordingInit.load(), 0);
  EXPECT_EQ(rec.AVIBytesWritten.load(), 0);
  EXPECT_EQ(video.Status.load(), 1);
  ExpectCompleteFile(Path(), 2, pic);

  // A frame that leaves the count at or below the limit changes nothing.
  rec.AVIFileName.set(Path("b.avi"));
  rec.Recording = 1;
  OfferAt(pic, 0);
  rec.AVIBytesWritten = kMaxAviBytes - 50000;  // far more than a frame of this picture
  OfferAt(pic, 100);
  EXPECT_TRUE(Notices().empty());
  EXPECT_EQ(rec.RecordingInit.load(), 1);
}

// A file takes the size and format of its first picture; pictures that
// differ are not written and take no slot. Pictures not shown (motion-only
// recording) are not written either.
TEST_F(RecordingStepTest, PicturesThatDifferOrAreNotShown) {
  struct Case {
    const char* name;
    Picture first, other;
  } cases[] = {
      {"larger", Picture::Make(160, 120), Picture::Make(320, 240)},
      {"smaller", Picture::Make(320, 240), Picture::Make(160, 120)},
      {"rotated", Picture::Make(160, 120), Picture::Make(120, 160)},
      {"grey_then_colour", Picture::Make(160, 120, 8), Picture::Make(160, 120, 24)},
      {"colour_then_grey", Picture::Make(160, 120, 24), Picture::Make(160, 120, 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Path(std::string(c.name) + ".avi");
    rec.AVIFileName.set(path);
    debug_lines.clear();
    rec.Recording = 1;
    OfferAt(c.first, 0);
    OfferAt(c.other, 100);
    EXPECT_EQ(rec.recorder.m_nSlot, 1);
    OfferAt(c.other, 150);
    OfferAt(c.first, 200, /*show=*/false);
    EXPECT_EQ(rec.recorder.m_nSlot, 1);
    OfferAt(c.first, 300);
    EXPECT_EQ(rec.recorder.m_nSlot, 9);
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(Count("CAVIGenerator: picture size or format differs from the file's; not recorded"), 1);
    rec.Recording = 0;
    Offer(c.first);
    ExpectCompleteFile(path, 2, c.first);
    EXPECT_EQ(avi::probe::ProbeFile(path).pts, (std::vector<long>{1, 9}));
  }
}

// Motion-only recording: the file opens at the first picture even when it is
// not shown, and the first picture written takes slot 1 however late it
// comes; later ones keep to the time line counted from the opening.
TEST_F(RecordingStepTest, FirstShownPictureTakesSlotOne) {
  Picture pic = Picture::Make(160, 120);
  rec.Recording = 1;
  OfferAt(pic, 0, /*show=*/false);
  ASSERT_EQ(rec.RecordingInit.load(), 1);
  EXPECT_EQ(rec.recorder.m_nSlot, 0);
  OfferAt(pic, 2000);
  EXPECT_EQ(rec.recorder.m_nSlot, 1);
  OfferAt(pic, 2100);
  EXPECT_EQ(rec.recorder.m_nSlot, 63);
  rec.Recording = 0;
  Offer(pic);
  ExpectCompleteFile(Path(), 2, pic);
  EXPECT_EQ(avi::probe::ProbeFile(Path()).pts, (std::vector<long>{1, 63}));
}

// StopRecordingImmediately while the pipeline is inside its recording step:
// it waits for the step to end and then closes the file; nothing is lost.
TEST_F(RecordingStepTest, StopImmediatelyWaitsForTheStep) {
  Picture pic = Picture::Make(160, 120);
  rec.Recording = 1;
  OfferAt(pic, 0);
  ASSERT_EQ(rec.RecordingInit.load(), 1);

  std::promise<void> entered, release;
  std::shared_future<void> release_f = release.get_future().share();
  std::atomic<bool> first_call{true};
  rec.env.FreeBytes = [&](const std::string&) -> std::optional<uint64_t> {
    if (first_call.exchange(false)) {
      entered.set_value();
      release_f.wait();
    }
    return uint64_t(1) << 40;
  };
  now_us = kStart + 100000;
  std::thread pipeline([&] { Offer(pic); });
  entered.get_future().wait();
  std::atomic<bool> stopped{false};
  std::thread host([&] {
    session::StopRecordingNow(rec, video);
    stopped = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(stopped.load());
  EXPECT_EQ(rec.RecordingInit.load(), 1);
  release.set_value();
  pipeline.join();
  host.join();
  EXPECT_TRUE(stopped.load());
  EXPECT_EQ(rec.RecordingInit.load(), 0);
  EXPECT_EQ(rec.Recording.load(), 0);
  EXPECT_EQ(rec.AVIBytesWritten.load(), 0);
  EXPECT_EQ(video.Status.load(), 1);
  ExpectCompleteFile(Path(), 2, pic);  // the frame of the running step is in

  // Without a file it only sets the fields.
  video.Status = 0;
  session::StopRecordingNow(rec, video);
  EXPECT_EQ(video.Status.load(), 1);
}

// Every way a recording ends leaves a complete, playable file, closed once.
TEST_F(RecordingStepTest, EveryEndLeavesACompleteFile) {
  enum End { kStopThenPicture, kStreamTurn, kStreamEnd, kStopNow, kDestruction };
  struct Case {
    const char* name;
    End end;
  } cases[] = {{"stop_recording", kStopThenPicture},
               {"stream_turn_after_stop", kStreamTurn},
               {"end_of_stream", kStreamEnd},
               {"stop_recording_immediately", kStopNow},
               {"destruction", kDestruction}};
  Picture pic = Picture::Make(160, 120);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Path(std::string(c.name) + ".avi");
    auto state = std::make_unique<session::RecordingState>();
    state->env = rec.env;
    state->AVIFileName.set(path);
    state->Recording = 1;
    debug_lines.clear();
    for (int i = 0; i < 3; ++i) {
      now_us = kStart + i * 100000;
      session::RecordingStep(*state, video, 0, pic.bmi, nullptr, pic.px.data(), true);
    }
    ASSERT_EQ(state->RecordingInit.load(), 1);
    switch (c.end) {
      case kStopThenPicture:
        state->Recording = 0;
        session::RecordingStep(*state, video, 0, pic.bmi, nullptr, pic.px.data(), true);
        break;
      case kStreamTurn:
        session::CloseStoppedRecording(*state, video);  // still recording: nothing happens
        EXPECT_EQ(state->RecordingInit.load(), 1);
        state->Recording = 0;
        session::CloseStoppedRecording(*state, video);
        break;
      case kStreamEnd:
        session::CloseRecording(*state);
        EXPECT_EQ(state->Recording.load(), 0);
        break;
      case kStopNow:
        session::StopRecordingNow(*state, video);
        break;
      case kDestruction:
        state.reset();
        break;
    }
    if (state) {
      EXPECT_EQ(state->RecordingInit.load(), 0);
      EXPECT_EQ(state->AVIBytesWritten.load(), 0);
      if (c.end != kStreamEnd) {
        EXPECT_EQ(video.Status.load(), 1);
      }
    }
    EXPECT_EQ(Count("CAVIGenerator::ReleaseEngine"), 1);
    EXPECT_EQ(Count("CAVIGenerator::AVIFileExit over"), 1);
    state.reset();
    ExpectCompleteFile(path, 3, pic);
  }
}

// A new recording replaces a file of the same name.
TEST_F(RecordingStepTest, NewRecordingReplacesTheFile) {
  Picture pic = Picture::Make(160, 120);
  for (int run = 0; run < 2; ++run) {
    rec.Recording = 1;
    for (int i = 0; i < (run == 0 ? 5 : 2); ++i) OfferAt(pic, i * 100);
    rec.Recording = 0;
    Offer(pic);
  }
  ExpectCompleteFile(Path(), 2, pic);
}

}  // namespace
}  // namespace rectest
