// The facade's operations against the simulated camera, in both camera kinds
// where the operation exists in both.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "api/automation.h"
#include "camera_fixture.h"
#include "camsim/family4xx_camera.h"
#include "platform/image/jpeg.h"
#include "support/scripted_peer.h"

namespace {

using apitest::Kind;
using apitest::SimCamera;
using namespace std::chrono;

// Each TEST_P body below runs once per Kind, and GetParam() decides which simulator SimCamera
// builds. KindName gives the Http or Tcp suffix, so a failing test names its camera kind.
class EveryKind : public testing::TestWithParam<Kind> {};
INSTANTIATE_TEST_SUITE_P(Api, EveryKind, testing::Values(Kind::kHttp, Kind::kTcp), apitest::KindName);

// Open gets no mode here, so cam.mode() shows the kind it found by itself. The outputs are then
// checked in the simulator's own state, not through a second read by the facade.
TEST_P(EveryKind, OpenSettlesTheKindAndRealTimeDataAndOutputsWork) {
  SimCamera sim(GetParam());
  // The outputs start at opposite values, 0 and 1, so both SetOutput calls below change something.
  // A call that switched the wrong output would leave the checked one as it was.
  sim.state->SetIo({.in1 = 1, .in2 = 0, .out1 = 0, .out2 = 1, .upload = 1, .email = 0});
  tavik::Camera cam;
  ASSERT_TRUE(cam.Open(sim.target()).ok());
  EXPECT_EQ(cam.mode(), GetParam() == Kind::kHttp ? tavik::Mode::kHttp : tavik::Mode::kTcp);

  auto rt = cam.ReadRealTime();
  ASSERT_TRUE(rt.ok()) << rt.status().message();
  EXPECT_EQ(rt->io.output1, 0);
  EXPECT_EQ(rt->io.output2, 1);
  if (GetParam() == Kind::kTcp) {  // only TCP-mode cameras report their inputs
    EXPECT_EQ(rt->io.input1, 1);
    EXPECT_EQ(rt->io.image_upload, 0);  // not in the TCP record
  } else {
    EXPECT_EQ(rt->io.image_upload, 1);
  }
  ASSERT_TRUE(rt->clock.has_value()) << rt->clock_text;

  ASSERT_TRUE(cam.SetOutput(1, true).ok());
  EXPECT_EQ(sim.state->Io().out1, 1);
  ASSERT_TRUE(cam.SetOutput(2, false).ok());
  EXPECT_EQ(sim.state->Io().out2, 0);
  // Outputs are numbered from 1 and there are two, so 3 is refused as an argument.
  EXPECT_EQ(cam.SetOutput(3, true).cause(), tavik::Cause::kInvalidArgument);
}

// Opened again on another camera, a Camera asks that one: the real-time
// connection of a TCP-mode camera does not outlive Open.
TEST(Api, OpenedAgainTheCameraAsksTheNewOne) {
  // The inputs mirror each other, (1, 0) and (0, 1). Both simulators stay up for the whole test,
  // so a connection left over from the first would still answer, and show as input1 = 1 in the
  // second read.
  SimCamera first(Kind::kTcp), second(Kind::kTcp);
  first.state->SetInputs(1, 0);
  second.state->SetInputs(0, 1);
  tavik::Camera cam;
  ASSERT_TRUE(cam.Open(first.target()).ok());
  auto rt = cam.ReadRealTime();
  ASSERT_TRUE(rt.ok()) << rt.status().message();
  EXPECT_EQ(rt->io.input1, 1);

  ASSERT_TRUE(cam.Open(second.target()).ok());
  rt = cam.ReadRealTime();
  ASSERT_TRUE(rt.ok()) << rt.status().message();
  EXPECT_EQ(rt->io.input1, 0);
  EXPECT_EQ(rt->io.input2, 1);
}

TEST_P(EveryKind, SnapshotsRawAndAsShown) {
  SimCamera sim(GetParam(), {}, {.width = 320, .height = 240, .fps = 20});
  tavik::Camera cam;
  ASSERT_TRUE(cam.Open(sim.target()).ok());
  // The view is turned before the raw picture is taken, so the width of 320 below proves that a
  // raw snapshot ignores the view. The picture is not square, which makes a quarter turn visible
  // in its size alone.
  cam.SetView({.rotate = 90});

  auto raw = cam.Snapshot({.raw = true});
  ASSERT_TRUE(raw.ok()) << raw.status().message();
  // The size is checked first because the lines below index two bytes at each end. FF D8 opens a
  // JPEG and FF D9 closes it.
  ASSERT_GE(raw->size(), 4u);
  EXPECT_EQ((*raw)[0], 0xFF);
  EXPECT_EQ((*raw)[1], 0xD8);
  EXPECT_EQ(raw->end()[-2], 0xFF);  // the stream's boundary is not part of the picture
  EXPECT_EQ(raw->end()[-1], 0xD9);
  image::JpegInfo info;
  ASSERT_EQ(image::ReadJpegInfo(raw->data(), raw->size(), &info), image::Status::kOk);
  EXPECT_EQ(info.width, 320);
  EXPECT_FALSE(cam.playing());  // Snapshot started the video for the picture only

  auto shown = cam.Snapshot();
  ASSERT_TRUE(shown.ok()) << shown.status().message();
  ASSERT_EQ(image::ReadJpegInfo(shown->data(), shown->size(), &info), image::Status::kOk);
  EXPECT_EQ(info.width, 240);  // turned by a quarter
  EXPECT_EQ(info.height, 320);
}

TEST(Api, ProbeClockDeviceCommandsAndLogin) {
  camsim::CameraState::Options so;
  // The second user, guest, is there for the password checks at the end, which ask about an
  // account other than the one the camera was opened with.
  so.identity.name = "door";
  so.users = {{"admin", "admin", 1}, {"guest", "guest", 0}};
  SimCamera sim(Kind::kHttp, so);
  tavik::Camera cam;
  ASSERT_TRUE(cam.Open(sim.target()).ok());

  auto dev = cam.Probe();
  ASSERT_TRUE(dev.ok()) << dev.status().message();
  EXPECT_EQ(dev->name, "door");
  EXPECT_EQ(dev->mac, "0.80.194.1.2.3");
  EXPECT_EQ(dev->firmware_version, "1.20b");

  // The date is far from the host's own, so an answer taken from the host's clock could not pass.
  // The 2 s leave room for the time that goes by between setting and reading.
  const local_seconds when = local_days(2004y / 11 / 25) + 13h + 5min + 9s;
  ASSERT_TRUE(cam.SetClock(when).ok());
  auto clock = cam.ReadClock();
  ASSERT_TRUE(clock.ok()) << clock.status().message();
  EXPECT_LE(abs(*clock - when), 2s);

  // The counter is read before Reset and only has to grow, so the check holds however far one
  // reset moves it.
  const uint64_t generation = sim.state->ResetGeneration();
  ASSERT_TRUE(cam.Reset().ok());
  EXPECT_GT(sim.state->ResetGeneration(), generation);
  ASSERT_TRUE(cam.SetImageConfig({.resolution = 2, .compression = 1, .brightness = 70}).ok());
  EXPECT_EQ(sim.state->Image().brightness, 70);
  // A hue of 40000 is refused here, although SetConfigValue accepts 65535 for ImageHue in the next
  // test: the two calls do not share one range.
  EXPECT_EQ(cam.SetImageConfig({.hue = 40000}).cause(), tavik::Cause::kInvalidArgument);

  // Each value_or fallback is the opposite of the expected answer, so a call that fails also fails
  // the test instead of passing as a plain yes or no.
  EXPECT_EQ(cam.RequiresLogin().value_or(false), true);
  EXPECT_EQ(cam.CheckPassword("guest", "nope").value_or(true), false);
  EXPECT_EQ(cam.CheckPassword("guest", "guest").value_or(false), true);
}

// ReadConfig fetches the block, the Get and Set calls work on it by field name, and WriteConfig
// sends it to the camera. Before the first ReadConfig there is no block to look in, so even a
// valid name is refused.
TEST(Api, ConfigurationValuesAreCheckedBeforeTheBlockChanges) {
  SimCamera sim(Kind::kHttp);
  tavik::Camera cam;
  ASSERT_TRUE(cam.Open(sim.target()).ok());
  EXPECT_EQ(cam.GetConfigValue("SysName").status().cause(), tavik::Cause::kInvalidArgument);  // not read yet
  ASSERT_TRUE(cam.ReadConfig().ok());
  EXPECT_EQ(std::get<std::string>(cam.GetConfigValue("SysName").value()), "camsim");

  struct Case {
    const char* name;
    tavik::ConfigValue value;
    tavik::Cause cause;
  };
  // Every row must be refused, and the cause matters too: SysLANPortMac is a known name that
  // cannot be set under that spelling, so it gives kNotSupported, while an unknown name gives
  // kInvalidArgument.
  const Case refused[] = {
      {"SysName", std::string(33, 'x'), tavik::Cause::kInvalidArgument},  // 32 bytes kept
      {"SysName", int64_t(5), tavik::Cause::kInvalidArgument},            // a text field
      {"ImageHue", int64_t(70000), tavik::Cause::kInvalidArgument},       // 16 bits
      {"UserIndex", int64_t(64), tavik::Cause::kInvalidArgument},         // records 0-63
      {"SysIPAddress", std::string("10.0.0.256"), tavik::Cause::kInvalidArgument},
      {"SysLANPortMac", std::string("0.1.2.3.4.5"),
       tavik::Cause::kNotSupported},  // written as SysLANDPortMac
      {"NoSuchName", int64_t(1), tavik::Cause::kInvalidArgument},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cam.SetConfigValue(c.name, c.value).cause(), c.cause);
  }
  // The name is still the camera's own after two refused writes to it. A text cut to 32 x's, or a
  // 5 stored as text, would show here.
  EXPECT_EQ(std::get<std::string>(cam.GetConfigValue("SysName").value()), "camsim");

  // These are the largest values that fit: 32 bytes fill the name field completely, and 65535 sets
  // all 16 bits, which read as a signed number give -1.
  ASSERT_TRUE(cam.SetConfigValue("SysName", std::string(32, 'n')).ok());
  ASSERT_TRUE(cam.SetConfigValue("ImageHue", int64_t(65535)).ok());
  EXPECT_EQ(std::get<int64_t>(cam.GetConfigValue("ImageHue").value()), -1);  // 16 bits read back signed
  ASSERT_TRUE(cam.WriteConfig().ok());
  EXPECT_EQ(sim.state->GetIdentity().name, std::string(32, 'n'));

  auto users = cam.Users();
  ASSERT_TRUE(users.ok());
  ASSERT_EQ(users->size(), 1u);
  EXPECT_EQ((*users)[0].name, "admin");
  // Only one field is too long in each call, a 13-character name and then a 9-character password,
  // so each limit is tested by itself.
  EXPECT_EQ(cam.AddUser({"thirteen-char", "x", 1}).cause(), tavik::Cause::kInvalidArgument);
  EXPECT_EQ(cam.AddUser({"ok", "ninechars", 1}).cause(), tavik::Cause::kInvalidArgument);
  ASSERT_TRUE(cam.AddUser({"viewer", "secret", 0}).ok());
  // The list holds two users now, so 5 is past its end. The count of two after WriteConfig also
  // shows that neither the refused additions nor this call changed the list.
  EXPECT_EQ(cam.DeleteUser(5).cause(), tavik::Cause::kInvalidArgument);
  ASSERT_TRUE(cam.WriteConfig().ok());
  ASSERT_EQ(sim.state->Users().size(), 2u);
  EXPECT_EQ(sim.state->Users()[1], (camsim::User{"viewer", "secret", 0}));
}

TEST(Api, RecordsAFileAndSaysWhatWasWritten) {
  SimCamera sim(Kind::kHttp, {}, {.width = 160, .height = 120, .fps = 20});
  const std::filesystem::path dir = testing::TempDir() + "api_record_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  tavik::Camera cam;
  ASSERT_TRUE(cam.Open(sim.target()).ok());

  // StartRecording does not create missing directories. The system's ENOENT has to come through
  // both as text in the message and as the number in os_error().
  const std::filesystem::path nowhere = dir / "no" / "such" / "dir.avi";
  tavik::Status refused = cam.StartRecording(nowhere);
  EXPECT_EQ(refused.cause(), tavik::Cause::kFileError);
  EXPECT_EQ(refused.message(), "cannot write " + nowhere.string() + ": No such file or directory");
  EXPECT_EQ(refused.os_error(), ENOENT);
  // The name is 304 characters long and is refused as an argument, not as a file error like the
  // missing directory above.
  EXPECT_EQ(cam.StartRecording(std::string(300, 'a') + ".avi").cause(), tavik::Cause::kInvalidArgument);

  ASSERT_TRUE(cam.StartRecording(dir / "clip.avi", {.kbps = 200}).ok());
  EXPECT_TRUE(cam.recording().active);
  // Recording goes on in the background, so the test polls the running count before it stops. The
  // final numbers come from StopRecording, and the file size is read only after that.
  ASSERT_TRUE(apitest::Eventually([&] { return cam.recording().frames_written >= 5; }));
  auto info = cam.StopRecording();
  ASSERT_TRUE(info.ok()) << info.status().message();
  EXPECT_FALSE(info->active);
  EXPECT_GE(info->frames_written, 5u);
  EXPECT_GE(info->pictures, info->frames_written);
  EXPECT_GT(info->bytes_written, 0u);
  EXPECT_GT(std::filesystem::file_size(dir / "clip.avi"), info->bytes_written);  // headers and index beside
  EXPECT_FALSE(cam.playing());  // the recording started the video, and stopped it
  std::filesystem::remove_all(dir);
}

// Motion-only recording keeps one still picture a second; otherwise every
// picture is a frame.
TEST(Api, MotionOnlyRecordingSkipsStillPictures) {
  const std::string still = apitest::StillPicture(160, 120);
  // The simulator sends the same JPEG again and again, so no two pictures differ and nothing
  // counts as motion.
  SimCamera sim(Kind::kHttp, {}, {.fps = 25, .jpeg_files = {still}});
  const std::string dir = testing::TempDir();
  tavik::Camera cam;
  ASSERT_TRUE(cam.Open(sim.target()).ok());
  for (bool motion_only : {true, false}) {
    SCOPED_TRACE(motion_only);
    const std::filesystem::path file = dir + "api_still_" + std::to_string(motion_only) + ".avi";
    ASSERT_TRUE(cam.StartRecording(file, {.motion_only = motion_only}).ok());
    // At 25 pictures a second, 20 pictures take about 0.8 s. Keeping one still a second gives a
    // frame or two in that time, so the limit of 3 has some slack, while the other round must
    // write nearly all of them: at least 18 of 20.
    ASSERT_TRUE(apitest::Eventually([&] { return cam.recording().pictures >= 20; }));
    auto info = cam.StopRecording();
    ASSERT_TRUE(info.ok());
    if (motion_only)
      EXPECT_LE(info->frames_written, 3u) << info->pictures;
    else
      EXPECT_GE(info->frames_written + 2, info->pictures);
    std::filesystem::remove(file);
  }
  // The recording's motion mode is put back (seen through the control).
  LONG mode = -1;
  // The mode starts at -1, a value the check does not accept, so a getter that failed without
  // writing could not pass for a restored 0.
  tavik::internal::WithControl(cam, [&](CGif89a3& c) { c.get_MotionDetectMode(&mode); });
  EXPECT_EQ(mode, 0);
  std::filesystem::remove(still);
}

// None of these calls may reach for a connection before Open has succeeded; each reports kNotOpen.
// Open itself checks the host first and refuses an empty one and one of 72 characters.
TEST(Api, EveryCameraCallWantsAnOpenCamera) {
  tavik::Camera cam;
  EXPECT_EQ(cam.mode(), tavik::Mode::kUnknown);
  EXPECT_EQ(cam.Play().cause(), tavik::Cause::kNotOpen);
  EXPECT_EQ(cam.Probe().status().cause(), tavik::Cause::kNotOpen);
  EXPECT_EQ(cam.ReadRealTime().status().cause(), tavik::Cause::kNotOpen);
  EXPECT_EQ(cam.Snapshot().status().cause(), tavik::Cause::kNotOpen);
  EXPECT_EQ(cam.ReadConfig().cause(), tavik::Cause::kNotOpen);
  EXPECT_EQ(cam.Reset().cause(), tavik::Cause::kNotOpen);
  EXPECT_EQ(cam.Open({.host = ""}).cause(), tavik::Cause::kInvalidArgument);
  EXPECT_EQ(cam.Open({.host = std::string(72, 'h')}).cause(), tavik::Cause::kInvalidArgument);
}

// A 4XX-series camera: the device information over its frame port, the
// ports and location from its pages; a frame port that refuses is named.
TEST(Api, Family4xxProbeReadsTheFramesAndThePages) {
  camsim::Family4xxCamera sim;
  camsim::Family4xxSettings set = sim.settings();
  set.wireless = 1;
  sim.SetSettings(set);
  tavik::Camera cam;
  // The mode is given here, so Open does not have to find out the kind as in the tests above.
  ASSERT_TRUE(cam.Open({.host = "127.0.0.1:" + std::to_string(sim.web_port()),
                        .password = "admin",
                        .mode = tavik::Mode::kHttp})
                  .ok());
  auto info = cam.ProbeFamily4xx(sim.frame_port());
  ASSERT_TRUE(info.ok()) << info.status().message();
  EXPECT_EQ(info->name, "camsim-4xx");
  EXPECT_EQ(info->mac, "0.80.194.4.5.6");
  EXPECT_EQ(info->address, "127.0.0.1");
  EXPECT_EQ(info->protocol, "1110011111001000");  // the wireless flag set
  EXPECT_EQ(info->pan_tilt, 1);
  EXPECT_EQ(info->wireless, 1);
  // The ports are compared with fixed numbers, not with sim.web_port() or sim.frame_port(),
  // because they are what the camera reports about itself.
  EXPECT_EQ(info->control_port, 5000);
  EXPECT_EQ(info->stream_port, 5001);
  EXPECT_EQ(info->frame_port, 5100);
  EXPECT_EQ(info->location, "camsim lobby");

  const std::string refused = "127.0.0.1:" + std::to_string(testsupport::UnusedPort());
  info = cam.ProbeFamily4xx(std::stoi(refused.substr(10)));
  EXPECT_EQ(info.status().cause(), tavik::Cause::kRefused);
  EXPECT_EQ(info.status().message(), "connection refused by " + refused);
}

}  // namespace
