// The tavik config and users jobs against the simulated camera's web server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camsim/http_camera.h"
#include "commands.h"

namespace {

class Jobs : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = std::make_shared<camsim::CameraState>();
    http_ = std::make_unique<camsim::HttpCamera>(state_);
    host_ = "127.0.0.1:" + std::to_string(http_->port());
  }
  // Runs a job with the given arguments after "--host H --password admin";
  // its standard output in *out.
  int Run(int (*job)(int, char**), std::vector<std::string> args, std::string* out) {
    std::vector<std::string> all = {"job", "--host", host_, "--password", "admin"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    int rc = job(int(argv.size()), argv.data());
    *out = testing::internal::GetCapturedStdout();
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
  EXPECT_EQ(state_->GetIdentity().name, "hall");
  EXPECT_EQ(state_->Image().hue, 12);

  ASSERT_EQ(Run(RunConfigCommand, {"--json", "--show-passwords"}, &out), 0);
  EXPECT_EQ(out.front(), '{');
  EXPECT_NE(out.find("\"SysAdminPassword\":\"admin\""), std::string::npos);
  EXPECT_NE(out.find("\"ImageHue\":12"), std::string::npos);

  EXPECT_EQ(Run(RunConfigCommand, {"--set", "NoSuchName=1"}, &out), 1);
  EXPECT_EQ(Run(RunConfigCommand, {"--set", "ImageHue=high"}, &out), 1);
  EXPECT_EQ(state_->Image().hue, 12);
}

TEST_F(Jobs, UsersListAddDelete) {
  std::string out;
  ASSERT_EQ(Run(RunUsersCommand, {"add", "bob", "secret", "2"}, &out), 0);
  EXPECT_EQ(out, "0\tadmin\t1\n1\tbob\t2\n");  // no passwords unless asked for
  ASSERT_EQ(Run(RunUsersCommand, {"--show-passwords", "--json", "list"}, &out), 0);
  EXPECT_NE(out.find("\"name\":\"bob\",\"privilege\":2,\"password\":\"secret\""), std::string::npos);
  ASSERT_EQ(Run(RunUsersCommand, {"delete", "0"}, &out), 0);
  EXPECT_EQ(out, "0\tbob\t2\n");
  EXPECT_EQ(Run(RunUsersCommand, {"delete", "5"}, &out), 1);
  EXPECT_EQ(Run(RunUsersCommand, {"frobnicate"}, &out), 2);
  ASSERT_EQ(state_->Users().size(), 1u);
  EXPECT_EQ(state_->Users()[0].name, "bob");
}

}  // namespace
