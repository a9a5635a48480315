// The top-level sections of the configuration file. Each parser takes its
// own key(s) from the root table and fills its part of Config; sections.cpp
// runs them in order and then refuses any key none of them took.
#pragma once
#include "serve/config/config.h"
#include "serve/config/table_reader.h"

namespace serve {

void ParseServerSection(TableReader& root, Config& config);  // [server], [[server.user]]
void ParseCameraSection(TableReader& root, Config& config);  // [[camera]]
void ParseMailSection(TableReader& root, Config& config);    // [mail]
void ParseMqttSection(TableReader& root, Config& config);    // [mqtt]
void ParseHookSection(TableReader& root, Config& config);    // [[hook]]
// Parts of the sections above.
void ParseStorageSection(TableReader& server, ServerConfig& out);  // [server.storage]
// [camera.record], [camera.mail], motion_off_seconds
void ParseCameraRecording(TableReader& camera, CameraConfig& c);

// A password from password_env, password_file or (with a warning) password;
// `owner` names whose it is in the warning ("camera 'door'").
std::string ReadSecret(TableReader& t, const std::string& owner);

// A subtable by key: null when absent, refused when not a table.
const toml::table* SubTable(TableReader& parent, std::string_view key);

}  // namespace serve
