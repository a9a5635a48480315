/*
 * Matches event kinds against a hook's list and reduces a hook's URL to host and port with
 * libcurl's URL parser.
 */
#include "serve/hooks/hook_settings.h"

#include "serve/hooks/curl_library.h"

#include <algorithm>

namespace hooks {
namespace {
const CurlLibrary& C() { return *LoadCurl(); }
}  // namespace

bool HookSettings::Wants(const std::string& kind) const {
  return events.empty() || std::find(events.begin(), events.end(), kind) != events.end();
}

std::string HookLabel(const std::string& url) {
  std::string label = "?";
  // C() dereferences LoadCurl()'s result, so this check must precede its first use.
  if (!LoadCurl()) return label;
  CURLU* u = C().curl_url();
  if (u && C().curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* host = nullptr;
    char* port = nullptr;
    if (C().curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) label = host;
    if (C().curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
      label += std::string(":") + port;
    C().curl_free(host);
    C().curl_free(port);
  }
  C().curl_url_cleanup(u);
  return label;
}

}  // namespace hooks
