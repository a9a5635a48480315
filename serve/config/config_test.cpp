/*
 * Checks the loader from TOML text to the finished Config, and from bad text to the ConfigError
 * that names file, line and key. The texts are built in the tests, and environment variables and
 * files come from maps given to FakeEnv, so no test depends on the machine it runs on. ParseConfig
 * is called directly except where the place of the configuration file matters; that test goes
 * through LoadConfig. Expected line numbers are counted in the composed texts, so a line added to
 * a shared piece of text shifts them.
 */
#include "serve/config/config.h"

#include <gtest/gtest.h>

#include <map>

#include "serve/config/config_error.h"

namespace serve {
namespace {

// The parser looks only at the "$argon2id$" at the start, so no password has to match this text.
const char kHash[] = "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$aGFzaA";

std::string WithUser(const std::string& rest) {
  return std::string("[[server.user]]\nname = \"web\"\npassword_hash = \"") + kHash + "\"\n" + rest;
}

// The lambdas capture copies of the maps, so the returned ConfigEnv stays usable after the
// arguments are gone.
ConfigEnv FakeEnv(std::map<std::string, std::string> vars = {},
                  std::map<std::string, std::string> files = {}) {
  ConfigEnv env;
  env.getenv = [vars](const std::string& n) -> std::optional<std::string> {
    auto it = vars.find(n);
    return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  // Files are found by the exact path text; "/etc/yard.pw" and "/etc/./yard.pw" would be two
  // different files here.
  env.read_file = [files](const std::filesystem::path& p, std::string* error) -> std::optional<std::string> {
    auto it = files.find(p.string());
    if (it == files.end()) {
      *error = "No such file or directory";
      return std::nullopt;
    }
    return it->second;
  };
  return env;
}

TEST(ServeConfig, ReadsEveryKeyOfAFullFile) {
  // The raw string is closed and opened again around kHash, so that the hash in the text and the
  // one compared below are the same constant.
  std::string text = std::string(R"([server]
listen = "0.0.0.0:9000"
threads = 3
max_connections = 100
viewer_timeout = 4
session_hours = 2
data_dir = "/var/lib/tavik"
jpeg_quality = 70

[[server.user]]
name = "alice"
password_hash = ")") +
                     kHash + R"("

[[camera]]
id = "door"
name = "Front door"
host = "192.0.2.10:8481"
user = "viewer"
password_env = "DOOR_PW"
rotate = 90
mirror = true
stamp = "transparent"
motion = true
sensitivity = 7
preview_width = 640
preview_height = 480

[[camera]]
id = "yard"
host = "[::1]:81"
mode = "tcp"
password_file = "/etc/yard.pw"
stamp = true
)";
  // The two cameras take their passwords by different ways: door through the variable DOOR_PW,
  // yard through a file whose text ends in a line break.
  Config c = ParseConfig(text, "t.toml", FakeEnv({{"DOOR_PW", "s3cret"}}, {{"/etc/yard.pw", "filepw\n"}}));
  EXPECT_EQ(c.server.listen, "0.0.0.0:9000");
  EXPECT_EQ(c.server.threads, 3);
  EXPECT_EQ(c.server.max_connections, 100);
  EXPECT_EQ(c.server.viewer_timeout, std::chrono::seconds(4));
  EXPECT_EQ(c.server.session_lifetime, std::chrono::hours(2));
  EXPECT_EQ(c.server.data_dir, "/var/lib/tavik");
  EXPECT_EQ(c.server.jpeg_quality, 70);
  ASSERT_EQ(c.server.users.size(), 1u);
  EXPECT_EQ(c.server.users[0].name, "alice");
  EXPECT_EQ(c.server.users[0].password_hash, kHash);
  // ASSERT and not EXPECT: with fewer cameras the indexing below would read past the end of the
  // vector.
  ASSERT_EQ(c.cameras.size(), 2u);
  const CameraConfig& d = c.cameras[0];
  EXPECT_EQ(d.id, "door");
  EXPECT_EQ(d.name, "Front door");
  EXPECT_EQ(d.host, "192.0.2.10:8481");
  EXPECT_EQ(d.user, "viewer");
  EXPECT_EQ(d.password, "s3cret");
  EXPECT_EQ(d.rotate, 90);
  EXPECT_TRUE(d.mirror);
  EXPECT_EQ(d.stamp, Stamp::kTransparent);
  EXPECT_TRUE(d.motion);
  EXPECT_EQ(d.sensitivity, 7);
  EXPECT_EQ(d.preview_width, 640);
  EXPECT_EQ(d.preview_height, 480);
  const CameraConfig& y = c.cameras[1];
  EXPECT_EQ(y.name, "yard");  // the id when no name is given
  EXPECT_EQ(y.user, "admin");
  EXPECT_EQ(y.password, "filepw");  // the file's line end is not part of it
  // The file says stamp = true for this camera, and the boolean stands for the boxed stamp; door
  // gives the style as a string instead.
  EXPECT_EQ(y.stamp, Stamp::kBox);
  EXPECT_EQ(y.mode, CameraMode::kTcp);
  EXPECT_EQ(d.mode, CameraMode::kAuto);
  EXPECT_FALSE(y.motion);
  // Neither password stands in the configuration file itself, so nothing is warned about.
  EXPECT_TRUE(c.warnings.empty());
}

TEST(ServeConfig, DefaultsWithOnlyAUser) {
  // The user block alone is a complete configuration: there is no [server] table of its own and no
  // camera, and the values of the structs' initializers must come through.
  Config c = ParseConfig(WithUser(""), "t.toml", FakeEnv());
  EXPECT_EQ(c.server.listen, "127.0.0.1:8480");
  EXPECT_EQ(c.server.viewer_timeout, std::chrono::seconds(10));
  EXPECT_TRUE(c.cameras.empty());
}

TEST(ServeConfig, InlinePasswordWorksButIsWarnedAboutWithoutShowingIt) {
  Config c = ParseConfig(WithUser("[[camera]]\nid = \"a\"\nhost = \"h:1\"\npassword = \"hunter2\"\n"),
                         "t.toml", FakeEnv());
  ASSERT_EQ(c.cameras.size(), 1u);
  EXPECT_EQ(c.cameras[0].password, "hunter2");
  ASSERT_EQ(c.warnings.size(), 1u);
  EXPECT_NE(c.warnings[0].find("t.toml:7: camera[1].password:"), std::string::npos) << c.warnings[0];
  // Warnings are meant for the log, so the password's value must not be part of the text.
  EXPECT_EQ(c.warnings[0].find("hunter2"), std::string::npos);
}

// One refused text and what its error must hold. `line` is 0 where the error belongs to no line,
// `key` is empty where no key is known, and `says` is a part of the message, not the whole of it.
struct BadCase {
  const char* what;
  std::string text;
  int line;
  const char* key;
  const char* says;
};

TEST(ServeConfig, RefusesBadFilesNamingLineAndKey) {
  const std::string cam = "[[camera]]\nid = \"a\"\nhost = \"h:1\"\n";  // lines 4-6 after WithUser's three
  const BadCase cases[] = {
      {"not TOML", WithUser("[camera\n"), 4, "", ""},
      {"unknown top-level key", "colour = 1\n" + WithUser(""), 1, "colour",
       "the file takes camera, hook, mail, mqtt, server"},
      {"unknown server key", "[server]\nlisten = \"127.0.0.1:1\"\nlistn = 3\n", 3, "server.listn",
       "unknown key"},
      {"unknown camera key", WithUser(cam + "rotat = 90\n"), 7, "camera[1].rotat", "camera[1] takes"},
      {"wrong type", WithUser(cam + "rotate = \"90\"\n"), 7, "camera[1].rotate", "must be an integer"},
      {"out of range", WithUser(cam + "rotate = 360\n"), 7, "camera[1].rotate", "0 to 359"},
      {"bad stamp", WithUser(cam + "stamp = \"bold\"\n"), 7, "camera[1].stamp", "\"box\""},
      {"bad mode", WithUser(cam + "mode = \"udp\"\n"), 7, "camera[1].mode", "\"tcp\""},
      {"duplicate id", WithUser(cam + cam), 8, "camera[2].id", "already defined"},
      {"bad id", WithUser("[[camera]]\nid = \"a b\"\nhost = \"h\"\n"), 5, "camera[1].id", "letters, digits"},
      {"no host", WithUser("[[camera]]\nid = \"a\"\n"), 4, "camera[1]", "needs a host"},
      {"bad port", WithUser("[[camera]]\nid = \"a\"\nhost = \"h:99999\"\n"), 6, "camera[1].host",
       "1 to 65535"},
      {"two password sources", WithUser(cam + "password = \"x\"\npassword_env = \"X\"\n"), 4, "camera[1]",
       "one way only"},
      {"missing variable", WithUser(cam + "password_env = \"NOPE\"\n"), 7, "camera[1].password_env", "NOPE"},
      {"missing file", WithUser(cam + "password_file = \"/nope\"\n"), 7, "camera[1].password_file",
       "No such file"},
      {"listen without port", WithUser("[server]\nlisten = \"127.0.0.1\"\n"), 5, "server.listen",
       "needs a port"},
      {"plain password hash", "[[server.user]]\nname = \"w\"\npassword_hash = \"secret\"\n", 3,
       "server.user[1].password_hash", "argon2id"},
      {"duplicate user",
       WithUser(std::string("[[server.user]]\nname = \"web\"\npassword_hash = \"") + kHash + "\"\n"), 5,
       "server.user[2].name", "already defined"},
      {"no user", "[server]\nthreads = 2\n", 0, "server.user", "no web user"},
      {"camera not an array", WithUser("[camera]\nid = \"a\"\n"), 4, "camera", "must be tables"},
  };
  for (const BadCase& c : cases) {
    try {
      ParseConfig(c.text, "bad.toml", FakeEnv());
      // Reached only when ParseConfig returned. ADD_FAILURE does not leave the loop, so the
      // remaining cases still run, and `what` tells them apart in the output.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const ConfigError& e) {
      EXPECT_EQ(e.file(), "bad.toml") << c.what;
      EXPECT_EQ(e.line(), c.line) << c.what << ": " << e.what();
      EXPECT_EQ(e.key(), c.key) << c.what << ": " << e.what();
      // An empty `says` is found in any text, so the case that is not TOML leaves the parser
      // library's wording open.
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(ServeConfig, LoadResolvesTheDataDirectoryBesideTheFile) {
  // The configuration itself comes through read_file as well, so the fake file system needs an
  // entry under the very path given to LoadConfig.
  ConfigEnv env = FakeEnv({}, {{"/etc/tavik/serve.toml", WithUser("[server]\ndata_dir = \"data\"\n")}});
  Config c = LoadConfig("/etc/tavik/serve.toml", env);
  // The relative "data" is joined to the parent of the file's path, /etc/tavik, and not to the
  // working directory.
  EXPECT_EQ(c.server.data_dir, "/etc/tavik/data");
  // A file that cannot be read ends in the same exception type as a bad value, so a caller has one
  // type to catch.
  EXPECT_THROW(LoadConfig("/etc/none.toml", env), ConfigError);
}

}  // namespace
}  // namespace serve
