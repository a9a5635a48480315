/*
 * Turns the configuration text into a checked Config. ParseConfig parses the TOML and hands one
 * root reader and one Config to each section parser in turn; they share the context with the file
 * name, the environment and the list of warnings. LoadConfig reads the file first and afterwards
 * settles the directories, for which it needs the file's own path. The first error ends the load
 * with an exception, so a caller never gets a half-filled Config.
 */
#include "serve/config/sections.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "serve/config/config_error.h"

namespace serve {
namespace {

// Every section, in the order they are read. A new section: its parser file
// and one line here.
constexpr void (*kSections[])(TableReader&, Config&) = {
    ParseServerSection, ParseCameraSection, ParseMailSection, ParseMqttSection, ParseHookSection,
};

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

ConfigEnv ConfigEnv::Process() {
  ConfigEnv env;
  env.getenv = [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    // The value is copied at once, because getenv's pointer need not survive a later change of the
    // environment.
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  env.read_file = ReadWholeFile;
  return env;
}

Config ParseConfig(std::string_view text, const std::string& file_name, const ConfigEnv& env) {
  Config config;
  config.file = file_name;
  toml::table root;
  try {
    root = toml::parse(text, file_name);
  } catch (const toml::parse_error& e) {
    // Text that is not TOML has a line but no key yet, so the key stays empty.
    throw ConfigError(file_name, int(e.source().begin.line), "", std::string(e.description()));
  }
  // Holds pointers to `env` and to this function's config, so neither it nor a reader made from it
  // may outlive the call.
  SectionContext ctx{file_name, &env, &config.warnings};
  TableReader reader(root, "", ctx);
  for (auto parse : kSections) parse(reader, config);
  // Only after every section has run can a key left in the root table be called unknown.
  reader.Finish();
  // Checked last, so that a mistake with a line of its own is reported before this one, which has
  // none.
  if (config.server.users.empty())
    throw ConfigError(file_name, 0, "server.user",
                      "no web user: add a [[server.user]] with name and password_hash "
                      "(tavik serve --hash-password makes the hash)");
  return config;
}

Config LoadConfig(const std::filesystem::path& path, const ConfigEnv& env) {
  std::string error;
  auto text = env.read_file(path, &error);
  if (!text) throw ConfigError(path.string(), 0, "", "cannot read the configuration: " + error);
  Config config = ParseConfig(*text, path.string(), env);
  // A relative data directory lives beside the configuration file.
  if (config.server.data_dir.is_relative())
    config.server.data_dir = path.parent_path() / config.server.data_dir;
  StorageConfig& storage = config.server.storage;
  // Uses data_dir as settled above: /etc/tavik/serve.toml with data_dir = "data" gives
  // /etc/tavik/data/recordings.
  if (storage.dir.empty()) storage.dir = config.server.data_dir / "recordings";
  if (storage.dir.is_relative()) storage.dir = path.parent_path() / storage.dir;
  return config;
}

}  // namespace serve
