/*
 * Tests the path of a member call through the web host: PrepareCall checks and converts it,
 * ApplyHostRules rewrites or refuses file names and the window, and MaskSecrets hides secrets
 * before the result becomes JSON. Call runs a prepared call on a real CGif89a3, while the host
 * rules are tested on prepared calls that are not invoked. Outputs that only a camera fills are
 * tested on InvokeResults built by hand, so no camera is needed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "control/gif89a3.h"
#include "control/member_json.h"
#include "platform/com/bstr.h"
#include "serve/members/host_rules.h"
#include "serve/members/member_call.h"
#include "serve/members/secrets.h"

namespace serve {
namespace {

using nlohmann::json;

// A null args means no arguments. An empty value means the request had none, which differs from
// json(nullptr), a value that is JSON null and becomes an absent string.
std::variant<PreparedCall, CallRefusal> Prepare(http::Verb verb, const char* name, json args = nullptr,
                                                std::optional<json> value = std::nullopt) {
  return PrepareCall(verb, name, args, value ? &*value : nullptr);
}

TEST(ServeMembers, PreparesCallsByMethodNameAndArguments) {
  // Each refusal is matched by its status and a piece of its text. 1 << 40 does not fit VT_I4 and
  // 70000 does not fit VT_I2, so both fail as values although the argument count is right.
  struct {
    http::Verb verb;
    const char* name;
    json args;
    std::optional<json> value;
    int status;  // 0: prepared
    const char* says;
  } cases[] = {
      {http::Verb::get, "RotateAngle", nullptr, std::nullopt, 0, ""},
      {http::Verb::put, "RotateAngle", nullptr, json(90), 0, ""},
      {http::Verb::get, "Attachments", json::array({0}), std::nullopt, 0, ""},  // an indexed get
      {http::Verb::put, "Attachments", json::array({0}), json("a.jpg"), 0, ""},
      {http::Verb::post, "SetTime", json::array({1, 2, 3, 4, 5, 6, 2024}), std::nullopt, 0, ""},
      {http::Verb::post, "SetLocalUUID", json::array({1, {{"vt", "I2"}, {"value", 7}}}), std::nullopt, 0, ""},
      {http::Verb::get, "NoSuchMember", nullptr, std::nullopt, 404, "no member named 'NoSuchMember'"},
      {http::Verb::get, "Play", nullptr, std::nullopt, 405, "called with POST"},
      {http::Verb::post, "RotateAngle", nullptr, std::nullopt, 405, "read with GET and set with PUT"},
      {http::Verb::put, "RotateAngle", nullptr, std::nullopt, 400, "needs {\"value\": V}"},
      {http::Verb::post, "SetTime", json::array({1, 2}), std::nullopt, 400, "takes 7 argument(s), not 2"},
      {http::Verb::get, "Attachments", nullptr, std::nullopt, 400, "takes 1 argument(s)"},
      {http::Verb::post, "GetConfigValue", json::array({json::array()}), std::nullopt, 400, "'sName'"},
      {http::Verb::post, "SetTime", json(5), std::nullopt, 400, "must be an array"},
      {http::Verb::put, "RotateAngle", nullptr, json(int64_t(1) << 40), 400, "not a value"},
      {http::Verb::post, "SetLocalUUID", json::array({1, {{"vt", "I2"}, {"value", 70000}}}), std::nullopt,
       400, "not a value"},
  };
  for (auto& c : cases) {
    auto r = Prepare(c.verb, c.name, c.args, c.value);
    if (c.status == 0) {
      // The message is built only when the assertion fails, which is when r holds a CallRefusal.
      ASSERT_TRUE(std::holds_alternative<PreparedCall>(r)) << c.name << ": " << std::get<CallRefusal>(r).text;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<CallRefusal>(r)) << c.name;
    auto& refusal = std::get<CallRefusal>(r);
    EXPECT_EQ(int(refusal.status), c.status) << c.name;
    EXPECT_NE(refusal.text.find(c.says), std::string::npos) << c.name << ": " << refusal.text;
  }
  auto play = std::get<CallRefusal>(Prepare(http::Verb::get, "Play"));
  // Play is found only as a method, so POST is the one verb listed as allowed.
  EXPECT_EQ(play.allowed, std::vector<http::Verb>{http::Verb::post});
}

// A call of the real control, prepared as the HTTP API prepares it.
std::string Call(CGif89a3& control, http::Verb verb, const char* name, json args = nullptr,
                 std::optional<json> value = std::nullopt) {
  // std::get throws if the call was refused, which fails the test.
  auto call = std::get<PreparedCall>(Prepare(verb, name, args, value));
  std::vector<VARIANT> raw;
  // raw holds shallow copies of the VARIANTs, so their strings still belong to call.args, which
  // must outlive Invoke.
  for (auto& a : call.args) raw.push_back(a.get());
  auto r = control::Invoke(control, *call.member, raw);
  MaskSecrets(*call.member, r);
  return control::InvokeResultJson(*call.member, r);
}

TEST(ServeMembers, AnswersAreTheShellsJsonWithSecretsMasked) {
  CGif89a3 control;
  EXPECT_EQ(Call(control, http::Verb::put, "RotateAngle", nullptr, json(90)),
            R"({"member": "RotateAngle", "hr": 0, "retval": null, "out": {}})");
  EXPECT_EQ(Call(control, http::Verb::get, "RotateAngle"),
            R"({"member": "RotateAngle", "hr": 0, "retval": 90, "out": {}})");
  EXPECT_EQ(Call(control, http::Verb::get, "Password"),
            R"({"member": "Password", "hr": 0, "retval": "", "out": {}})");
  // Each secret is put first, because an empty one would come back unmasked and prove nothing.
  for (const char* secret : {"Password", "SendMailPWD", "DeviceSerialNo"}) {
    Call(control, http::Verb::put, secret, nullptr, json("hunter2"));
    std::string answer = Call(control, http::Verb::get, secret);
    EXPECT_EQ(answer.find("hunter2"), std::string::npos) << answer;
    EXPECT_NE(answer.find(kMasked), std::string::npos) << answer;
  }
  EXPECT_NE(Call(control, http::Verb::get, "UserName").find("\"retval\": \"\""), std::string::npos);

  // Outputs that only the camera fills: a user's password, the block's passwords by name.
  const control::Member* get_user = control::FindMember("GetUser", control::Kind::kMethod);
  // params holds the parameters in order: the I2(0) input is left out of the JSON, and the last
  // entry, -1, comes out as retval.
  control::InvokeResult r;
  r.params = {com::Variant::I2(0), com::Variant::Str(u"admin"), com::Variant::Str(u"pw1234"),
              com::Variant::I2(1), com::Variant::I4(-1)};
  MaskSecrets(*get_user, r);
  EXPECT_EQ(
      control::InvokeResultJson(*get_user, r),
      R"({"member": "GetUser", "hr": 0, "retval": -1, "out": {"psUserName": "admin", "psPassword": "********", "psiUserPrivilege": 1}})");
  const control::Member* by_name = control::FindMember("GetConfigValueBSTR", control::Kind::kMethod);
  // Here the value of the first parameter, not the member alone, decides whether the second is
  // masked; SysName, tried after the loop, must pass through.
  for (const char* name : {"SysAdminPassword", "UserPassword", "DdnsPassword", "WlanWEPKey"}) {
    control::InvokeResult c;
    c.params = {com::Variant::Str(com::Utf8ToUtf16(name)), com::Variant::Str(u"topsecret")};
    MaskSecrets(*by_name, c);
    EXPECT_EQ(control::InvokeResultJson(*by_name, c).find("topsecret"), std::string::npos) << name;
  }
  control::InvokeResult plain;
  plain.params = {com::Variant::Str(u"SysName"), com::Variant::Str(u"door")};
  MaskSecrets(*by_name, plain);
  EXPECT_NE(control::InvokeResultJson(*by_name, plain).find("\"door\""), std::string::npos);

  // A 4XX command's answer, by the command's number: the user ID and
  // password pair (46) is masked, whatever type the number came as; the
  // other answers are the camera's data as it gave them.
  const control::Member* q4xx = control::FindMember("GetQ4xxValue", control::Kind::kMethod);
  struct Q4xx {
    com::Variant command;
    bool masked;
  } cases[] = {{com::Variant::I4(46), true},
               {com::Variant::I2(46), true},
               {com::Variant::I4(45), false},
               {com::Variant::I4(83), false},
               {com::Variant::I4(12), false}};
  for (const Q4xx& c : cases) {
    control::InvokeResult a;
    a.params = {c.command, com::Variant::Str(u"admin pw1234")};
    MaskSecrets(*q4xx, a);
    const std::string answer = control::InvokeResultJson(*q4xx, a);
    // Both checks are needed: the password must be gone and the mask present, so an answer that
    // was merely emptied would not count as masked.
    EXPECT_EQ(answer.find("pw1234") == std::string::npos, c.masked) << answer;
    EXPECT_EQ(answer.find(kMasked) != std::string::npos, c.masked) << answer;
  }
}

TEST(ServeMembers, FileNamesStayInTheCamerasFolderAndTheHostKeepsItsWindow) {
  // The process id keeps parallel runs apart, and remove_all clears what an earlier run with the
  // same id left, so the folder check at the end proves something.
  auto dir = std::filesystem::temp_directory_path() / ("serve-members-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  // Bad paths give 400 and a put of the window 403, while reading the window is allowed. A path
  // such as a/../../b starts inside the folder but climbs out of it.
  struct {
    http::Verb verb;
    const char* name;
    json args;
    std::optional<json> value;
    int status;  // 0: allowed
    const char* rewritten;
  } cases[] = {
      {http::Verb::put, "AVIFileName", nullptr, json("clips/a.avi"), 0, "clips/a.avi"},
      {http::Verb::post, "Capture", json::array({"snap.jpg"}), std::nullopt, 0, "snap.jpg"},
      {http::Verb::put, "Attachments", json::array({0}), json("snap.jpg"), 0, "snap.jpg"},
      {http::Verb::put, "EMailFileName", nullptr, json(nullptr), 0, nullptr},  // absent: unchanged
      {http::Verb::put, "AVIFileName", nullptr, json("/etc/passwd"), 400, nullptr},
      {http::Verb::put, "EMailFileName", nullptr, json("../../x.jpg"), 400, nullptr},
      {http::Verb::put, "Attachments", json::array({0}), json("a/../../b"), 400, nullptr},
      {http::Verb::put, "MainhWnd", nullptr, json(5), 403, nullptr},
      {http::Verb::get, "MainhWnd", nullptr, std::nullopt, 0, nullptr},
      {http::Verb::put, "RotateAngle", nullptr, json(90), 0, nullptr},
  };
  for (auto& c : cases) {
    auto call = std::get<PreparedCall>(Prepare(c.verb, c.name, c.args, c.value));
    auto refusal = ApplyHostRules(call, dir);
    EXPECT_EQ(refusal ? int(refusal->status) : 0, c.status) << c.name;
    // Cases without an expected path, the absent EMailFileName among them, check only the status.
    if (!c.rewritten) continue;
    // The file name is the last argument in these cases: it is the only one given to Capture, and
    // PrepareCall puts the value of a put last.
    const VARIANT& v = call.args.back().get();
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(com::Utf16ToUtf8(std::u16string_view(v.bstrVal, SysStringLen(v.bstrVal))),
              (dir / c.rewritten).string());
  }
  // The test does not create clips itself, so ApplyHostRules must have made the folder for
  // clips/a.avi.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "clips"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace serve
