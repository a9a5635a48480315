/*
 * Looks up the page's embedded files by exact path, one after another, and picks a content type
 * from the path's ending, case-sensitively.
 */
#include "serve/www/web_files.h"

namespace serve {

const WebFile* FindWebFile(std::string_view path) {
  for (const WebFile& f : WebFiles())
    if (f.path == path) return &f;
  return nullptr;
}

std::string_view ContentTypeOf(std::string_view path) {
  auto ends = [&](std::string_view e) {
    // Size first: with a shorter path the subtraction would wrap and substr would throw.
    return path.size() >= e.size() && path.substr(path.size() - e.size()) == e;
  };
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  if (ends(".js")) return "text/javascript; charset=utf-8";
  if (ends(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

}  // namespace serve
