// A camera that now and then sends a picture no decoder takes: the pictures
// after it are counted, shown and recorded as if it had never come, on both
// transports.
#include <gtest/gtest.h>

#include "camsim/camsim.h"
#include "recording_fixture.h"
#include "stream_fixture.h"

namespace {

using streamtest::Session;
using streamtest::WaitUntil;

TEST(DamagedPicture, TheFollowingPicturesAreCountedAndRecorded) {
  constexpr int kEvery = 5;  // pictures 5, 10, 15, ... carry a second start-of-image marker
  rectest::TempDir tmp;
  for (int32_t mode : {1, 0}) {
    SCOPED_TRACE(mode == 1 ? "http" : "tcp");
    auto state = std::make_shared<camsim::CameraState>();
    camsim::TcpSettings t;
    t.frame_rate = 24;  // 40 ms between requests
    state->SetTcp(t);
    camsim::Faults f;
    f.damaged_every = kEvery;
    camsim::HttpOptions ho;
    ho.video.fps = 25;
    ho.faults = f;
    camsim::TcpOptions to;
    to.faults = f;
    std::unique_ptr<camsim::HttpCamera> http;
    std::unique_ptr<camsim::TcpCamera> tcp;
    if (mode == 1)
      http = std::make_unique<camsim::HttpCamera>(state, ho);
    else
      tcp = std::make_unique<camsim::TcpCamera>(state, to);
    Session s(mode == 1 ? http->port() : tcp->port(), mode);
    const std::string path = tmp / (mode == 1 ? "http.avi" : "tcp.avi");
    s.c->rec.AVIFileName.set(path);
    s.c->rec.MinDiskSpace = 0;
    ASSERT_EQ(s.c->StartRecording(), S_OK);
    ASSERT_EQ(s.c->Play(), S_OK);
    // Several damaged pictures go by before the rate is measured.
    ASSERT_TRUE(WaitUntil([&] { return s.handed_on() >= 3 * kEvery; }, 10000));
    double rate = 0;
    s.c->get_FrameRate(&rate);  // starts a new count
    const uint64_t from = s.handed_on();
    ASSERT_TRUE(WaitUntil([&] { return s.handed_on() >= from + 4 * kEvery; }, 10000));
    s.c->get_FrameRate(&rate);
    ASSERT_EQ(s.c->Stop(), S_OK);
    EXPECT_GT(rate, 2.0) << "pictures after a damaged one are no longer counted";

    const uint64_t sent = s.handed_on();
    avi::probe::Probe p = avi::probe::ProbeFile(path);
    ASSERT_TRUE(p.ok);
    // Every good picture was recorded, the damaged ones left out.
    EXPECT_GE(p.nb_read_frames, long(sent - sent / kEvery) - 2);
    EXPECT_LE(p.nb_read_frames, long(sent - sent / kEvery));
    int rc = -1;
    EXPECT_EQ(avi::probe::DecodeErrors(path, &rc), "");
    EXPECT_EQ(rc, 0);
  }
}

}  // namespace
