// The web host's configuration, as read from its TOML file. Each top-level
// section has a parser of its own (sections.cpp lists them); a new section
// adds its struct here, its parser file and one line to that list.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serve/config/service_config.h"

namespace serve {

struct WebUser {
  std::string name;
  std::string password_hash;  // argon2id, as crypto_pwhash_str writes it
};

struct ServerConfig {
  std::string listen = "127.0.0.1:8480";
  std::vector<WebUser> users;
  int threads = 2;  // HTTP threads; pictures and member calls have their own
  int max_connections = 256;
  std::chrono::seconds viewer_timeout{10};  // a viewer whose write stays stuck this long is dropped
  std::chrono::hours session_lifetime{12};
  std::filesystem::path data_dir = "tavik-data";  // files that members write (snapshots, AVI) live below it
  int jpeg_quality = 80;                          // the displayed picture's encoding
  StorageConfig storage;                          // [server.storage]
};

enum class Stamp { kOff = 0, kBox = 1, kTransparent = 2 };  // DisplayDateMode

// How the camera is reached: found by probing it (auto), or given, so that
// nothing is probed (a TCP-mode camera on another port than the usual).
enum class CameraMode { kAuto, kHttp, kTcp, kHttpOldBlock };

struct CameraConfig {
  std::string id;    // [A-Za-z0-9_-], unique: used in paths and metric labels
  std::string name;  // shown on the page; the id when not given
  std::string host;  // HOST or HOST:PORT
  CameraMode mode = CameraMode::kAuto;
  std::string user = "admin";
  std::string password;  // a secret: never logged, never shown
  int rotate = 0;
  bool mirror = false;
  Stamp stamp = Stamp::kOff;
  bool motion = false;
  int sensitivity = 5;
  int preview_width = 320;
  int preview_height = 240;
  int line = 0;  // where the camera's table starts, for messages about it
  int motion_off_seconds = kDefaultMotionOffSeconds;
  RecordConfig record;    // [camera.record]
  CameraMailConfig mail;  // [camera.mail]
};

struct Config {
  std::string file;  // the name messages use
  ServerConfig server;
  std::vector<CameraConfig> cameras;
  MailConfig mail;                         // [mail]
  mqtt::MqttSettings mqtt;                 // [mqtt]; no host: no MQTT
  std::vector<hooks::HookSettings> hooks;  // [[hook]]
  std::vector<std::string> warnings;       // "FILE:LINE: key: text", to be logged at start
};

// What the loader reads besides the file: environment variables and the
// files that password_file names. Tests give their own.
struct ConfigEnv {
  std::function<std::optional<std::string>(const std::string&)> getenv;
  std::function<std::optional<std::string>(const std::filesystem::path&, std::string* error)> read_file;
  static ConfigEnv Process();  // the real environment and file system
};

// Throws ConfigError (config_error.h) naming file, line and key.
Config ParseConfig(std::string_view toml_text, const std::string& file_name, const ConfigEnv& env);
Config LoadConfig(const std::filesystem::path& path, const ConfigEnv& env = ConfigEnv::Process());

}  // namespace serve
