// The tavik config and users jobs against the simulated camera's web server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camsim/http_camera.h"
#include "commands.h"

namespace {

// Calls the config and users jobs in-process, the way a command line would, and checks their exit
// code, their printed text and what the simulated camera holds afterwards. Each test gets a fresh
// camera state and web server from SetUp, and Run supplies the host and password and captures both
// output streams. The tests read state_ directly, so a value that was merely printed but not
// written is caught. For refused input they look at the server's request log, which must stay
// empty.
class Jobs : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = std::make_shared<camsim::CameraState>();
    http_ = std::make_unique<camsim::HttpCamera>(state_);
    host_ = "127.0.0.1:" + std::to_string(http_->port());
  }
  // Runs a job with the given arguments after "--host H --password admin";
  // its standard output in *out, its standard error in *err when asked.
  int Run(int (*job)(int, char**), std::vector<std::string> args, std::string* out, std::string* err = nullptr) {
    // The first element stands where the program name goes; the job's own arguments follow the
    // connection options.
    std::vector<std::string> all = {"job", "--host", host_, "--password", "admin"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of all, so that vector must not change or go away before the
    // job returns.
    for (auto& a : all) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int rc = job(int(argv.size()), argv.data());
    *out = testing::internal::GetCapturedStdout();
    // Fetched even when the caller does not want it, because this also ends the capture; gtest
    // allows one capture per stream at a time, so the next Run would fail otherwise.
    const std::string e = testing::internal::GetCapturedStderr();
    if (err) *err = e;
    return rc;
  }
  std::shared_ptr<camsim::CameraState> state_;
  std::unique_ptr<camsim::HttpCamera> http_;
  std::string host_;
};

TEST_F(Jobs, ConfigShowsSetsAndHidesSecrets) {
  std::string out;
  ASSERT_EQ(Run(RunConfigCommand,
                {"--set", "SysName=hall", "--set", "ImageHue=12", "--set", "SysDNS1IPAddress=9.9.9.9"}, &out),
            0);
  EXPECT_NE(out.find("SysName=hall\n"), std::string::npos);
  EXPECT_NE(out.find("ImageHue=12\n"), std::string::npos);
  EXPECT_NE(out.find("SysAdminPassword=********\n"), std::string::npos);
  // Read from the camera's own state, to show that the values were written and not just echoed.
  EXPECT_EQ(state_->GetIdentity().name, "hall");
  EXPECT_EQ(state_->Image().hue, 12);

  ASSERT_EQ(Run(RunConfigCommand, {"--json", "--show-passwords"}, &out), 0);
  EXPECT_EQ(out.front(), '{');
  // In JSON a text is quoted and a number such as ImageHue is not.
  EXPECT_NE(out.find("\"SysAdminPassword\":\"admin\""), std::string::npos);
  EXPECT_NE(out.find("\"ImageHue\":12"), std::string::npos);

  // The MAC in either form reaches the camera as six bytes.
  ASSERT_EQ(Run(RunConfigCommand, {"--set=SysLANDPortMac=00:50:C2:0A:0B:FF"}, &out), 0);
  // The value is set under SysLANDPortMac but printed under SysLANPortMac, in decimal: 50 hex is
  // 80, C2 is 194, 0A is 10, 0B is 11 and FF is 255.
  EXPECT_NE(out.find("SysLANPortMac=0.80.194.10.11.255\n"), std::string::npos) << out;
}

// Values that do not fit their field are refused, with the limits named,
// before the camera is asked anything: not even the block is read.
TEST_F(Jobs, ConfigRefusesValuesThatDoNotFitBeforeAnythingIsSent) {
  struct Case {
    std::string set, message;
  };
  // The 16-bit names accept the signed and the unsigned range together, hence -32768 to 65535.
  // Text is measured after conversion to the camera's code page: 31 letters and two accented ones
  // make 33 bytes, although the UTF-8 argument has 35. ABC is refused as hexadecimal because three
  // digits do not form whole pairs.
  const std::vector<Case> cases = {
      {"ImageBrightness=99999", "ImageBrightness takes numbers from -32768 to 65535; 99999 does not fit"},
      {"ImageBrightness=-32769", "ImageBrightness takes numbers from -32768 to 65535; -32769 does not fit"},
      {"DeviceType=4294967296", "DeviceType takes numbers from -2147483648 to 4294967295"},
      {"ImageHue=high", "ImageHue takes numbers from -32768 to 65535, not \"high\""},
      {"UserIndex=64", "UserIndex takes numbers from 0 to 63; 64 does not fit"},
      {"ImageVideoSource=2", "ImageVideoSource takes numbers from 0 to 1"},
      {"SysName=" + std::string(33, 'n'), "SysName holds at most 32 bytes; the value has 33"},
      {"SysName=" + std::string(31, 'n') + "\xC3\xA9\xC3\xA9", "SysName holds at most 32 bytes; the value has 33"},
      {"WlanWEPKey=" + std::string(15, 'k'), "WlanWEPKey holds at most 14 bytes"},
      {"WlanWEPKeyHEX=ABC", "WlanWEPKeyHEX takes pairs of hexadecimal digits, at most 28"},
      {"SysDNS1IPAddress=9.9.9.256", "SysDNS1IPAddress takes an IPv4 address"},
      {"SysLANDPortMac=0.80.194.1.2.300", "SysLANDPortMac takes a MAC address"},
      {"SysLANPortMac=0.80.194.1.2.3", "SysLANPortMac is set under the name SysLANDPortMac"},
      {"NoSuchName=1", "no configuration value is named NoSuchName"},
  };
  for (const Case& c : cases) {
    std::string out, err;
    // A good value before the bad one: nothing at all is written.
    EXPECT_EQ(Run(RunConfigCommand, {"--set", "ImageHue=5", "--set", c.set}, &out, &err), 2) << c.set;
    // A prefix test, so a table entry may stop before the end of the message.
    EXPECT_EQ(err.rfind("tavik config: " + c.message, 0), 0u) << err;
    EXPECT_NE(err.find("nothing was changed"), std::string::npos) << err;
    EXPECT_EQ(out, "");
  }
  // Checked after the whole table, so it covers every case above.
  EXPECT_EQ(http_->requests().size(), 0u);
  // A fresh CameraState supplies the default hue; a match shows that the good ImageHue=5 ahead of
  // the bad value was not written either.
  EXPECT_EQ(state_->Image().hue, camsim::CameraState().Image().hue);
  // At the limits the values go through.
  std::string out;
  // 32 bytes and 65535 are the largest values accepted, the counterpart of the 33 bytes and 99999
  // refused above.
  ASSERT_EQ(Run(RunConfigCommand, {"--set", "SysName=" + std::string(32, 'n'), "--set", "ImageHue=65535"}, &out), 0);
  EXPECT_EQ(state_->GetIdentity().name, std::string(32, 'n'));
}

TEST_F(Jobs, UsersListAddDelete) {
  std::string out;
  ASSERT_EQ(Run(RunUsersCommand, {"add", "bob", "secret", "2"}, &out), 0);
  EXPECT_EQ(out, "0\tadmin\t1\n1\tbob\t2\n");  // no passwords unless asked for
  ASSERT_EQ(Run(RunUsersCommand, {"--show-passwords", "--json", "list"}, &out), 0);
  EXPECT_NE(out.find("\"name\":\"bob\",\"privilege\":2,\"password\":\"secret\""), std::string::npos);
  ASSERT_EQ(Run(RunUsersCommand, {"delete", "0"}, &out), 0);
  // The remaining account moves up: bob had index 1 and has index 0 once admin is deleted.
  EXPECT_EQ(out, "0\tbob\t2\n");
  // Exit code 1 is for a well-formed command that fails, here an index with no account; 2 is for a
  // command the job does not know.
  EXPECT_EQ(Run(RunUsersCommand, {"delete", "5"}, &out), 1);
  EXPECT_EQ(Run(RunUsersCommand, {"frobnicate"}, &out), 2);
  ASSERT_EQ(state_->Users().size(), 1u);
  EXPECT_EQ(state_->Users()[0].name, "bob");
}

TEST_F(Jobs, UsersAddSaysWhatTheCameraWouldCut) {
  std::string out, err;
  // A missing name is refused even without --strict, unlike the over-long values below.
  EXPECT_EQ(Run(RunUsersCommand, {"add", "", "secret", "1"}, &out, &err), 2);
  EXPECT_EQ(err, "tavik users: an account needs a name\n");
  // --strict turns the cut into a refusal: longpassword has 12 bytes and 8 are kept.
  EXPECT_EQ(Run(RunUsersCommand, {"--strict", "add", "carol", "longpassword", "1"}, &out, &err), 2);
  EXPECT_EQ(err, "tavik users: refused: the camera keeps 8 bytes of a password, this one has 12\n");
  EXPECT_EQ(http_->requests().size(), 0u);  // refused before the camera was asked anything

  // Without --strict the same password is accepted, with one warning for the name and one for the
  // password, and the exit code is still 0.
  ASSERT_EQ(Run(RunUsersCommand, {"add", "thirteen-char", "longpassword", "1"}, &out, &err), 0);
  EXPECT_NE(err.find("warning: the camera keeps 12 bytes of a name, this one has 13; it is cut"), std::string::npos)
      << err;
  EXPECT_NE(err.find("warning: the camera keeps 8 bytes of a password, this one has 12; it is cut"),
            std::string::npos)
      << err;
  ASSERT_EQ(state_->Users().size(), 2u);
  // The first 12 of 13 bytes survive in the name, and the first 8 of 12 in the password.
  EXPECT_EQ(state_->Users()[1].name, "thirteen-cha");
  EXPECT_EQ(state_->Users()[1].password, "longpass");
}

}  // namespace
