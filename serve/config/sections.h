// The top-level sections of the configuration file. Each parser takes its
// own key(s) from the root table and fills its part of Config; sections.cpp
// runs them in order and then refuses any key none of them took.
#pragma once
#include "serve/config/config.h"
#include "serve/config/table_reader.h"

namespace serve {

void ParseServerSection(TableReader& root, Config& config);  // [server], [[server.user]]
void ParseCameraSection(TableReader& root, Config& config);  // [[camera]]

// A subtable by key: null when absent, refused when not a table.
const toml::table* SubTable(TableReader& parent, std::string_view key);

}  // namespace serve
