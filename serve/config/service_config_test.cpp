// The recording and events sections: every key of a full file read, the
// defaults, and bad values refused with the file, line and key named.
#include <gtest/gtest.h>

#include <map>

#include "serve/config/config.h"
#include "serve/config/config_error.h"

namespace serve {
namespace {

const char kUser[] =
    "[[server.user]]\nname = \"web\"\npassword_hash = "
    "\"$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$aGFzaA\"\n";

// Serves variables from the map and fails every file read, which is enough for ParseConfig with
// password_env. A test of LoadConfig has to put in a read_file of its own, as the configuration
// comes through it too.
ConfigEnv Env(std::map<std::string, std::string> vars = {}) {
  ConfigEnv env;
  env.getenv = [vars](const std::string& n) -> std::optional<std::string> {
    auto it = vars.find(n);
    return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  env.read_file = [](const std::filesystem::path&, std::string* error) -> std::optional<std::string> {
    *error = "No such file or directory";
    return std::nullopt;
  };
  return env;
}

TEST(ServiceConfig, ReadsEveryKey) {
  // In TOML, [camera.record] and [camera.mail] belong to the last [[camera]] before them, so they
  // have to stay below the door camera and above any further one.
  const std::string text = std::string(kUser) + R"(
[server.storage]
dir = "/srv/recordings"
max_bytes = "1.5 TB"
max_age_days = 30
min_free_mb = 2048

[[camera]]
id = "door"
host = "192.0.2.10"
motion = true
motion_off_seconds = 4
[camera.record]
mode = "motion"
format = "avi-mjpeg"
segment_seconds = 300
pre_seconds = 3
post_seconds = 20
kbytes_per_second = 200
h264_preset = "faster"
h264_crf = 28
[camera.mail]
on_motion = true
to = ["me@example.org", "you@example.org"]
min_interval_seconds = 600

[mail]
server = "smtp.example.org:2525"
tls = "smtps"
ca_file = "/etc/ssl/mail-ca.pem"
user = "cams"
password_env = "MAIL_PW"
from = "tavik@example.org"

[mqtt]
host = "broker.lan"
tls = true
user = "tavik"
password_env = "MQTT_PW"
topic_prefix = "home/cams"
discovery_prefix = "ha"
client_id = "tavik-1"
keepalive_seconds = 60
ca_file = "/etc/ssl/broker-ca.pem"

[[hook]]
url = "https://hooks.example.org/cam?token=abc"
events = ["motion", "recording"]
timeout_seconds = 2
retries = 1
[[hook]]
url = "http://127.0.0.1:9000/all"
)";
  Config c = ParseConfig(text, "full.toml", Env({{"MAIL_PW", "m-secret"}, {"MQTT_PW", "q-secret"}}));
  EXPECT_EQ(c.server.storage.dir, "/srv/recordings");
  // Sizes with a unit are decimal: 1.5 TB is 1.5 * 10^12 bytes.
  EXPECT_EQ(c.server.storage.max_bytes, 1500000000000u);
  EXPECT_EQ(c.server.storage.max_age_days, 30);
  // Kept in megabytes as written, unlike max_bytes, which is converted to bytes.
  EXPECT_EQ(c.server.storage.min_free_mb, 2048u);
  // at() throws on an empty list, so a camera that was lost fails the test instead of being read
  // out of bounds.
  EXPECT_EQ(c.cameras.at(0).motion_off_seconds, 4);
  const RecordConfig& r = c.cameras.at(0).record;
  EXPECT_EQ(r.mode, record::RecordMode::kMotion);
  EXPECT_EQ(r.format, record::SegmentFormat::kAviMjpeg);
  EXPECT_EQ(r.segment_seconds, 300);
  EXPECT_EQ(r.pre_seconds, 3);
  EXPECT_EQ(r.post_seconds, 20);
  EXPECT_EQ(r.kbytes_per_second, 200);
  EXPECT_EQ(r.h264_preset, "faster");
  EXPECT_EQ(r.h264_crf, 28);
  const CameraMailConfig& m = c.cameras.at(0).mail;
  EXPECT_TRUE(m.on_motion);
  EXPECT_EQ(m.to, (std::vector<std::string>{"me@example.org", "you@example.org"}));
  EXPECT_EQ(m.min_interval_seconds, 600);
  // The server stays one text with its port, while MQTT has a separate field for the port.
  EXPECT_EQ(c.mail.server, "smtp.example.org:2525");
  EXPECT_EQ(c.mail.security, mail::Security::kImplicit);
  EXPECT_EQ(c.mail.password, "m-secret");
  EXPECT_EQ(c.mail.from, "tavik@example.org");
  EXPECT_EQ(c.mqtt.host, "broker.lan");
  EXPECT_EQ(c.mqtt.port, 8883) << "the TLS port when none is given";
  EXPECT_EQ(c.mqtt.password, "q-secret");
  EXPECT_EQ(c.mqtt.topic_prefix, "home/cams");
  EXPECT_EQ(c.mqtt.discovery_prefix, "ha");
  // The indexing below needs both hooks, so a wrong count stops the test here.
  ASSERT_EQ(c.hooks.size(), 2u);
  EXPECT_EQ(c.hooks[0].events, (std::vector<std::string>{"motion", "recording"}));
  EXPECT_EQ(c.hooks[0].timeout, std::chrono::seconds(2));
  EXPECT_EQ(c.hooks[0].retries, 1);
  // The second hook has no events key, and the list stays empty instead of being filled with the
  // known kinds.
  EXPECT_TRUE(c.hooks[1].events.empty());
  // Both passwords come from variables and both logins go over TLS, so neither ReadSecret nor the
  // plain-text checks have anything to report.
  EXPECT_TRUE(c.warnings.empty());
}

TEST(ServiceConfig, DefaultsAndTheStorageBesideTheData) {
  ConfigEnv env = Env();
  // Gives the same text for any path, so the path passed to LoadConfig matters only as the place
  // of the file.
  env.read_file = [](const std::filesystem::path&, std::string*) -> std::optional<std::string> {
    return std::string(kUser) + "[server]\ndata_dir = \"data\"\n[[camera]]\nid = \"a\"\nhost = \"h\"\n";
  };
  Config c = LoadConfig("/etc/tavik/serve.toml", env);
  // Two steps: data_dir "data" becomes /etc/tavik/data, then the storage directory, which the file
  // does not give, becomes "recordings" below it.
  EXPECT_EQ(c.server.storage.dir, "/etc/tavik/data/recordings");
  EXPECT_EQ(c.cameras.at(0).record.mode, record::RecordMode::kOff);
  EXPECT_EQ(c.cameras.at(0).record.format, record::SegmentFormat::kMp4H264);
  EXPECT_FALSE(c.cameras.at(0).record.stamp);
  EXPECT_TRUE(c.mqtt.host.empty());
  // The stamp needs no format key beside it, because the default mp4-h264 can carry it; the table
  // of bad values below has the format that cannot.
  EXPECT_TRUE(ParseConfig(std::string(kUser) +
                              "[[camera]]\nid = \"a\"\nhost = \"h\"\n[camera.record]\nstamp = true\n",
                          "s.toml", Env())
                  .cameras.at(0)
                  .record.stamp);
  EXPECT_TRUE(c.mail.server.empty());
}

TEST(ServiceConfig, PlainTextLoginsAreWarnedAbout) {
  // MQTT gives tls no value and so gets plain text by default, while mail has to ask for it with
  // "none", its default being STARTTLS. The mail password comes from a variable, so only the MQTT
  // one is warned about for standing in the file.
  Config c = ParseConfig(
      std::string(kUser) +
          "[mqtt]\nhost = \"b\"\nuser = \"u\"\npassword = \"pw\"\n"
          "[mail]\nserver = \"m\"\ntls = \"none\"\nuser = \"u\"\npassword_env = \"P\"\nfrom = \"a@b\"\n",
      "w.toml", Env({{"P", "x"}}));
  // Only the number is checked, so the order of the sections may change without touching this
  // test.
  ASSERT_EQ(c.warnings.size(), 3u);  // the inline password, then both plain-text logins
  // The messages themselves do not contain "pw", not even in the word "password", so finding it
  // would mean that the value had leaked.
  for (const std::string& w : c.warnings) EXPECT_EQ(w.find("pw"), std::string::npos) << w;
}

TEST(ServiceConfig, RefusesBadValuesNamingLineAndKey) {
  const std::string cam = std::string(kUser) + "[[camera]]\nid = \"a\"\nhost = \"h\"\n";  // lines 4-6
  struct Case {
    const char* what;
    std::string text;
    int line;
    const char* key;
    const char* says;
  } cases[] = {
      {"unknown storage key", std::string(kUser) + "[server.storage]\ndri = \"x\"\n", 5, "server.storage.dri",
       "unknown key"},
      {"bad size", std::string(kUser) + "[server.storage]\nmax_bytes = \"lots\"\n", 5,
       "server.storage.max_bytes", "500 GB"},
      {"bad record mode", cam + "[camera.record]\nmode = \"always\"\n", 8, "camera[1].record.mode",
       "continuous"},
      {"bad format", cam + "[camera.record]\nformat = \"mkv\"\n", 8, "camera[1].record.format", "mp4-h264"},
      {"stamp on the camera's own bytes", cam + "[camera.record]\nformat = \"avi-mjpeg\"\nstamp = true\n", 9,
       "camera[1].record.stamp", "as they came"},
      {"motion without detection", cam + "[camera.record]\nmode = \"motion\"\n", 8, "camera[1].record.mode",
       "motion = true"},
      {"segment too long", cam + "[camera.record]\nsegment_seconds = 90000\n", 8,
       "camera[1].record.segment_seconds", "86400"},
      {"mail without recipient", cam + "motion = true\n[camera.mail]\non_motion = true\n", 8,
       "camera[1].mail.to", "recipient"},
      {"recipient with a line break", cam + "[camera.mail]\nto = \"a@b\\r\\nRCPT x\"\n", 8,
       "camera[1].mail.to", "plain address"},
      {"mail without from", std::string(kUser) + "[mail]\nserver = \"m\"\n", 4, "mail.from", "sender"},
      {"bad mail tls", std::string(kUser) + "[mail]\nserver = \"m\"\ntls = \"ssl\"\n", 6, "mail.tls",
       "smtps"},
      {"mqtt without host", std::string(kUser) + "[mqtt]\nport = 1\n", 4, "mqtt", "host"},
      {"mqtt wildcard prefix", std::string(kUser) + "[mqtt]\nhost = \"b\"\ntopic_prefix = \"a/#\"\n", 6,
       "mqtt.topic_prefix", "'#'"},
      {"mqtt ca without tls", std::string(kUser) + "[mqtt]\nhost = \"b\"\nca_file = \"c\"\n", 4, "mqtt.tls",
       "tls = true"},
      {"mqtt missing password variable",
       std::string(kUser) + "[mqtt]\nhost = \"b\"\nuser = \"u\"\npassword_env = \"NO\"\n", 7,
       "mqtt.password_env", "NO"},
      {"hook without url", std::string(kUser) + "[[hook]]\nretries = 1\n", 4, "hook[1]", "url"},
      {"hook to a file", std::string(kUser) + "[[hook]]\nurl = \"file:///etc/passwd\"\n", 5, "hook[1].url",
       "http://"},
      {"hook event unknown", std::string(kUser) + "[[hook]]\nurl = \"http://h/\"\nevents = [\"all\"]\n", 6,
       "hook[1].events", "\"motion\""},
  };
  // Each text has one mistake, since ParseConfig stops at the first error and a second one would
  // never be seen.
  for (const Case& c : cases) {
    try {
      ParseConfig(c.text, "bad.toml", Env());
      // Records the failure and goes on with the next case; `what` names the text that was wrongly
      // accepted.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const ConfigError& e) {
      EXPECT_EQ(e.line(), c.line) << c.what << ": " << e.what();
      EXPECT_EQ(e.key(), c.key) << c.what << ": " << e.what();
      // Only a telling part of the message is compared, such as the upper limit 86400 for a
      // segment of 90000 seconds, so the rest can be reworded freely.
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace serve
