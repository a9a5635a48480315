// The page's files as the program carries them (embed.cmake writes the
// table at build time from serve/www).
#pragma once
#include <span>
#include <string_view>

namespace serve {

struct WebFile {
  std::string_view path;  // "/index.html", "/js/app.js"
  std::string_view data;
};

std::span<const WebFile> WebFiles();
const WebFile* FindWebFile(std::string_view path);
// By the file name's ending; "application/octet-stream" when unknown.
std::string_view ContentTypeOf(std::string_view path);

}  // namespace serve
